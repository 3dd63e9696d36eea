#include "view/threading.h"

#include <bit>
#include <functional>

#include "platform/huge_pages.h"
#include "store/messages.h"

namespace lv {

namespace {

constexpr int NONE = -1;

// The distinct reference texts, each numbered by its first appearance: an open-addressing
// table of those numbers, probed with the text's hash; `texts` holds one text per number.
class TextNumbers {
  public:
    explicit TextNumbers(std::size_t expected) : mask_(std::bit_ceil(expected * 2 + 2) - 1) {
        slots_.reserve(mask_ + 1);
        preferHugePages(slots_.data(), (mask_ + 1) * sizeof(Slot));
        slots_.resize(mask_ + 1);
        texts_.reserve(expected);
    }

    // The number of `text`, added when new.
    int add(std::string_view text) {
        const std::size_t h = std::hash<std::string_view>{}(text);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.number == NONE) {
                s = {tag, static_cast<int>(texts_.size())};
                texts_.push_back(text);
                return s.number;
            }
            if (s.tag == tag && texts_[static_cast<std::size_t>(s.number)] == text) {
                return s.number;
            }
        }
    }

    // The number of `text`, NONE when it was never added.
    int find(std::string_view text) const {
        const std::size_t h = std::hash<std::string_view>{}(text);
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.number == NONE) {
                return NONE;
            }
            if (s.tag == tag && texts_[static_cast<std::size_t>(s.number)] == text) {
                return s.number;
            }
        }
    }

    int count() const { return static_cast<int>(texts_.size()); }

  private:
    struct Slot {
        std::uint32_t tag = 0;
        int number = NONE;
    };
    std::size_t mask_;
    std::vector<Slot> slots_;
    std::vector<std::string_view> texts_;
};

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
    TextNumbers numbers(n);
    std::vector<int> runOf(n);
    for (std::size_t r = 0; r < n; ++r) {
        runOf[r] = numbers.add(references[r]);
    }
    const auto runs = static_cast<std::size_t>(numbers.count());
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
    // The run a record's replies form: the run of the reference text equal to its id.
    std::vector<int>& repliesRun = runOf;  // reused, runOf is no longer needed
    for (std::size_t r = 0; r < n; ++r) {
        repliesRun[r] = numbers.find(messageIds[r]);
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
