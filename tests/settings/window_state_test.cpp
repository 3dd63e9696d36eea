// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/window_state.h"

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Checks the two small files kept beside the settings: the window position with its maximized
// flag, and the number of the active box. One save writes both, while each has its own reader. A
// flag that is true is stored as -1, and values missing from a file stay as the caller had them.
TEST(WindowState, RoundTripWithActiveBox) {
    test::TempDir dir;
    SettingsFiles files;
    files.activeBox = 7;
    files.window = {-5, 30, 800, 600, true};
    ASSERT_TRUE(saveWindowState(files, dir.path()));
    EXPECT_EQ(test::readFile(dir.path() + WINDOW_STATE_FILE), "-5\r\n30\r\n800\r\n600\r\n-1\r\n");
    WindowState loaded;
    loadWindowState(loaded, dir.path());
    EXPECT_EQ(loaded, files.window);
    EXPECT_EQ(readActiveBox(dir.path()), 7);
}

TEST(WindowState, MissingOrShortFileKeepsValues) {
    test::TempDir dir;
    WindowState w;
    loadWindowState(w, dir.path());
    // The extra parentheses keep the preprocessor from splitting the braces at their commas.
    EXPECT_EQ(w, (WindowState{0, 20, 640, 400, false}));
    // Four lines: an earlier file without the maximized flag.
    test::writeFile(dir.path() + WINDOW_STATE_FILE, "1\r\n2\r\n3\r\n4\r\n");
    // Set to the opposite of the default, so that a kept value can be told from a reset one.
    w.windowMaximized = true;
    loadWindowState(w, dir.path());
    EXPECT_EQ(w, (WindowState{1, 2, 3, 4, true}));
}

TEST(ReadActiveBox, FallsBackToSlotZero) {
    // Slots run from 0 to 9. A missing line end is accepted, while 10, -1, text and an empty file
    // give slot 0.
    const struct {
        const char* content;
        int box;
    } rows[] = {{"3\r\n", 3}, {"9", 9}, {"10\r\n", 0}, {"-1\r\n", 0}, {"x\r\n", 0}, {"", 0}};
    test::TempDir dir;
    EXPECT_EQ(readActiveBox(dir.path()), 0);
    for (const auto& row : rows) {
        test::writeFile(dir.path() + ACTIVE_BOX_FILE, row.content);
        EXPECT_EQ(readActiveBox(dir.path()), row.box) << row.content;
    }
}

}  // namespace
}  // namespace lv
