// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/threading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string_view>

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

// The same placement without recursion, scanning only the records whose reference
// equals the text (the others never match): fast enough for sets of 100k messages with
// deep threads, and checked against the literal one on the small random sets.
std::vector<ThreadRow> bucketed(const std::vector<std::string>& ids,
                                const std::vector<std::string>& refs) {
    std::map<std::string, std::vector<int>> byReference;
    for (std::size_t r = 0; r < refs.size(); ++r) {
        byReference[refs[r]].push_back(static_cast<int>(r));
    }
    const std::vector<int> none;
    auto repliesOf = [&](int r) -> const std::vector<int>& {
        auto it = byReference.find(ids[static_cast<std::size_t>(r)]);
        return it == byReference.end() ? none : it->second;
    };
    std::vector<bool> placed(refs.size(), false);
    std::vector<ThreadRow> rows;
    std::vector<std::pair<const std::vector<int>*, std::size_t>> stack;
    for (std::size_t top = 0; top < refs.size(); ++top) {
        if (placed[top]) {
            continue;
        }
        placed[top] = true;
        rows.push_back({static_cast<int>(top) + 1, 0});
        stack.emplace_back(&repliesOf(static_cast<int>(top)), 0);
        while (!stack.empty()) {
            auto& [bucket, next] = stack.back();
            while (next < bucket->size() && placed[static_cast<std::size_t>((*bucket)[next])]) {
                ++next;
            }
            if (next == bucket->size()) {
                stack.pop_back();
                continue;
            }
            const int r = (*bucket)[next++];
            placed[static_cast<std::size_t>(r)] = true;
            rows.push_back({r + 1, static_cast<std::uint8_t>(stack.size() & 0xFF)});
            stack.emplace_back(&repliesOf(r), 0);
        }
    }
    return rows;
}

std::vector<std::string_view> views(const std::vector<std::string>& texts) {
    return {texts.begin(), texts.end()};
}

std::vector<ThreadRow> threaded(const std::vector<std::string>& ids,
                                const std::vector<std::string>& refs) {
    const std::vector<std::string_view> idViews = views(ids);
    const std::vector<std::string_view> refViews = views(refs);
    return threadMessages(idViews, refViews);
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
        std::vector<ThreadRow> got = threaded(c.ids, c.refs);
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
    std::vector<ThreadRow> got = threaded(ids, refs);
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
        std::vector<ThreadRow> fast = threaded(ids, refs);
        std::vector<ThreadRow> slow = literal(ids, refs);
        ASSERT_TRUE(sameRows(fast, slow))
            << "round " << round << "\nfast " << describe(fast) << "\nslow " << describe(slow);
        ASSERT_TRUE(sameRows(bucketed(ids, refs), slow)) << "round " << round;
    }
}

// Sets of 100k messages: chains of replies (some hundreds deep, so depths wrap), replies
// before their parents, duplicate and empty ids, missing parents; each pool size gives
// another mix of long reply runs and single replies.
TEST(Threading, LargeRandomSetsEqualThePlacement) {
    constexpr int N = 100000;
    struct Mix {
        const char* name;
        int pool;          // distinct ids drawn for the messages outside chains
        int chainPercent;  // how often a message refers to the one before it
    };
    const Mix mixes[] = {
        {"mostly distinct ids, chains hundreds deep", 4 * N, 99},
        {"ids shared by a few messages each", N / 3, 40},
        {"small pool, long reply runs", 2000, 20},
    };
    for (const Mix& m : mixes) {
        std::mt19937 rng(20270104);
        auto pick = [&]() -> std::string {
            const int k = static_cast<int>(rng() % static_cast<unsigned>(m.pool + 1));
            return k == m.pool ? std::string() : "id" + std::to_string(k) + "@box";
        };
        std::vector<std::string> ids(N), refs(N);
        for (int i = 0; i < N; ++i) {
            ids[i] = pick();
            if (i > 0 && static_cast<int>(rng() % 100) < m.chainPercent) {
                refs[i] = ids[static_cast<std::size_t>(i - 1)];
            } else if (i + 1 < N && rng() % 10 == 0) {
                ids[i] = "ahead" + std::to_string(i) + "@box";  // replied to from before
                refs[static_cast<std::size_t>(rng() % static_cast<unsigned>(i + 1))] = ids[i];
            } else {
                refs[i] = rng() % 4 == 0 ? std::string() : pick();
            }
        }
        std::vector<ThreadRow> fast = threaded(ids, refs);
        ASSERT_EQ(fast.size(), static_cast<std::size_t>(N)) << m.name;
        EXPECT_TRUE(sameRows(fast, bucketed(ids, refs))) << m.name;
    }
}

}  // namespace
}  // namespace lv
