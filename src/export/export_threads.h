// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The few threads an export converts and writes messages on, so that a large export
// is bound by the disk rather than by one processor.

#include <cstddef>
#include <functional>

namespace lv {

// Threads an export works on at most, this one among them.
inline constexpr std::size_t EXPORT_THREADS = 8;

// How many of them this machine gives.
std::size_t exportThreads();

// Calls work(i, thread) for every i in 0 .. count - 1 on up to `threads` threads (this one
// among them; `thread` is 0 .. threads - 1, the slot of the caller's scratch space) and
// returns when every call has returned. The calls take consecutive slices of the range;
// which thread takes which slice is left open.
void forEachOnThreads(std::size_t count, std::size_t threads,
                      const std::function<void(std::size_t index, std::size_t thread)>& work);

}  // namespace lv
