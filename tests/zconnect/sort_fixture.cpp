// SPDX-License-Identifier: GPL-3.0-or-later
#include "sort_fixture.h"

#include "system/frame.h"

namespace lv::test {

// Builds message bytes, sets up an empty store with its special boards and reads filed messages
// back from disk. message() counts the body itself, so "zwei" gets LEN: 4 and a test needs no
// matching number. The constructor ties ctx to the fixture's UI, clock and boards and points it at
// the temporary directory, where filed() later finds the index and body files.
std::string message(std::initializer_list<std::string> lines, const std::string& body) {
    std::string bytes;
    for (const std::string& line : lines) bytes += line + "\r\n";
    bytes += "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return bytes;
}

SortFixture::SortFixture() : ctx(ui, clock, boards) {
    makeSpecialBoards(boards);
    ctx.dataPath = dir.path();
    ctx.messageDir = dir.path() + "msgs0/";
    ctx.boardListPath = dir.path() + "lorb0.dat";
}

int SortFixture::addBoard(const std::string& name) {
    return *createBoard(boards, name, DEFAULT_HOLD_DAYS, timestampNow());
}

std::vector<Filed> SortFixture::filed(int board) {
    std::vector<Filed> out;
    MessageList list;
    // A separate UI keeps boxes shown while loading out of boxTexts().
    ScriptedUi quiet;
    loadMessageList(quiet, list, ctx.messageDir, boards.boards.at(static_cast<std::size_t>(board)));
    // Records are numbered from 1.
    for (int n = 1; n <= recordCount(list); ++n) {
        Filed one;
        EXPECT_TRUE(decodeIndexRecord(recordBytes(list, n), one.record));
        readMessageBody(list, n, one.body);
        out.push_back(std::move(one));
    }
    return out;
}

// An unknown board and an empty one both give an empty list.
std::vector<Filed> SortFixture::filedByName(const std::string& name) {
    const auto index = boardIndexByName(boards, name);
    if (!index)
        return {};
    return filed(*index);
}

std::string SortFixture::writeBuffer(const std::string& name, const std::string& bytes) {
    const std::string path = dir.path() + name;
    writeFile(path, bytes);
    return path;
}

std::vector<std::string> SortFixture::boxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : ui.boxes()) texts.push_back(box.text);
    return texts;
}

std::string SortFixture::protocol() const {
    return readFile(dir.path() + PROTOCOL_FILE);
}

}  // namespace lv::test
