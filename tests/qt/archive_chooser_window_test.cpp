// "Archiv wählen" in the real window, reached with the key V while a message is read:
// Return chooses only when the list has the focus, on a button it presses that button.

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>
#include <string>

#include "app/app.h"
#include "app/box.h"
#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/scripted/scripted_ui.h"
#include "qt/window_harness.h"
#include "store/boards.h"
#include "store/messages.h"

namespace lv {
namespace {

constexpr int CHOOSER_LIST = 100;

// A board "/T" with one message and two archive boards.
void storeMessageAndArchives(test::WindowHarness& h) {
    h.storeBoards([](App& app) {
        const PackedTimestamp now = packTimestamp(2026, 12, 10, 9, 30, 0);
        for (const char* name : {"/T", ">> ARCHIV EINS", ">> ARCHIV ZWEI"}) {
            ASSERT_TRUE(createBoard(app.boards, name, 0, now));
        }
        IndexRecord r;
        r.arrival = now;
        r.recipients = {"/T"};
        r.sender = "hans@box.zer (Hans Meier)";
        r.messageId = "m1@box.zer";
        r.subject = "Betreff";
        r.date = "20261210093000W+1";
        r.route = "box.zer";
        appendMessage(app.box.messageDir, app.boards.boards[*boardIndexByName(app.boards, "/T")], r,
                      "Hallo\r\n");
    });
}

// How many messages the board's index file holds now.
int storedCount(const test::WindowHarness& h, const char* board) {
    ScriptedUi ui;
    VirtualClock clock;
    App app(ui, clock);
    app.dataPath = h.dataDir();
    activateBox(app, 0);
    loadBoards(app);
    const auto index = boardIndexByName(app.boards, board);
    if (!index) {
        return -1;
    }
    MessageList list;
    loadMessageList(ui, list, app.box.messageDir, app.boards.boards[*index]);
    return recordCount(list);
}

// Clicks the row of window 1's list that shows `text`.
void clickMainRow(test::WindowHarness& h, const QString& text) {
    QListView* list = h.mainWindow().list();
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->data(index).toString().contains(text)) {
            QWindow* window = list->window()->windowHandle();
            const QPoint at = list->viewport()->mapToGlobal(list->visualRect(index).center());
            QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, window->mapFromGlobal(at));
            return;
        }
    }
    ADD_FAILURE() << "no row shows " << text.toStdString();
}

struct ChooserCase {
    const char* name;
    std::function<void(test::WindowHarness&)> act;  // in the open chooser
    int first, second;                              // messages in the two archives then
};

class ArchiveChooserWindow : public ::testing::TestWithParam<ChooserCase> {};

TEST_P(ArchiveChooserWindow, ChoosesOrLeavesAsTheUserSaid) {
    const ChooserCase c = GetParam();
    test::WindowHarness h;
    storeMessageAndArchives(h);
    h.run({
        [&] { clickMainRow(h, "/T"); },
        [&] { h.key(Qt::Key_Return); },  // the board's messages
        [&] { h.key(Qt::Key_Return); },  // the first one, read
        [&] { h.key(Qt::Key_V); },
        [&] {
            ASSERT_NE(h.control<QListWidget>(CHOOSER_LIST), nullptr) << "no chooser";
            c.act(h);
        },
        [&] {
            EXPECT_EQ(h.control<QListWidget>(CHOOSER_LIST), nullptr) << "the chooser stays";
            if (h.messageBox() != nullptr) {
                h.key(Qt::Key_Return);  // "Nachricht wurde archiviert"
            }
        },
    });
    EXPECT_EQ(storedCount(h, ">> ARCHIV EINS"), c.first);
    EXPECT_EQ(storedCount(h, ">> ARCHIV ZWEI"), c.second);
}

QPushButton* cancelButton(test::WindowHarness& h) {
    return h.dialog()->findChild<QPushButton*>();
}

const ChooserCase CASES[] = {
    {"ReturnInTheListChoosesTheSelectedRow",
     [](test::WindowHarness& h) {
         QListWidget* list = h.control<QListWidget>(CHOOSER_LIST);
         test::clickRow(list, 2);
         h.key(Qt::Key_Return);
     },
     0, 1},
    {"ReturnOnTheFocusedCancelPressesIt",
     [](test::WindowHarness& h) {
         test::clickRow(h.control<QListWidget>(CHOOSER_LIST), 1);
         h.key(Qt::Key_Tab);
         ASSERT_EQ(QApplication::focusWidget(), cancelButton(h));
         h.key(Qt::Key_Return);
     },
     0, 0},
    {"DoubleClickChoosesTheRowClicked",
     [](test::WindowHarness& h) { test::doubleClickRow(h.control<QListWidget>(CHOOSER_LIST), 1); },
     1, 0},
    {"EscapeChoosesNothing",
     [](test::WindowHarness& h) {
         test::clickRow(h.control<QListWidget>(CHOOSER_LIST), 1);
         h.key(Qt::Key_Escape);
     },
     0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, ArchiveChooserWindow, ::testing::ValuesIn(CASES),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lv
