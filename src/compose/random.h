// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Uniform random whole numbers for message ids and cookies.

namespace lv {

// A number 0 .. n-1 (0 when n <= 0).
int randomBelow(int n);

}  // namespace lv
