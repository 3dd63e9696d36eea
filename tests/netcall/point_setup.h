// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A point set up on a fresh data directory, as the call tests start from.

#include <string>

#include "app/app.h"

namespace lv::test {

inline constexpr const char* TEST_BOX_NAME = "TESTBOX";

// Points `app` at dataPath (ending with '/') with the directories a call works in, makes
// box 0 active and gives it the box TEST_BOX_NAME, point PUNKT, user ANNA, two copies each way.
void setUpPoint(App& app, const std::string& dataPath);

// The records of board `index` of the active box, as its files hold them.
int recordsOnBoard(App& app, int index);
// The same for the board of that name; -1 when there is none.
int recordsOnBoard(App& app, const std::string& name);

}  // namespace lv::test
