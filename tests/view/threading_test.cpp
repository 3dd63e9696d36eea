// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/threading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

namespace lv {
namespace {

// The placement as the list has always been built: for every record not yet placed,
// in list order, that is taken at the top or refers to the given text, emit it and
// gather its replies by scanning the whole list again. Quadratic; the reference for
// threadMessages.
struct LiteralPlacement {
    const std::vector<std::string>& ids;
    const std::vector<std::string>& refs;
    std::vector<bool> placed;
    std::uint8_t threadDepth = 0;
    std::vector<ThreadRow> rows;

    static std::uint32_t head(const std::string& s) {
        if (s.size() < 4) {
            return 0;
        }
        std::uint32_t v;
        std::memcpy(&v, s.data(), 4);
        return v;
    }

    void place(const std::string* reference) {
        for (std::size_t r = 0; r < refs.size(); ++r) {
            if (placed[r]) {
                continue;
            }
            if (reference == nullptr ||
                (head(refs[r]) == head(*reference) && refs[r] == *reference)) {
                rows.push_back({static_cast<int>(r) + 1, threadDepth});
                placed[r] = true;
                ++threadDepth;
                place(&ids[r]);
                --threadDepth;
            }
        }
    }

    std::vector<ThreadRow> run() {
        placed.assign(refs.size(), false);
        place(nullptr);
        return rows;
    }
};

std::vector<ThreadRow> literal(const std::vector<std::string>& ids,
                               const std::vector<std::string>& refs) {
    return LiteralPlacement{ids, refs, {}, 0, {}}.run();
}

bool sameRows(const std::vector<ThreadRow>& a, const std::vector<ThreadRow>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].record != b[i].record || a[i].depth != b[i].depth) {
            return false;
        }
    }
    return true;
}

std::string describe(const std::vector<ThreadRow>& rows) {
    std::string s;
    for (const ThreadRow& r : rows) {
        s += std::to_string(r.record) + "@" + std::to_string(r.depth) + " ";
    }
    return s;
}

struct Case {
    const char* name;
    std::vector<std::string> ids;
    std::vector<std::string> refs;
    std::vector<ThreadRow> expected;  // record@depth in row order
};

const std::vector<Case> CASES = {
    {"no references", {"a@x", "b@x", "c@x"}, {"", "", ""}, {{1, 0}, {2, 0}, {3, 0}}},
    {"reply below parent", {"a@x", "b@x"}, {"", "a@x"}, {{1, 0}, {2, 1}}},
    {"reply arrived before its parent is a thread of its own",
     {"b@x", "a@x"},
     {"a@x", ""},
     {{1, 0}, {2, 0}}},
    {"missing parent", {"b@x", "c@x"}, {"zz@x", "b@x"}, {{1, 0}, {2, 1}}},
    {"siblings in list order, grandchild under its parent",
     {"a@x", "b@x", "c@x", "d@x"},
     {"", "a@x", "a@x", "b@x"},
     {{1, 0}, {2, 1}, {4, 2}, {3, 1}}},
    // C comes before its parent B in the list, but B is placed while A's replies are
    // gathered, before the top-level scan reaches C: C ends up below B.
    {"earlier reply gathered below a parent placed from deeper down",
     {"a@x", "c@x", "b@x"},
     {"", "b@x", "a@x"},
     {{1, 0}, {3, 1}, {2, 2}}},
    {"duplicate ids: replies go below the first one placed",
     {"a@x", "a@x", "r@x"},
     {"", "", "a@x"},
     {{1, 0}, {3, 1}, {2, 0}}},
    {"empty id gathers every message without a reference",
     {"", "b@x", "c@x"},
     {"", "", ""},
     {{1, 0}, {2, 1}, {3, 1}}},
    {"a cycle ends", {"a@x", "b@x"}, {"b@x", "a@x"}, {{1, 0}, {2, 1}}},
    {"references compare case-sensitively", {"a@x", "b@x"}, {"", "A@x"}, {{1, 0}, {2, 0}}},
    {"short references", {"ab", "c"}, {"", "ab"}, {{1, 0}, {2, 1}}},
};

TEST(Threading, TableOfMessageSets) {
    for (const Case& c : CASES) {
        std::vector<ThreadRow> got = threadMessages(c.ids, c.refs);
        EXPECT_TRUE(sameRows(got, c.expected)) << c.name << ": " << describe(got);
        EXPECT_TRUE(sameRows(got, literal(c.ids, c.refs))) << c.name;
    }
}

TEST(Threading, DepthWrapsLikeAByte) {
    const int n = 300;
    std::vector<std::string> ids, refs;
    for (int i = 0; i < n; ++i) {
        ids.push_back("m" + std::to_string(i));
        refs.push_back(i == 0 ? "" : "m" + std::to_string(i - 1));
    }
    std::vector<ThreadRow> got = threadMessages(ids, refs);
    ASSERT_EQ(got.size(), 300u);
    EXPECT_EQ(got[255].depth, 255);
    EXPECT_EQ(got[256].depth, 0);
    EXPECT_TRUE(sameRows(got, literal(ids, refs)));
}

// Random sets from a small pool of ids, so that duplicates, empty ids, cycles, replies
// before their parents and missing parents all occur.
TEST(Threading, RandomSetsEqualTheLiteralPlacement) {
    std::mt19937 rng(20261222);
    for (int round = 0; round < 3000; ++round) {
        const int n = 1 + static_cast<int>(rng() % 40);
        const int pool = 1 + static_cast<int>(rng() % (n + 4));
        auto pick = [&]() -> std::string {
            int k = static_cast<int>(rng() % (pool + 2));
            if (k == pool) {
                return "";
            }
            if (k == pool + 1) {
                return "abc";  // shorter than four bytes
            }
            return "id" + std::to_string(k) + "@box";
        };
        std::vector<std::string> ids, refs;
        for (int i = 0; i < n; ++i) {
            ids.push_back(pick());
            refs.push_back(rng() % 4 == 0 ? std::string() : pick());
        }
        std::vector<ThreadRow> fast = threadMessages(ids, refs);
        std::vector<ThreadRow> slow = literal(ids, refs);
        ASSERT_TRUE(sameRows(fast, slow))
            << "round " << round << "\nfast " << describe(fast) << "\nslow " << describe(slow);
    }
}

}  // namespace
}  // namespace lv
