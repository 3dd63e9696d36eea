// SPDX-License-Identifier: GPL-3.0-or-later
// Window 1 on the offscreen platform: the controls at the browser's layout for 640 x 400,
// the menu from a menu table, the list, and user actions coming out as Events.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/qt/dialog_window.h"
#include "platform/qt/main_window.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/toolbar_pictures.h"

namespace lv {
namespace {

// The browser's layout formulas for window size W x H with caption and menu height K.
std::vector<MainControl> browserLayout(int W, int H, int K) {
    // The & marks the letter underlined on the button. The first eight texts form the upper row,
    // the other eight the lower one.
    static const char* const kTexts[16] = {"&Zurück",    "&Lesen",    "An&twort", "&Senden",
                                           "&PM",        "Lös&chen",  "&Abbruch", "Darstelle&n",
                                           "Ausla&gern", "->E&Mail",  "&Drucken", "Bez&ug",
                                           "B&rettedit", "->Archi&v", "&+",       "&.Kopf "};
    std::vector<MainControl> out;
    out.push_back({CTRL_LOCATION, MainControlKind::Location, "", 10, 30, W - 20, 20});
    // The list ends at H - 100 - K, six pixels above the upper button row at H - 94 - K. The lower
    // row follows 22 pixels further down, exactly one button height.
    out.push_back({CTRL_LIST, MainControlKind::List, "", 10, 52, W - 20, H - 152 - K});
    // Whole-number division: for W = 640 this is 620 / 8 = 77, and the rest is left free at the
    // right.
    const int B = (W - 20) / 8;
    for (int i = 0; i < 16; ++i) {
        const int k = i % 8;
        const int y = i < 8 ? H - 94 - K : H - 72 - K;
        // The first column starts further left and is 6 wider, so that it still meets the second
        // without a gap: for B = 77 it runs from 4 to 87, and 10 + 77 is 87.
        const int x = k == 0 ? 4 : 10 + k * B;
        const int w = k == 0 ? B + 6 : B;
        out.push_back({CTRL_BUTTON_FIRST + i, MainControlKind::Button, kTexts[i], x, y, w, 22});
    }
    // Buttons of one group are 24 apart, which leaves 2 pixels between pictures 22 wide. The steps
    // of 37, from 73 to 110 and from 134 to 171, set the groups apart.
    const int pictureX[kToolbarPictureCount] = {1, 25, 49, 73, 110, 134, 171};
    for (int i = 0; i < kToolbarPictureCount; ++i) {
        MainControl c{
            CTRL_TOOLBAR_FIRST + i, MainControlKind::PictureButton, "", pictureX[i], 4, 22, 21};
        c.picture = i;
        out.push_back(c);
    }
    // Lies over the right-hand 20 pixels of the list, from W - 30 to W - 10, with the same top and
    // height, and therefore starts hidden.
    MainControl bar{CTRL_SCROLLBAR, MainControlKind::ScrollBar, "", W - 30, 52, 20, H - 152 - K};
    bar.visible = false;
    out.push_back(bar);
    return out;
}

// The last field marks the title of a menu, and the rows after it are that menu's entries. Single
// rows with an empty text, 10 and 66, stand between two menus; two in succession, 72 and 73, end
// the table.
std::vector<MenuItem> smallMenuTable() {
    return {
        {0, "&Projekt", "", true},
        {1, "Übe&r", "", false},
        {2, "&Netzanruf", "F2", false},
        {9, "&Ende", "F8", false},
        {10, "", "", false},
        {59, "P&GP", "", true},
        {60, "&Einstellungen", "", false},
        {61, "&Keys generieren", "", false},
        {62, "&Public-Keys zeigen", "", false},
        {66, "", "", false},
        {67, "&Hilfe", "", true},
        {68, "&Anleitung lesen", "", false},
        {72, "", "", false},
        {73, "", "", false},
        {74, "&Nach dem Ende", "", true},  // after the table's end: not built
    };
}

// Compares exact pixel values, so even slightly different shades count separately. Looking at each
// pixel is cheap for the toolbar pictures, which have 22 x 21 of them.
int distinctColours(const QImage& image) {
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            colours.insert(image.pixel(x, y));
        }
    }
    return static_cast<int>(colours.size());
}

// Opens the main window afresh for each test, with menu, controls and five list rows, and records
// the events it hands out. Tests post Qt events or call the widgets, let ui.processEvents deliver
// them, and then compare what was recorded. Nothing is recorded until the events are processed, so
// a check made before that sees the old state.
class MainWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ui.setEventHandler([this](const Event& e) { events.push_back(e); });
        WindowGeometry g;
        g.x = 0;
        g.y = 20;
        g.width = 640;
        g.height = 400;
        ui.openMainWindow(g);
        ui.setTitle("Lorivane V1.94 Beta für Janus&Janus2 - Server: TESTBOX User: PUNKT");
        ui.setMenu(smallMenuTable());
        // Has to follow setMenu, since the entry must exist before it can be greyed.
        ui.setMenuEnabled(61, false);
        ui.setMenuEnabled(62, false);
        // Asked for after the menu is set, because the height of the menu bar is part of
        // captionHeight and the layout is calculated from it.
        const WindowGeometry now = ui.mainWindowGeometry();
        for (const MainControl& c : browserLayout(now.width, now.height, now.captionHeight)) {
            ui.setMainControl(c);
        }
        ui.setLocationText("Hauptmenü");
        ui.setListFont("system", 16);
        ui.setListRows({"  >> eigenes privates Postfach          Msgs:    3 Neu:    1",
                        "  >> archivierte Nachrichten            Msgs:    0 Neu:    0",
                        "  >> ausgehende Nachrichten             Msgs:    1 Neu:    0",
                        "- /Z-NETZ/", "  /MAUS/"});
        ui.focusList();
        // The key tests depend on the list having the focus, which Qt gives to a widget only in
        // the active window.
        main().activateWindow();
        ui.processEvents();  // the opening's own resize and move events
        // Leaves the record empty, so that a test can count from zero and compare exact numbers of
        // events.
        events.clear();
    }

    MainWindow& main() { return ui.mainWindow(); }

    // Posts a key to the widget with the focus, as the windowing system would.
    void postKey(QEvent::Type type, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
                 const QString& text = {}) {
        // The receiver is chosen when the key is posted, not when it is delivered. Several keys
        // posted one after another therefore go to the same widget, even if the first of them
        // moves the focus.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &main();
        // postEvent takes ownership of the event and deletes it after delivery, so it must come
        // from new and cannot be a local variable.
        QCoreApplication::postEvent(target, new QKeyEvent(type, key, mods, text));
    }

    QtUi ui;
    std::vector<Event> events;
};

TEST_F(MainWindowTest, DrawsTheBrowserLayout) {
    ui.setListSelection({3});
    ui.setListCaret(3);
    const QImage shot = main().grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QStringLiteral(LV_BINARY_DIR "/qt_main_window.png")));

    const QList<QAction*> titles = main().menuBar()->actions();
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0]->text(), QStringLiteral("&Projekt"));
    EXPECT_EQ(titles[1]->text(), QStringLiteral("P&GP"));
    EXPECT_EQ(titles[2]->text(), QStringLiteral("&Hilfe"));
    // Qt shows what follows the tab in the right-hand column of the menu. It is text only and, as
    // the next check confirms, sets no shortcut that would swallow the key.
    EXPECT_EQ(main().menuAction(2)->text(), QStringLiteral("&Netzanruf\tF2"));
    EXPECT_TRUE(main().menuAction(2)->shortcut().isEmpty());  // keys arrive as key events
    EXPECT_TRUE(main().menuAction(60)->isEnabled());
    EXPECT_FALSE(main().menuAction(61)->isEnabled());
    EXPECT_FALSE(main().menuAction(62)->isEnabled());
    // The row stands after the two empty ones that end the table, so no action exists for it.
    EXPECT_EQ(main().menuAction(74), nullptr);

    EXPECT_EQ(main().list()->model()->rowCount(), 5);
    // The button ids run on from 101, so 102 is the second text of the layout, "&Lesen".
    const auto* lesen = qobject_cast<QPushButton*>(main().control(102));
    ASSERT_NE(lesen, nullptr);
    EXPECT_EQ(lesen->text(), QStringLiteral("&Lesen"));
    EXPECT_EQ(main().control(100)->geometry(),
              QRect(10, 52, 620, 400 - 152 - ui.mainWindowGeometry().captionHeight));
    EXPECT_FALSE(main().control(CTRL_SCROLLBAR)->isVisible());

    for (int id = CTRL_TOOLBAR_FIRST; id <= CTRL_TOOLBAR_LAST; ++id) {
        SCOPED_TRACE(id);
        const QImage picture = main().control(id)->grab().toImage();
        EXPECT_EQ(picture.size(), QSize(22, 21));
        // A plain button face has a handful of colours; a drawing has many more.
        EXPECT_GT(distinctColours(picture), 12);
    }
}

TEST_F(MainWindowTest, GeometryReportsClientAndCaption) {
    const WindowGeometry g = ui.mainWindowGeometry();
    EXPECT_EQ(g.width, 640);
    EXPECT_EQ(g.height, 400);
    const QRect outer = main().frameGeometry();
    const QRect inner = main().geometry();
    EXPECT_EQ(g.clientWidth, inner.width());
    // captionHeight covers the window frame above the contents and the menu bar together, while
    // clientHeight is what remains below the menu bar.
    EXPECT_EQ(g.captionHeight, inner.y() - outer.y() + main().menuBar()->height());
    EXPECT_EQ(g.clientHeight, inner.height() - main().menuBar()->height());
    EXPECT_FALSE(g.maximized);
}

TEST_F(MainWindowTest, CaretAndSelectionAreIndependent) {
    std::vector<std::string> rows;
    // Far more rows than fit into the window, so that the caret, a selected row and the top row
    // can each lie well outside the visible part.
    for (int i = 0; i < 14000; ++i) {
        rows.push_back("Zeile " + std::to_string(i));
    }
    ui.setListRows(rows);
    ui.setListSelection({3, 4, 5, 9000});
    ui.setListCaret(7);
    // Row 7 is not among the selected rows: placing the caret neither selects its row nor drops
    // the selection, and moving it to row 12000 does not either.
    EXPECT_EQ(ui.listCaretRow(), 7);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{3, 4, 5, 9000}));
    ui.setListCaret(12000);
    EXPECT_EQ(ui.listSelection(), (std::vector<int>{3, 4, 5, 9000}));
    ui.setListTopRow(5000);
    EXPECT_EQ(ui.listTopRow(), 5000);
    ui.setListRows({"eins", "zwei"});  // a new list has neither caret nor selection
    EXPECT_EQ(ui.listCaretRow(), -1);
    EXPECT_TRUE(ui.listSelection().empty());
    EXPECT_EQ(ui.listTopRow(), 0);
}

TEST_F(MainWindowTest, CaretRowIsFramedNotFilledLikeASelection) {
    ui.setListSelection({3});
    // The caret is put on an unselected row and the selection on another, so each can be compared
    // with row 0, which has neither.
    ui.setListCaret(1);
    ui.processEvents();
    // Qt marks the current row for a list that has the focus, so without it the picture might show
    // no caret at all.
    ASSERT_EQ(QApplication::focusWidget(), main().list());
    const QImage shot = main().list()->viewport()->grab().toImage();
    EXPECT_TRUE(shot.save(QStringLiteral(LV_BINARY_DIR "/qt_main_window_caret.png")));
    auto rowRect = [this](int row) {
        return main().list()->visualRect(main().list()->model()->index(row, 0));
    };
    // Right of every row's text: the row's own background.
    auto background = [&](int row) {
        const QRect r = rowRect(row);
        return shot.pixel(r.right() - 4, r.center().y());
    };
    const QRgb plain = background(0);
    EXPECT_EQ(background(1), plain) << "the caret row is filled";
    EXPECT_NE(background(3), plain) << "the selected row is not filled";
    // The caret still shows: its row's top edge is drawn on.
    const QRect caret = rowRect(1);
    int drawn = 0;
    // Counts the pixels along the row's top edge that differ from the plain background. A quarter
    // of the width is enough, as a dotted frame draws only about every second pixel.
    for (int x = caret.left(); x <= caret.right(); ++x) {
        drawn += shot.pixel(x, caret.top()) != plain ? 1 : 0;
    }
    EXPECT_GT(drawn, caret.width() / 4);
}

TEST_F(MainWindowTest, KeysBecomeEventsAndCursorKeysStillMoveTheCaret) {
    ASSERT_EQ(QApplication::focusWidget(), main().list());
    ui.setListCaret(0);
    // A key without text, such as F2, arrives as KeyDown with its code, and a letter as Char. With
    // CTRL held, Qt delivers the control character \x0b, but the event is expected to carry the
    // letter K and the ctrl flag. Down does two things: it is reported and it moves the caret from
    // row 0 to row 1.
    postKey(QEvent::KeyPress, Qt::Key_F2);
    postKey(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
    postKey(QEvent::KeyPress, Qt::Key_Down);
    postKey(QEvent::KeyRelease, Qt::Key_Left);
    postKey(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, "\x0b");
    ui.processEvents();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].kind, EventKind::KeyDown);
    EXPECT_EQ(events[0].key, KEY_F2);
    EXPECT_EQ(events[1].kind, EventKind::Char);
    EXPECT_EQ(events[1].ch, 'l');
    EXPECT_EQ(events[2].kind, EventKind::KeyDown);
    EXPECT_EQ(events[2].key, KEY_DOWN);
    EXPECT_EQ(events[3].kind, EventKind::KeyUp);
    EXPECT_EQ(events[3].key, KEY_LEFT);
    EXPECT_EQ(events[4].kind, EventKind::Char);
    EXPECT_EQ(events[4].ch, 'K');
    EXPECT_TRUE(events[4].ctrl);
    // 'l' did not jump to a row by its letter; Down moved the caret one row.
    EXPECT_EQ(ui.listCaretRow(), 1);
}

// A list of a million rows: the window asks for the rows it paints, not for all of them,
// and the caret keys still reach the last row, whose text is the source's.
TEST_F(MainWindowTest, ALongListAsksOnlyForTheRowsInSight) {
    constexpr int N = 1000000;
    // Shared ownership, because the window keeps the row source after this test's own variables
    // are gone; the copy in the lambda keeps the set alive as long as the source.
    auto asked = std::make_shared<std::set<int>>();
    ui.showListRows({N, [asked](int row) {
                         asked->insert(row);
                         return "Zeile " + std::to_string(row);
                     }});
    ui.setListCaret(0);
    ui.processEvents();
    QListView* list = main().list();
    // repaint draws at once, so the rows needed for it have been asked for when the next lines
    // look at the set.
    list->viewport()->repaint();
    // The number of whole rows that fit, plus one for a row cut off at the bottom.
    const int inSight = list->viewport()->height() / list->sizeHintForRow(0) + 1;
    ASSERT_GT(inSight, 3);
    EXPECT_TRUE(asked->count(0) == 1 && asked->count(inSight - 2) == 1);
    // The set holds each row number once, so this limits the number of different rows: up to one
    // more screenful than is visible, out of a million.
    EXPECT_LE(asked->size(), static_cast<std::size_t>(2 * inSight));

    // From here on only the rows asked for by the following keys and the repaint are counted.
    asked->clear();
    postKey(QEvent::KeyPress, Qt::Key_End);
    postKey(QEvent::KeyPress, Qt::Key_PageUp);
    postKey(QEvent::KeyPress, Qt::Key_Up);
    // A list view normally looks for a row starting with the typed letter, which would ask the
    // source for row after row. The limit at the end would then be far exceeded.
    postKey(QEvent::KeyPress, Qt::Key_L, Qt::NoModifier, "l");
    ui.processEvents();
    list->viewport()->repaint();
    const int caret = ui.listCaretRow();
    // End leads to row N - 1, PageUp goes back by about a screenful and Up by one more. The exact
    // row depends on the font, so only a range is checked: more than half a screen and less than
    // two from the end.
    EXPECT_LT(caret, N - 1 - inSight / 2);
    EXPECT_GT(caret, N - 2 * inSight);
    EXPECT_EQ(list->model()->data(list->currentIndex()).toString().toStdString(),
              "Zeile " + std::to_string(caret));
    EXPECT_EQ(asked->count(N - 1), 1u);
    // Allows for the screens drawn or passed through on the way to the end and back, yet stays
    // tiny beside the million rows.
    EXPECT_LE(asked->size(), static_cast<std::size_t>(6 * inSight));
}

TEST_F(MainWindowTest, KeysReachTheWindowAfterAMenuClosedWithEscape) {
    struct Row {
        const char* name;
        int key;
        QString text;
        bool toNextMenu;  // Right in the open menu first: the bar shows its next menu
        EventKind kind;
        int code;  // the key, or the character
    };
    const Row rows[] = {
        {"F2", Qt::Key_F2, {}, false, EventKind::KeyDown, KEY_F2},
        {"F6", Qt::Key_F6, {}, false, EventKind::KeyDown, KEY_F6},
        {"L", Qt::Key_L, "l", false, EventKind::Char, 'l'},
        {"F2 after the next menu", Qt::Key_F2, {}, true, EventKind::KeyDown, KEY_F2},
    };
    QMenuBar* bar = main().menuBar();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QPoint at = bar->actionGeometry(bar->actions()[0]).center();
        // A press is enough, since the menu bar opens its menu on pressing the button and not on
        // releasing it. sendEvent returns after delivery, so the event can be a local variable.
        QMouseEvent press(QEvent::MouseButtonPress, at, bar->mapToGlobal(at), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &press);
        ui.processEvents();
        QWidget* menu = QApplication::activePopupWidget();
        ASSERT_NE(menu, nullptr);
        if (r.toNextMenu) {
            QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &right);
            ui.processEvents();
            // Right has to have replaced the first menu by its neighbour; the Escape below must go
            // to the one now open.
            ASSERT_NE(QApplication::activePopupWidget(), menu);
            menu = QApplication::activePopupWidget();
            ASSERT_NE(menu, nullptr);
        }
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &escape);
        ui.processEvents();
        ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        // Drops whatever opening and closing the menu produced, so that the key posted next has to
        // account for the one event expected.
        events.clear();

        postKey(QEvent::KeyPress, r.key, Qt::NoModifier, r.text);
        ui.processEvents();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].kind, r.kind);
        // For a character the code is compared with ch, otherwise with key.
        EXPECT_EQ(r.kind == EventKind::Char ? events[0].ch : events[0].key, r.code);
        EXPECT_EQ(QApplication::focusWidget(), main().list());
    }
}

TEST_F(MainWindowTest, CloseBoxIsReportedAndTheWindowStays) {
    QCoreApplication::postEvent(&main(), new QCloseEvent);
    ui.processEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Close);
    // Closing is left to the program: the window reports the wish as an event and refuses to close
    // by itself.
    EXPECT_TRUE(main().isVisible());
}

TEST_F(MainWindowTest, ButtonsMenuAndDoubleClickBecomeEvents) {
    qobject_cast<QPushButton*>(main().control(104))->click();
    qobject_cast<QToolButton*>(main().control(120))->click();
    main().menuAction(9)->trigger();
    // Emits the list's signal directly, which spares the test the timing of a real double click.
    // The event then carries the id of the list control and not the row, which has to be taken
    // from the caret.
    emit main().list()->doubleClicked(main().list()->model()->index(1, 0));
    ui.processEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, EventKind::Button);
    EXPECT_EQ(events[0].id, 104);
    EXPECT_EQ(events[1].kind, EventKind::Button);
    EXPECT_EQ(events[1].id, 120);
    EXPECT_EQ(events[2].kind, EventKind::Menu);
    EXPECT_EQ(events[2].id, 9);
    EXPECT_EQ(events[3].kind, EventKind::DoubleClick);
    EXPECT_EQ(events[3].id, CTRL_LIST);
}

TEST_F(MainWindowTest, HandlerMayWaitForFurtherEventsInside) {
    std::vector<std::string> trace;
    // Takes the place of the fixture's handler, so events stays empty in this test and trace
    // records instead.
    ui.setEventHandler([&](const Event& e) {
        trace.push_back("begin " + std::to_string(e.ch));
        if (e.ch == 'a') {
            // Delivers b while a is still being handled, which is why 98 begins and ends between
            // "begin 97" and "end 97". If events were held back until the handler returned, "end
            // 97" would come second.
            ui.processEvents();  // a nested wait takes the events after this one
        }
        trace.push_back("end " + std::to_string(e.ch));
    });
    postKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    postKey(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    ui.processEvents();
    const std::vector<std::string> expected = {"begin 97", "begin 98", "end 98", "end 97"};
    EXPECT_EQ(trace, expected);
}

TEST_F(MainWindowTest, WaitForEventHandsOnExactlyOne) {
    postKey(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    postKey(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    // Qt's own call only turns the posted keys into waiting events; ui.processEvents would have
    // handed them to the handler as well and left nothing to wait for.
    QCoreApplication::processEvents();  // both queued: the waits below return at once
    ASSERT_TRUE(ui.waitForEvent());
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].ch, 'a');
    ASSERT_TRUE(ui.waitForEvent());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].ch, 'b');
}

TEST_F(MainWindowTest, NothingButTheTimerReachesTheSystemWhileADialogIsOpen) {
    DialogForm form;
    form.title = "Frage";
    Control ok;
    ok.kind = ControlKind::Button;
    ok.id = 1;
    ok.text = "&OK";
    ok.w = 80;
    ok.h = 24;
    form.controls = {ok};
    // Returns a handle while the dialog stays open, so the test can go on and post events to the
    // window behind it.
    const int d = ui.openDialog(form);
    QCoreApplication::postEvent(&main(), new QCloseEvent);
    postKey(QEvent::KeyPress, Qt::Key_F2);
    ui.processEvents();
    EXPECT_TRUE(events.empty());
    ui.closeDialog(d);
    QCoreApplication::postEvent(&main(), new QCloseEvent);
    ui.processEvents();
    // Exactly one event shows that the close and the F2 from the time of the dialog were discarded
    // and not merely put off; the one that arrives was posted after the dialog had gone.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Close);
}

TEST_F(MainWindowTest, RightClickOnTheListGivesClientCoordinates) {
    QWidget* viewport = main().list()->viewport();
    const QPoint inList(5, 6);
    QCoreApplication::postEvent(
        viewport, new QMouseEvent(QEvent::MouseButtonPress, inList, viewport->mapToGlobal(inList),
                                  Qt::RightButton, Qt::RightButton, Qt::NoModifier));
    ui.processEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::RightClick);
    // The click is given relative to the list's viewport but reported relative to the client area
    // of the window, so the list's own position is added to (5, 6).
    const QPoint expected = viewport->mapTo(main().clientArea(), inList);
    EXPECT_EQ(events[0].x, expected.x());
    EXPECT_EQ(events[0].y, expected.y());
}

TEST_F(MainWindowTest, PopupMenuCountsSeparatorsInTheIndex) {
    // Choose the last entry as a user would: select it and press Enter in the open menu.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        menu->setActiveAction(menu->actions().back());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(menu, &enter);
    });
    // Counted from 0 with the separator included: "+" is 0, "Lesen" 1, "-" 2 and "Zurück" 3.
    // Closing the menu without a choice gives -1, as the second call shows.
    EXPECT_EQ(ui.popupMenu("+|Lesen|-|Zurück", 40, 100), 3);
    QTimer::singleShot(0, [] { QApplication::activePopupWidget()->close(); });
    EXPECT_EQ(ui.popupMenu("+|Lesen", 40, 100), -1);
}

TEST_F(MainWindowTest, ScrollBarReportsItsNewPosition) {
    ui.setMainControlVisible(CTRL_SCROLLBAR, true);
    qobject_cast<QScrollBar*>(main().control(CTRL_SCROLLBAR))->setValue(7);
    ui.processEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Scroll);
    EXPECT_EQ(events[0].id, CTRL_SCROLLBAR);
    // The new position is carried in x, and id tells which control it belongs to.
    EXPECT_EQ(events[0].x, 7);
}

TEST_F(MainWindowTest, DialogsCloseInAnyOrder) {
    DialogForm outer;
    outer.title = "Einstellungen";
    const int first = ui.openDialog(outer);
    DialogForm inner;
    inner.title = "Farben";
    inner.controls.resize(1);
    inner.controls[0].kind = ControlKind::Button;
    inner.controls[0].id = 5;
    const int second = ui.openDialog(inner);
    // The outer dialog goes first while the inner one is still open. The handle of the inner one
    // has to stay valid, and its button must still deliver events.
    ui.closeDialog(first);
    ASSERT_NE(ui.dialog(second), nullptr);
    qobject_cast<QPushButton*>(ui.dialog(second)->control(5))->click();
    // The click has already left an event in the dialog, so waitDialogEvent below returns at once
    // instead of blocking the test.
    ASSERT_TRUE(ui.dialog(second)->hasEvent());
    EXPECT_EQ(ui.waitDialogEvent(second).id, 5);
    ui.closeDialog(second);
    EXPECT_EQ(ui.dialog(second), nullptr);
}

TEST_F(MainWindowTest, DroppedFilesGiveTheFirstPath) {
    QMimeData files;
    // The blank in the first name checks that a plain file path comes out and not the encoded form
    // of the URL, which would contain %20.
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/anhang eins.zip")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/zwei.txt"))});
    ui.acceptDrops(true);
    QDropEvent drop(QPointF(50, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QDragEnterEvent enter(QPoint(50, 80), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    // Enter comes before drop, as in a real drag, where the widget first says whether it accepts
    // the data. Both events only point to files, which has to live until they have been delivered.
    QCoreApplication::sendEvent(&main(), &enter);
    QCoreApplication::sendEvent(&main(), &drop);
    ui.processEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, EventKind::Drop);
    EXPECT_EQ(events[0].text, "/tmp/anhang eins.zip");
}

}  // namespace
}  // namespace lv
