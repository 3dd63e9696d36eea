// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/threading.h"

#include <string_view>
#include <unordered_map>

namespace lv {

namespace {

// The records that refer to one text, in list order, with a skip structure over the
// ones already placed: next[k] leads to the first unplaced position >= k.
struct ReplyList {
    std::vector<int> records;  // 0-based
    std::vector<int> next;     // size records.size() + 1

    int firstUnplaced(int k) {
        int root = k;
        while (next[static_cast<std::size_t>(root)] != root) {
            root = next[static_cast<std::size_t>(root)];
        }
        while (next[static_cast<std::size_t>(k)] != root) {
            int up = next[static_cast<std::size_t>(k)];
            next[static_cast<std::size_t>(k)] = root;
            k = up;
        }
        return root;
    }
};

struct Frame {
    int list;      // ReplyList of the reference being gathered, -1 = none
    int position;  // next position to look at in that list
};

}  // namespace

std::vector<ThreadRow> threadMessages(const std::vector<std::string>& messageIds,
                                      const std::vector<std::string>& references) {
    const int n = static_cast<int>(references.size());
    std::unordered_map<std::string_view, int> listOf;
    std::vector<ReplyList> lists;
    std::vector<int> listIndex(static_cast<std::size_t>(n));  // record -> its ReplyList
    std::vector<int> slot(static_cast<std::size_t>(n));       // record -> position in it
    for (int r = 0; r < n; ++r) {
        auto [it, added] = listOf.try_emplace(references[static_cast<std::size_t>(r)],
                                              static_cast<int>(lists.size()));
        if (added) {
            lists.emplace_back();
        }
        ReplyList& l = lists[static_cast<std::size_t>(it->second)];
        listIndex[static_cast<std::size_t>(r)] = it->second;
        slot[static_cast<std::size_t>(r)] = static_cast<int>(l.records.size());
        l.records.push_back(r);
    }
    for (ReplyList& l : lists) {
        l.next.resize(l.records.size() + 1);
        for (std::size_t k = 0; k < l.next.size(); ++k) {
            l.next[k] = static_cast<int>(k);
        }
    }

    std::vector<bool> placed(static_cast<std::size_t>(n), false);
    std::vector<ThreadRow> out;
    out.reserve(static_cast<std::size_t>(n));
    std::vector<Frame> stack;

    auto place = [&](int r) {
        placed[static_cast<std::size_t>(r)] = true;
        ReplyList& own = lists[static_cast<std::size_t>(listIndex[static_cast<std::size_t>(r)])];
        own.next[static_cast<std::size_t>(slot[static_cast<std::size_t>(r)])] =
            slot[static_cast<std::size_t>(r)] + 1;
        out.push_back({r + 1, static_cast<std::uint8_t>(stack.size() & 0xFF)});
        auto it = listOf.find(messageIds[static_cast<std::size_t>(r)]);
        stack.push_back({it == listOf.end() ? -1 : it->second, 0});
    };

    for (int r = 0; r < n; ++r) {
        if (placed[static_cast<std::size_t>(r)]) {
            continue;
        }
        place(r);
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.list < 0) {
                stack.pop_back();
                continue;
            }
            ReplyList& l = lists[static_cast<std::size_t>(f.list)];
            int k = l.firstUnplaced(f.position);
            if (k >= static_cast<int>(l.records.size())) {
                stack.pop_back();
                continue;
            }
            f.position = k + 1;
            place(l.records[static_cast<std::size_t>(k)]);
        }
    }
    return out;
}

}  // namespace lv
