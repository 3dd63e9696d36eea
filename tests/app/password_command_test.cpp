// SPDX-License-Identifier: GPL-3.0-or-later
// "Paßwort einstellen" from the menu: the old password, the new one twice, and what the
// user is told when the new one could or could not be stored.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/dispatch.h"
#include "app/menu.h"
#include "settings/password.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Dialog ids of the password dialogs.
constexpr int PASSWORD_OK = 1;
constexpr int PASSWORD_FIRST = 10;
constexpr int PASSWORD_SECOND = 11;

// Caps this process's address space a little above what it uses now, so that the
// password hash (tens of megabytes of working memory) cannot get its memory.
bool starveHashing() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    if (!(statm >> pages)) {
        return false;
    }
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{used + (16u << 20), used + (16u << 20)};
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

struct PasswordCommand : ::testing::Test, test::StoreFixture {
    // Runs the menu command with no password set so far and `entry` as the new one.
    void setNewPassword(const std::string& entry) {
        ui.pressButton(PASSWORD_OK);  // "Altes Paßwort": none set, the empty entry matches
        ui.queueDialogText(PASSWORD_FIRST, entry);
        ui.queueDialogText(PASSWORD_SECOND, entry);
        ui.pressButton(PASSWORD_OK);
        dispatch(app, {EventKind::Menu, MENU_SET_PASSWORD});
    }
};

TEST_F(PasswordCommand, NewPasswordIsSetAndSaid) {
    setNewPassword("geheim");
    ASSERT_FALSE(ui.boxes().empty());
    EXPECT_EQ(ui.boxes().back().text, "Paßwort wurde gesetzt");
    EXPECT_TRUE(checkProgramPassword(app.settings.settings, "GEHEIM"));
}

TEST_F(PasswordCommand, FailedHashSetsNothingAndSaysSo) {
    // In a child process, so that the memory cap ends with it.
    EXPECT_EXIT(
        {
            if (!starveHashing()) {
                std::_Exit(2);
            }
            setNewPassword("geheim");
            const bool said = !ui.boxes().empty() &&
                              ui.boxes().back().text == "Paßwort konnte nicht gesetzt werden" &&
                              ui.boxes().back().icon == Icon::Error;
            std::fprintf(stderr, "%s\n", ui.boxes().empty() ? "-" : ui.boxes().back().text.c_str());
            std::_Exit(said && !hasProgramPassword(app.settings.settings) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "konnte nicht gesetzt");
}

}  // namespace
}  // namespace lv
