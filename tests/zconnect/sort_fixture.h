// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh store on a temporary data directory, with the scripted UI, for sorting tests.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "store/boards.h"
#include "store/messages.h"
#include "support/temp_dir.h"
#include "zconnect/sort.h"

namespace lv::test {

// One ZConnect message: the header lines, a LEN line for the body, the empty line, the
// body.
std::string message(std::initializer_list<std::string> lines, const std::string& body);

// A filed message as the store gives it back.
struct Filed {
    IndexRecord record;
    std::string body;
};

class SortFixture : public testing::Test {
  protected:
    SortFixture();

    // Appends a board and returns its index.
    int addBoard(const std::string& name);
    // The records and bodies of a board, in file order.
    std::vector<Filed> filed(int board);
    std::vector<Filed> filedByName(const std::string& name);
    std::string writeBuffer(const std::string& name, const std::string& bytes);
    // Texts of the boxes shown so far.
    std::vector<std::string> boxTexts() const;
    std::string protocol() const;

    TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    BoardTable boards;
    SortContext ctx;
};

}  // namespace lv::test
