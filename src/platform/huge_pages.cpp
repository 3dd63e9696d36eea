// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace lv {

namespace {
// Rounds a memory range inwards to 2 MiB boundaries and hands only that part to madvise.
constexpr std::uintptr_t HUGE_PAGE = 2u << 20;
}  // namespace

void preferHugePages(const void* data, std::size_t bytes) {
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // The start rounds up and the end down: 3 MiB to 9 MiB leaves 4 MiB to 8 MiB.
    const std::uintptr_t first = (begin + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    const std::uintptr_t last = (begin + bytes) & ~(HUGE_PAGE - 1);
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace lv
