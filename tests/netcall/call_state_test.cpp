// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "netcall/call_state.h"
#include "netcall/status_window.h"
#include "netcall/wait.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"

namespace lv {
namespace {

// Runs the call's waits on a virtual clock with a scripted user interface, so that deadlines,
// close requests and key presses can be checked without real time passing. Queued events reach the
// handler set in SetUp(), which counts them and passes them to noteCallKey(); takeLastKey() then
// shows what the call has kept.
Event charEvent(int ch) {
    Event e;
    e.kind = EventKind::Char;
    e.ch = ch;
    return e;
}

Event keyEvent(int key) {
    Event e;
    e.kind = EventKind::KeyDown;
    e.key = key;
    return e;
}

struct WaitFixture : ::testing::Test {
    ScriptedUi ui;
    VirtualClock clock;
    CallState call;
    CallContext ctx{ui, clock, call, {}};
    int delivered = 0;

    void SetUp() override {
        ui.setEventHandler([this](const Event& e) {
            ++delivered;
            noteCallKey(call, e);
        });
    }
};

TEST_F(WaitFixture, RunsToItsDeadline) {
    const std::int64_t start = clock.nowMs();
    EXPECT_TRUE(waitSeconds(ctx, 2.0));
    // Strictly greater: the wait ends on the first step past 2000 ms, and at most one poll step
    // late.
    EXPECT_GT(clock.nowMs(), start + 2000);
    EXPECT_LE(clock.nowMs(), start + 2000 + POLL_STEP_MS);
}

TEST_F(WaitFixture, EndsAtOnceOnCloseRequest) {
    openStatusWindow(ui);
    ui.closeStatusAfterPolls(1);
    const std::int64_t start = clock.nowMs();
    EXPECT_FALSE(waitSeconds(ctx, 2.0));
    // The clock has not moved, so the close request is seen before the first step of waiting.
    EXPECT_EQ(clock.nowMs(), start);
}

TEST_F(WaitFixture, CloseRequestInTheMiddleEndsTheWait) {
    openStatusWindow(ui);
    ui.closeStatusAfterPolls(50);
    const std::int64_t start = clock.nowMs();
    EXPECT_FALSE(waitSeconds(ctx, 60.0));
    EXPECT_LT(clock.nowMs(), start + 1000);
}

TEST_F(WaitFixture, ShortWaitProcessesEventsAtLeastOnce) {
    ui.queueEvent(charEvent('x'));
    waitSeconds(ctx, 0.1);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(takeLastKey(call), 'x');
    // Taking a key also clears it, so one key press cannot be answered twice.
    EXPECT_EQ(takeLastKey(call), 0);
}

TEST_F(WaitFixture, OnlyCharactersCountAsKeys) {
    noteCallKey(call, keyEvent(KEY_F2));
    EXPECT_EQ(takeLastKey(call), 0);
    noteCallKey(call, charEvent(0x1B));
    EXPECT_EQ(takeLastKey(call), CHAR_ESC);
}

TEST(StatusWindow, OpensWithItsTitleAndPrintsLines) {
    ScriptedUi ui;
    openStatusWindow(ui);
    print(ui, "Waehle...");
    // false leaves the line open: "O", "K" and the empty closing print together make the single
    // line "OK".
    print(ui, "O", false);
    print(ui, "K", false);
    print(ui, "", true);
    print(ui, "Aufgelegt!");
    ASSERT_FALSE(ui.trace().empty());
    // The title is still the last trace entry after five prints, so printed lines show up in
    // statusLines() only.
    EXPECT_EQ(ui.trace().back(), "status window: Abbruch per Schließgadget oder Escape");
    EXPECT_EQ(ui.statusLines(), (std::vector<std::string>{"Waehle...", "OK", "Aufgelegt!"}));
}

}  // namespace
}  // namespace lv
