// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/random.h"

#include <random>

namespace lv {

// Draws from one Mersenne Twister, seeded on the first call with n above 0.
int randomBelow(int n) {
    if (n <= 0)
        return 0;
    static std::mt19937 engine{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, n - 1)(engine);
}

}  // namespace lv
