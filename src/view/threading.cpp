// SPDX-License-Identifier: GPL-3.0-or-later
#include "view/threading.h"

#include <bit>

#include "store/messages.h"
#include "store/text_hash.h"

namespace lv {

namespace {

constexpr int NONE = -1;

// Texts per part: the texts are split by the top bits of their hash into parts of about
// this many, so that each part's table stays in the cache (one table over a million
// texts would cost a trip to memory for nearly every lookup).
constexpr std::size_t TEXTS_PER_PART = 4096;

struct Slot {
    std::uint64_t hash = 0;
    std::uint32_t length = 0;
    int number = NONE;
};

// A text by its hash and length, and the record it belongs to.
struct Entry {
    std::uint64_t hash;
    std::uint32_t length;
    int record;
};

// Numbers the distinct reference texts: runOf[r] is the number of reference(r)'s text,
// repliesRun[r] the number of the text equal to messageId(r) (NONE when no reference
// has it); `texts` gives both, their hashes (textHash) and lengths by record. Returns
// how many texts there are. With `byHash`, texts of equal hash and length are taken as
// equal: the bytes are then compared afterwards, in list order, where the texts
// compared lie close together (compared part by part they lie all over the list, a miss
// of the cache for nearly every one); -1 when two of them differ.
template <class Texts>
int numberTexts(const Texts& texts, std::vector<int>& runOf, std::vector<int>& repliesRun,
                bool byHash) {
    const std::size_t n = texts.size();
    const int bits = n > TEXTS_PER_PART ? std::bit_width(n / TEXTS_PER_PART) : 0;
    const std::size_t parts = std::size_t{1} << bits;
    auto partOf = [bits](std::uint64_t h) {
        return bits == 0 ? std::size_t{0} : static_cast<std::size_t>(h >> (64 - bits));
    };
    // The entries straight into their parts, in list order within each part.
    std::vector<int> refStart(parts + 1, 0);
    std::vector<int> idStart(parts + 1, 0);
    for (std::size_t r = 0; r < n; ++r) {
        ++refStart[partOf(texts.referenceHash(r)) + 1];
        ++idStart[partOf(texts.idHash(r)) + 1];
    }
    for (std::size_t p = 0; p < parts; ++p) {
        refStart[p + 1] += refStart[p];
        idStart[p + 1] += idStart[p];
    }
    std::vector<Entry> refs(n);
    std::vector<Entry> ids(n);
    {
        std::vector<int> refFill(refStart.begin(), refStart.end() - 1);
        std::vector<int> idFill(idStart.begin(), idStart.end() - 1);
        for (std::size_t r = 0; r < n; ++r) {
            const std::uint64_t refHash = texts.referenceHash(r);
            const std::uint64_t idHash = texts.idHash(r);
            refs[static_cast<std::size_t>(refFill[partOf(refHash)]++)] = {
                refHash, texts.referenceLength(r), static_cast<int>(r)};
            ids[static_cast<std::size_t>(idFill[partOf(idHash)]++)] = {idHash, texts.idLength(r),
                                                                       static_cast<int>(r)};
        }
    }

    std::vector<int> firstOf;  // by number: the first record whose reference it is
    firstOf.reserve(n);
    auto textOf = [&](int number) {
        return texts.reference(static_cast<std::size_t>(firstOf[static_cast<std::size_t>(number)]));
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
            Slot& s = slotOf(e, byHash ? std::string_view() : texts.reference(r));
            if (s.number == NONE) {
                s = {e.hash, e.length, static_cast<int>(firstOf.size())};
                firstOf.push_back(e.record);
            }
            runOf[r] = s.number;
        }
        for (int k = idStart[p]; k < idStart[p + 1]; ++k) {
            const Entry& e = ids[static_cast<std::size_t>(k)];
            const auto r = static_cast<std::size_t>(e.record);
            repliesRun[r] = slotOf(e, byHash ? std::string_view() : texts.messageId(r)).number;
        }
    }
    if (byHash) {
        for (std::size_t r = 0; r < n; ++r) {
            if (texts.reference(r) != textOf(runOf[r]) ||
                (repliesRun[r] != NONE && texts.messageId(r) != textOf(repliesRun[r]))) {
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

// threadMessages over `texts` (see numberTexts).
template <class Texts>
std::vector<ThreadRow> threadTexts(const Texts& texts) {
    const std::size_t n = texts.size();
    // Every record sits in the run of the records that share its reference text; the
    // runs lie back to back in `members`, each in list order.
    std::vector<int> runOf(n);
    std::vector<int> repliesRun(n);
    int numbered = numberTexts(texts, runOf, repliesRun, true);
    if (numbered < 0) {
        numbered = numberTexts(texts, runOf, repliesRun, false);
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

// Texts given as views, hashed up front.
struct TextViews {
    std::span<const std::string_view> ids;
    std::span<const std::string_view> references;
    std::vector<std::uint64_t> idHashes;
    std::vector<std::uint64_t> referenceHashes;

    std::size_t size() const { return references.size(); }
    std::string_view messageId(std::size_t r) const { return ids[r]; }
    std::string_view reference(std::size_t r) const { return references[r]; }
    std::uint64_t idHash(std::size_t r) const { return idHashes[r]; }
    std::uint64_t referenceHash(std::size_t r) const { return referenceHashes[r]; }
    std::uint32_t idLength(std::size_t r) const {
        return static_cast<std::uint32_t>(ids[r].size());
    }
    std::uint32_t referenceLength(std::size_t r) const {
        return static_cast<std::uint32_t>(references[r].size());
    }
};

// The texts of a loaded list: the hashes and lengths the loader kept in its nodes, the
// bytes read from the records only where they are compared.
struct ListTexts {
    const MessageList& list;

    std::size_t size() const { return list.nodes.size(); }
    std::string_view messageId(std::size_t r) const {
        const MessageList::Node& node = list.nodes[r];
        return list.bytes.view().substr(node.offset + node.idStart, node.idLength);
    }
    std::string_view reference(std::size_t r) const {
        const MessageList::Node& node = list.nodes[r];
        return list.bytes.view().substr(node.offset + node.referenceStart, node.referenceLength);
    }
    std::uint64_t idHash(std::size_t r) const { return list.nodes[r].idHash; }
    std::uint64_t referenceHash(std::size_t r) const { return list.nodes[r].referenceHash; }
    std::uint32_t idLength(std::size_t r) const { return list.nodes[r].idLength; }
    std::uint32_t referenceLength(std::size_t r) const { return list.nodes[r].referenceLength; }
};

}  // namespace

std::vector<ThreadRow> threadMessages(std::span<const std::string_view> messageIds,
                                      std::span<const std::string_view> references) {
    TextViews texts{messageIds, references, {}, {}};
    texts.idHashes.reserve(references.size());
    texts.referenceHashes.reserve(references.size());
    for (std::size_t r = 0; r < references.size(); ++r) {
        texts.idHashes.push_back(textHash(messageIds[r]));
        texts.referenceHashes.push_back(textHash(references[r]));
    }
    return threadTexts(texts);
}

std::vector<ThreadRow> threadMessageList(const MessageList& list) {
    return threadTexts(ListTexts{list});
}

}  // namespace lv
