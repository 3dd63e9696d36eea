// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/threading.h"

#include <bit>
#include <functional>

#include "store/messages.h"

namespace lv {

namespace {

constexpr int NONE = -1;

// Texts per part: the texts are split by the top bits of their hash into parts of about
// this many, so that each part's table stays in the cache (one table over a million
// texts would cost a trip to memory for nearly every lookup).
constexpr std::size_t TEXTS_PER_PART = 4096;

struct Slot {
    std::uint64_t hash = 0;
    std::size_t length = 0;
    int number = NONE;
};

// A text by its hash and length, and the record it belongs to.
struct Entry {
    std::uint64_t hash;
    std::size_t length;
    int record;
};

// Numbers the distinct reference texts: runOf[r] is the number of references[r]'s text,
// repliesRun[r] the number of the text equal to messageIds[r] (NONE when no reference
// has it). Returns how many texts there are. With `byHash`, texts of equal hash and
// length are taken as equal: the bytes are then compared afterwards, in list order,
// where the texts compared lie close together (compared part by part they lie all over
// the list, a miss of the cache for nearly every one); -1 when two of them differ.
int numberTexts(std::span<const std::string_view> messageIds,
                std::span<const std::string_view> references, std::vector<int>& runOf,
                std::vector<int>& repliesRun, bool byHash) {
    const std::size_t n = references.size();
    const int bits = n > TEXTS_PER_PART ? std::bit_width(n / TEXTS_PER_PART) : 0;
    const std::size_t parts = std::size_t{1} << bits;
    auto partOf = [bits](std::uint64_t h) {
        return bits == 0 ? std::size_t{0} : static_cast<std::size_t>(h >> (64 - bits));
    };
    const std::hash<std::string_view> hash;
    std::vector<Entry> refs(n);
    std::vector<Entry> ids(n);
    std::vector<int> refStart(parts + 1, 0);
    std::vector<int> idStart(parts + 1, 0);
    for (std::size_t r = 0; r < n; ++r) {
        refs[r] = {hash(references[r]), references[r].size(), static_cast<int>(r)};
        ids[r] = {hash(messageIds[r]), messageIds[r].size(), static_cast<int>(r)};
        ++refStart[partOf(refs[r].hash) + 1];
        ++idStart[partOf(ids[r].hash) + 1];
    }
    for (std::size_t p = 0; p < parts; ++p) {
        refStart[p + 1] += refStart[p];
        idStart[p + 1] += idStart[p];
    }
    // By part, in list order within each part.
    auto byPart = [&](const std::vector<Entry>& in, const std::vector<int>& start) {
        std::vector<Entry> out(n);
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (const Entry& e : in) {
            out[static_cast<std::size_t>(fill[partOf(e.hash)]++)] = e;
        }
        return out;
    };
    refs = byPart(refs, refStart);
    ids = byPart(ids, idStart);

    std::vector<int> firstOf;  // by number: the first record whose reference it is
    firstOf.reserve(n);
    auto textOf = [&](int number) {
        return references[static_cast<std::size_t>(firstOf[static_cast<std::size_t>(number)])];
    };
    std::vector<Slot> slots;
    for (std::size_t p = 0; p < parts; ++p) {
        const auto count = static_cast<std::size_t>(refStart[p + 1] - refStart[p]);
        const std::size_t mask = std::bit_ceil(count * 2 + 2) - 1;
        slots.assign(mask + 1, Slot{});
        // Probes the part's table; the slot holding the text, or the empty slot where it
        // belongs.
        auto slotOf = [&](const Entry& e, std::string_view text) -> Slot& {
            for (std::size_t i = e.hash & mask;; i = (i + 1) & mask) {
                Slot& s = slots[i];
                if (s.number == NONE || (s.hash == e.hash && s.length == e.length &&
                                         (byHash || textOf(s.number) == text))) {
                    return s;
                }
            }
        };
        for (int k = refStart[p]; k < refStart[p + 1]; ++k) {
            const Entry& e = refs[static_cast<std::size_t>(k)];
            const auto r = static_cast<std::size_t>(e.record);
            Slot& s = slotOf(e, byHash ? std::string_view() : references[r]);
            if (s.number == NONE) {
                s = {e.hash, e.length, static_cast<int>(firstOf.size())};
                firstOf.push_back(e.record);
            }
            runOf[r] = s.number;
        }
        for (int k = idStart[p]; k < idStart[p + 1]; ++k) {
            const Entry& e = ids[static_cast<std::size_t>(k)];
            const auto r = static_cast<std::size_t>(e.record);
            repliesRun[r] = slotOf(e, byHash ? std::string_view() : messageIds[r]).number;
        }
    }
    if (byHash) {
        for (std::size_t r = 0; r < n; ++r) {
            if (references[r] != textOf(runOf[r]) ||
                (repliesRun[r] != NONE && messageIds[r] != textOf(repliesRun[r]))) {
                return -1;
            }
        }
    }
    return static_cast<int>(firstOf.size());
}

struct Frame {
    int next;  // next position of the reply run being gathered
    int end;   // end of that run
};

}  // namespace

std::vector<ThreadRow> threadMessages(std::span<const std::string_view> messageIds,
                                      std::span<const std::string_view> references) {
    const std::size_t n = references.size();
    // Every record sits in the run of the records that share its reference text; the
    // runs lie back to back in `members`, each in list order.
    std::vector<int> runOf(n);
    std::vector<int> repliesRun(n);
    int numbered = numberTexts(messageIds, references, runOf, repliesRun, true);
    if (numbered < 0) {
        numbered = numberTexts(messageIds, references, runOf, repliesRun, false);
    }
    const auto runs = static_cast<std::size_t>(numbered);
    std::vector<int> runStart(runs + 1, 0);
    for (std::size_t r = 0; r < n; ++r) {
        ++runStart[static_cast<std::size_t>(runOf[r]) + 1];
    }
    for (std::size_t k = 0; k < runs; ++k) {
        runStart[k + 1] += runStart[k];
    }
    std::vector<int> members(n);
    std::vector<int> position(n);  // record -> its place in `members`
    {
        std::vector<int> fill(runStart.begin(), runStart.end() - 1);
        for (std::size_t r = 0; r < n; ++r) {
            const int p = fill[static_cast<std::size_t>(runOf[r])]++;
            members[static_cast<std::size_t>(p)] = static_cast<int>(r);
            position[r] = p;
        }
    }

    // skip[p] leads to the first unplaced position >= p (a position points past itself
    // once placed; paths are shortened as they are followed).
    std::vector<int> skip(n + 1);
    for (std::size_t p = 0; p <= n; ++p) {
        skip[p] = static_cast<int>(p);
    }
    auto firstUnplaced = [&skip](int p) {
        int root = p;
        while (skip[static_cast<std::size_t>(root)] != root) {
            root = skip[static_cast<std::size_t>(root)];
        }
        while (skip[static_cast<std::size_t>(p)] != root) {
            const int up = skip[static_cast<std::size_t>(p)];
            skip[static_cast<std::size_t>(p)] = root;
            p = up;
        }
        return root;
    };

    std::vector<ThreadRow> out;
    out.reserve(n);
    std::vector<Frame> stack;
    auto place = [&](int r) {
        const int p = position[static_cast<std::size_t>(r)];
        skip[static_cast<std::size_t>(p)] = p + 1;
        out.push_back({r + 1, static_cast<std::uint8_t>(stack.size() & 0xFF)});
        const int run = repliesRun[static_cast<std::size_t>(r)];
        if (run == NONE) {
            stack.push_back({0, 0});
        } else {
            stack.push_back({runStart[static_cast<std::size_t>(run)],
                             runStart[static_cast<std::size_t>(run) + 1]});
        }
    };

    for (std::size_t r = 0; r < n; ++r) {
        const int p = position[r];
        if (skip[static_cast<std::size_t>(p)] != p) {
            continue;  // placed as a reply already
        }
        place(static_cast<int>(r));
        while (!stack.empty()) {
            Frame& f = stack.back();
            const int k = f.next < f.end ? firstUnplaced(f.next) : f.end;
            if (k >= f.end) {
                stack.pop_back();
                continue;
            }
            f.next = k + 1;
            place(members[static_cast<std::size_t>(k)]);
        }
    }
    return out;
}

std::vector<ThreadRow> threadMessageList(const MessageList& list) {
    const std::size_t n = list.nodes.size();
    std::vector<std::string_view> ids(n);
    std::vector<std::string_view> references(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::string_view record = recordBytes(list, static_cast<int>(i) + 1);
        ids[i] = recordSlotText(record, SLOT_MESSAGE_ID);
        references[i] = recordSlotText(record, SLOT_REFERENCE);
    }
    return threadMessages(ids, references);
}

}  // namespace lv
