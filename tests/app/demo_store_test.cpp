// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/demo_store.h"

#include <gtest/gtest.h>

#include "system/services.h"
#include "view/browser.h"
#include "view/store_fixture.h"

namespace lv {
namespace {

// Fills a fresh store with the demo data and checks what the import leaves behind: the message
// count, no leftover buffer file, a threaded board and a board with a binary message. Display rows
// count from 0, while record numbers count from 1.
struct DemoStore : ::testing::Test, test::StoreFixture {};

TEST_F(DemoStore, SortsIntoBoardsWithThreadsAndABinaryMessage) {
    ImportResult r = fillDemoStore(app);
    ASSERT_EQ(r.status, ImportStatus::Sorted);
    EXPECT_EQ(r.messages, 11);
    EXPECT_FALSE(fileExistsLong(app.dataPath + "temp/demo.puf"));
    auto linux = boardIndexByName(app.boards, "/Z-NETZ/LINUX/ALLGEMEIN");
    auto chat = boardIndexByName(app.boards, "/T-NETZ/PLAUDEREI");
    // Both lookups return optionals that are dereferenced below, so a missing board has to end the
    // test here.
    ASSERT_TRUE(linux && chat);
    app.viewLevel = ViewLevel::MessageList;
    openBoard(app, *linux);
    refreshView(app);
    ASSERT_EQ(ui.listRows().size(), 5u);
    // The thread of four: each reply one level deeper.
    EXPECT_EQ(ui.listRows()[1].substr(9, 6), "   Re:");
    // Three spaces per level: row 3 is the third reply down, so nine spaces precede "Re:".
    EXPECT_EQ(ui.listRows()[3].substr(9, 12), "         Re:");
    openBoard(app, *chat);
    ASSERT_EQ(recordCount(app.messageList), 2);
    EXPECT_TRUE((recordFlags(app.messageList, 2) & FLAG_BINARY) != 0);
    EXPECT_EQ(recordField(app.messageList, 2, SLOT_SUBJECT), "treffen.png");
}

}  // namespace
}  // namespace lv
