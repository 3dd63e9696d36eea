// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Large arrays walked at random (a table over a million message ids, a board's index
// in memory) cost a page-table walk per access with small pages; the kernel is asked
// to back them with huge pages where it can.

#include <cstddef>

namespace lv {

// Advises the kernel to use huge pages for the whole 2 MiB pages inside
// [data, data + bytes). Call it before the memory is first written. Nothing happens for
// small ranges or where the kernel declines.
void preferHugePages(const void* data, std::size_t bytes);

}  // namespace lv
