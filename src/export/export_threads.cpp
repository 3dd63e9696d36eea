// SPDX-License-Identifier: GPL-3.0-or-later
#include "export/export_threads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace lv {
namespace {

// Items a thread takes at a time: large enough that taking them costs nothing.
constexpr std::size_t SLICE = 64;

}  // namespace

std::size_t exportThreads() {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, EXPORT_THREADS);
}

void forEachOnThreads(std::size_t count, std::size_t threads,
                      const std::function<void(std::size_t index, std::size_t thread)>& work) {
    std::atomic<std::size_t> next{0};
    auto run = [&](std::size_t thread) {
        for (std::size_t first = next.fetch_add(SLICE); first < count;
             first = next.fetch_add(SLICE)) {
            const std::size_t last = std::min(count, first + SLICE);
            for (std::size_t i = first; i < last; ++i) work(i, thread);
        }
    };
    const std::size_t wanted = std::min(threads, (count + SLICE - 1) / SLICE);
    std::vector<std::thread> helpers;
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(run, t);
        } catch (const std::system_error&) {
            break;  // fewer threads then; those there are share the work
        }
    }
    run(0);
    for (std::thread& helper : helpers) helper.join();
}

}  // namespace lv
