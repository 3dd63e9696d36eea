// SPDX-License-Identifier: GPL-3.0-or-later
// Every file under tests/fixtures/zconnect/ (hand-made nasty buffers and minimised fuzz
// reproducers) is read and sorted; nothing may crash, and what is filed must load again.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sort_fixture.h"
#include "zconnect/header.h"

namespace lv::test {
namespace {

// Steps through each fixture with readHeader first, then sorts the same bytes and compares the
// filed bodies with their records. The paths are sorted because directory iteration has no fixed
// order, so files are handled in the same sequence on each run.
std::vector<std::string> fixtureFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(LV_FIXTURES "/zconnect")) {
        if (entry.is_regular_file())
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

using Garbage = SortFixture;

TEST_F(Garbage, FixturesAreReadAndSortedSafely) {
    const auto files = fixtureFiles();
    // Without this an empty fixture directory would pass with nothing tested.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::string bytes = readFile(file);
        HeaderFields fields;
        std::size_t pos = 0;
        while (pos < bytes.size()) {
            const std::size_t before = pos;
            readHeader(bytes, pos, fields);
            // Each call must consume at least one byte, or this loop would never end.
            ASSERT_GT(pos, before);
            ASSERT_LE(pos, bytes.size());
            ASSERT_LE(fields.recipients.size(), kMaxRecipients);
            // A header may claim a body far longer than the data; the step is cut to the bytes
            // left so that pos never passes the end.
            pos += std::min<std::size_t>(fields.bodyLength, bytes.size() - pos);
        }

        const std::string copy = writeBuffer("puffer", bytes);
        ctx.settings.createCrossposts = true;
        const SortResult result = sortBuffer(ctx, copy);
        EXPECT_NE(result.status, SortStatus::FileError);
        for (int b = 0; b <= boards.boardLast(); ++b) {
            for (const Filed& one : filed(b)) {
                EXPECT_EQ(one.body.size(), one.record.bodyLength);
            }
        }
    }
}

}  // namespace
}  // namespace lv::test
