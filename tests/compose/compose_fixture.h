#pragma once
// A fresh App on a temporary data directory, box 0 active, with a point configured and
// one user board, for the composing tests.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "support/temp_dir.h"

namespace lv::test {

class ComposeTest : public ::testing::Test {
  protected:
    ComposeTest();

    // Every record of the outgoing board, decoded.
    std::vector<IndexRecord> outgoingRecords();
    // Records of the board with this name (empty when there is no such board).
    std::vector<IndexRecord> boardRecords(const std::string& name);
    std::string bodyOf(const std::string& boardName, const IndexRecord& r);
    std::string file(const std::string& name) { return dir.path() + name; }
    // Points pgpDirectory at the built adapter.
    void useAdapter();

    TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    App app{ui, clock};
};

// A throwaway GnuPG home with one key without pass phrase ("Test User
// <test@box.de>"); empty when gpg is missing.
const std::string& testGnupgHome();

}  // namespace lv::test
