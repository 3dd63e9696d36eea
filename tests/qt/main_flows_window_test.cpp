// SPDX-License-Identifier: GPL-3.0-or-later
// Every dialog of the window in its main flow, through the real window: opened by its
// menu entry or key, edited with mouse and keys, then ended with its OK button, Return,
// its Abbruch button or Escape; what the program stored afterwards tells which it took.

#include <gtest/gtest.h>

#include <QColorDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/commands_settings.h"
#include "app/menu.h"
#include "compose/compose_dialog.h"
#include "platform/qt/dialog_window.h"
#include "qt/window_harness.h"
#include "settings/password.h"
#include "settings/window_state.h"
#include "settings_dialogs/colours_dialog.h"
#include "settings_dialogs/global_dialogs.h"
#include "settings_dialogs/point_dialog.h"
#include "settings_dialogs/settings_dialogs.h"
#include "settings_dialogs/user_lists.h"
#include "store/boards.h"
#include "store/timestamp.h"

namespace lv {
namespace {

using Harness = test::WindowHarness;
using Act = std::function<void(Harness&)>;

enum class Ending { OkButton, Return, CancelButton, Escape };

struct Flow {
    const char* name;
    Act prepare;             // before the start; may be empty
    std::vector<Act> steps;  // open the dialog and make the change, one step each
    // The buttons that take and drop the change, as they read without their '&'; an
    // empty cancel: there is none.
    QString ok;
    QString cancel;
    std::function<bool(const Harness&)> stored;  // whether the change is in the files
    bool keptOnCancel = false;                   // the dialog keeps changes however it ends
    std::vector<Act> after{};    // once the ending was answered: what leads to the store
    bool returnCancels = false;  // the default button is the one that drops the change
};

// The dialog or message box the user answers now.
QWidget* answeredWindow() {
    return QApplication::activeModalWidget();
}

// Clicks the button of the window answered now that reads `text`.
void clickText(const QString& text) {
    QWidget* window = answeredWindow();
    ASSERT_NE(window, nullptr) << "no dialog";
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text().remove(u'&') == text) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
}

Act openMenu(int id) {
    return [id](Harness& h) { h.menu(id); };
}

Act pressKey(int key) {
    return [key](Harness& h) { h.key(key); };
}

// Clicks into field `id` of the newest dialog and types `text` over what it holds.
Act typeInto(int id, QString text) {
    return [id, text](Harness& h) {
        auto* field = h.control<QLineEdit>(id);
        ASSERT_NE(field, nullptr) << "no field " << id;
        QTest::mouseClick(field, Qt::LeftButton);
        h.key(Qt::Key_A, Qt::ControlModifier);
        h.type(text);
        ASSERT_EQ(field->text(), text);
    };
}

Act clickButton(int id) {
    return [id](Harness& h) {
        auto* button = h.control<QPushButton>(id);
        ASSERT_NE(button, nullptr) << "no button " << id;
        QTest::mouseClick(button, Qt::LeftButton);
    };
}

bool hasEntry(const std::vector<std::string>& entries, int count, const std::string& entry) {
    return std::find(entries.begin(), entries.begin() + count, entry) != entries.begin() + count;
}

void storeTwoEntries(Harness& h) {
    h.storeSettings([](SettingsFiles& f) {
        Settings& s = f.settings;
        s.emailAddress[0] = s.filterEntry[0] = "anna@x";
        s.emailAddress[1] = s.filterEntry[1] = "bert@x";
        s.emailCount = s.filterCount = 2;
    });
}

void storeBoardT(Harness& h) {
    h.storeBoards([](App& app) { test::fileMessage(app, "/T", "m1@box.zer"); });
}

Settings settingsOf(const Harness& h) {
    return h.savedSettings().settings;
}
PointData pointOf(const Harness& h) {
    return h.savedSettings().point;
}

using Read = std::function<std::string(const SettingsFiles&)>;

// A form opened by `open`: `text` typed into its field `id` is stored when `read` gives it.
Flow fieldFlow(const char* name, Act open, int id, const char* text, Read read) {
    return {name,
            {},
            {std::move(open), typeInto(id, text)},
            "OK",
            "Abbruch",
            [read, want = std::string(text)](const Harness& h) {
                return read(h.savedSettings()) == want;
            }};
}

// The e-mail or filter list with "anna@x" and "bert@x": "L" deletes the selected first
// one. The lists keep what was done in them however they end.
Flow deleteInList(const char* name, int menu, bool email) {
    return {name,
            storeTwoEntries,
            {openMenu(menu),
             [](Harness&) { test::clickRow(answeredWindow()->findChild<QListWidget*>(), 0); },
             pressKey(Qt::Key_L)},
            "OK",
            "",
            [email](const Harness& h) {
                const Settings s = settingsOf(h);
                return email ? s.emailCount == 1 && s.emailAddress[0] == "bert@x"
                             : s.filterCount == 1 && s.filterEntry[0] == "bert@x";
            },
            true};
}

// "&Neu" of a list, "neu@x" typed into the entry dialog's field `id`.
Flow newEntry(const char* name, int menu, int newButton, int id, bool email) {
    return {name,
            {},
            {openMenu(menu), clickButton(newButton), typeInto(id, "neu@x")},
            "OK",
            "Abbruch",
            [email](const Harness& h) {
                const Settings s = settingsOf(h);
                return email ? hasEntry(s.emailAddress, s.emailCount, "neu@x")
                             : hasEntry(s.filterEntry, s.filterCount, "neu@x");
            }};
}

// A new message (key S): its recipient chosen with `button` and `choose`, the subject
// typed, the text as the editor leaves it; sending puts it in the outgoing board.
Flow composeTo(const char* name, Act prepare, int button, Act choose) {
    return {
        name,
        std::move(prepare),
        {pressKey(Qt::Key_S), clickButton(button), std::move(choose), typeInto(CC_SUBJECT, "Gruss"),
         [](Harness& h) { test::writeFile(h.dataDir() + "text.txt", "Hallo\r\n"); }},
        "Senden",
        "Abbruch",
        [](const Harness& h) { return h.storedMessages(std::string(OUTGOING_BOARD_NAME)) == 1; }};
}

const Flow FLOWS[] = {
    fieldFlow("Point", openMenu(MENU_POINT), PD_USER_NAME, "anna",
              [](const SettingsFiles& f) { return f.point.userName; }),
    // Pointdaten's "Liste" ("Standardeinstellungen"): a double click on LHA fills the
    // packer fields, which OK takes.
    {"PackerList",
     {},
     {openMenu(MENU_POINT), clickButton(PD_PACKER_LIST),
      [](Harness&) { test::doubleClickRow(answeredWindow()->findChild<QListWidget*>(), 2); },
      [](Harness& h) {
          auto* pack = h.control<QLineEdit>(PD_PACK);
          ASSERT_NE(pack, nullptr) << "Pointdaten is not back";
          ASSERT_TRUE(pack->text().contains("lha")) << pack->text().toStdString();
          QTest::mouseClick(pack, Qt::LeftButton);  // where Return means OK
      }},
     "OK",
     "Abbruch",
     [](const Harness& h) { return pointOf(h).packCommand.find("lha") != std::string::npos; }},
    fieldFlow("Modem", openMenu(MENU_MODEM), MD_INIT, "ATZ1",
              [](const SettingsFiles& f) { return f.point.modemInit; }),
    fieldFlow("Sysop", openMenu(MENU_SYSOP), SY_IMPORT_FILE, "/tmp/ein.puf",
              [](const SettingsFiles& f) { return f.point.sysopImportFile; }),
    fieldFlow("Network", openMenu(MENU_NETWORK), NW_REAL_NAME, "Anna Muster",
              [](const SettingsFiles& f) { return f.settings.realName; }),
    fieldFlow("Other", openMenu(MENU_OTHER), OT_EDITOR, "meineditor",
              [](const SettingsFiles& f) { return f.settings.editorProgram; }),
    fieldFlow("Maps", openMenu(MENU_MAPS_NAMES), MN_FIRST_FIELD, "KARTEN",
              [](const SettingsFiles& f) { return f.point.mapsUserName; }),
    fieldFlow("Pgp", openMenu(MENU_PGP_SETTINGS), PG_ID, "0x1234ABCD",
              [](const SettingsFiles& f) { return f.settings.pgpId; }),
    {"ReferenceDate",
     {},
     {pressKey(Qt::Key_F6), typeInto(RD_DATE, "01.02.2026 03:04:05")},
     "OK",
     "Abbruch",
     [](const Harness& h) {
         return pointOf(h).referenceDate == packTimestamp(2026, 2, 1, 3, 4, 5);
     }},
    {"Colours",
     {},
     {openMenu(MENU_COLOURS), clickButton(CF_BACKGROUND),
      [](Harness& h) {
          auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
          ASSERT_NE(chooser, nullptr) << "no colour chooser";
          chooser->setCurrentColor(QColor(0x12, 0x34, 0x56));
          h.key(Qt::Key_Return);
      }},
     "OK",
     "Abbruch",
     [](const Harness& h) { return settingsOf(h).colourBackground == 0x563412u; }},
    deleteInList("EmailList", MENU_EMAIL_LIST, true),
    deleteInList("FilterList", MENU_FILTER_LIST, false),
    newEntry("EmailEntry", MENU_EMAIL_LIST, EL_NEW, EE_ADDRESS, true),
    newEntry("FilterEntry", MENU_FILTER_LIST, FL_NEW, FE_USER, false),
    {"BoardEdit",
     storeBoardT,
     {[](Harness& h) { h.clickMainRow("/T"); }, pressKey(Qt::Key_R),
      [](Harness& h) {
          // The board dialog's fields are its line edits, the comment second.
          const auto fields = answeredWindow()->findChildren<QLineEdit*>();
          ASSERT_GE(fields.size(), 2);
          QTest::mouseClick(fields[1], Qt::LeftButton);
          h.key(Qt::Key_A, Qt::ControlModifier);
          h.type("Kommentar X");
      }},
     "OK",
     "Abbruch",
     [](const Harness& h) {
         const BoardTable boards = h.storedBoards();
         const auto index = boardIndexByName(boards, "/T");
         return index && boards.boards[static_cast<std::size_t>(*index)].comment == "Kommentar X";
     }},
    {"Password",
     {},
     {openMenu(MENU_SET_PASSWORD), pressKey(Qt::Key_Return),
      [](Harness& h) {
          const auto fields = answeredWindow()->findChildren<QLineEdit*>();
          ASSERT_EQ(fields.size(), 2) << "no \"neues Paßwort\"";
          for (QLineEdit* field : fields) {
              QTest::mouseClick(field, Qt::LeftButton);
              h.type("geheim");
          }
      }},
     "OK",
     "Abbruch",
     [](const Harness& h) { return hasProgramPassword(settingsOf(h)); }},
    // A new message to an address of the e-mail list.
    composeTo(
        "Compose", storeTwoEntries, CC_EMAIL,
        [](Harness&) { test::doubleClickRow(answeredWindow()->findChild<QListWidget*>(), 0); }),
    // The same to a board chosen with "Brett" ("Brett wählen", a double click on "/T").
    composeTo("ComposeToBoard", storeBoardT, CC_BOARD,
              [](Harness&) {
                  auto* list = answeredWindow()->findChild<QListWidget*>();
                  ASSERT_NE(list, nullptr) << "no board chooser";
                  const auto rows = list->findItems("/T", Qt::MatchExactly);
                  ASSERT_EQ(rows.size(), 1);
                  test::doubleClickRow(list, list->row(rows.front()));
              }),
    // The file chooser of "Sonstiges"' editor: its name typed, then "Sonstiges" is OK.
    {"FileChooser",
     [](Harness& h) { test::writeFile(h.dataDir() + "meineditor", ""); },
     {openMenu(MENU_OTHER), clickButton(OT_CHOOSE_EDITOR),
      [](Harness& h) {
          auto* chooser = qobject_cast<QFileDialog*>(answeredWindow());
          ASSERT_NE(chooser, nullptr) << "no file chooser";
          h.type(QString::fromStdString(h.dataDir() + "meineditor"));
      }},
     "Öffnen",
     "Abbrechen",
     [](const Harness& h) { return settingsOf(h).editorProgram == h.dataDir() + "meineditor"; },
     false,
     {[](Harness&) { clickText("OK"); }}},
    // "User filtern" (CTRL+F) while reading asks "Filtern|Abbruch", Abbruch the default.
    {"FilterSender",
     storeBoardT,
     {[](Harness& h) { h.clickMainRow("/T"); }, pressKey(Qt::Key_Return), pressKey(Qt::Key_Return),
      [](Harness& h) { h.key(Qt::Key_F, Qt::ControlModifier); }},
     "Filtern",
     "Abbruch",
     [](const Harness& h) {
         const Settings s = settingsOf(h);
         return hasEntry(s.filterEntry, s.filterCount, "hans@box.zer");
     },
     false,
     {},
     true},
    {"DeleteQuestion",
     [](Harness& h) {
         storeBoardT(h);
         h.storeSettings(
             [](SettingsFiles& f) { f.settings.generalFlags |= GENERAL_DELETE_QUESTION; });
     },
     {[](Harness& h) { h.clickMainRow("/T"); }, pressKey(Qt::Key_Return), pressKey(Qt::Key_Return),
      pressKey(Qt::Key_C)},
     "Ja",
     "Nein",
     [](const Harness& h) { return h.storedMessages("/T") == 0; }},
};

struct Case {
    const Flow* flow;
    Ending ending;
};

class MainFlow : public ::testing::TestWithParam<Case> {};

TEST_P(MainFlow, StoresWhatOkTakesAndNothingElse) {
    const Flow& flow = *GetParam().flow;
    const Ending ending = GetParam().ending;
    Harness h;
    if (flow.prepare) {
        flow.prepare(h);
    }
    std::vector<Harness::Step> steps;
    for (const Act& act : flow.steps) {
        steps.push_back([&h, act] { act(h); });
    }
    QWidget* window = nullptr;
    steps.push_back([&] {
        window = answeredWindow();
        ASSERT_NE(window, nullptr) << "no dialog";
        switch (ending) {
            case Ending::OkButton:
                clickText(flow.ok);
                break;
            case Ending::Return:
                h.key(Qt::Key_Return);
                break;
            case Ending::CancelButton:
                clickText(flow.cancel);
                break;
            case Ending::Escape:
                h.key(Qt::Key_Escape);
                break;
        }
    });
    steps.push_back([&] { EXPECT_NE(answeredWindow(), window) << "the dialog stays open"; });
    for (const Act& act : flow.after) {
        steps.push_back([&h, act] { act(h); });
    }
    h.run(steps);
    const bool taken =
        ending == Ending::OkButton || (ending == Ending::Return && !flow.returnCancels);
    EXPECT_EQ(flow.stored(h), taken || flow.keptOnCancel);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    for (const Flow& flow : FLOWS) {
        for (Ending e : {Ending::OkButton, Ending::Return, Ending::CancelButton, Ending::Escape}) {
            if (e != Ending::CancelButton || !flow.cancel.isEmpty()) {
                out.push_back({&flow, e});
            }
        }
    }
    return out;
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    static const char* const ENDINGS[] = {"Ok", "Return", "Abbruch", "Escape"};
    return std::string(info.param.flow->name) + "_" + ENDINGS[static_cast<int>(info.param.ending)];
}

INSTANTIATE_TEST_SUITE_P(Dialogs, MainFlow, ::testing::ValuesIn(cases()), caseName);

}  // namespace
}  // namespace lv

namespace lv {
namespace {

// "Server wählen" (F7): one button per box; Return presses the focused one, Escape
// leaves the active box as it was.
TEST(ServerChooserWindow, ReturnTakesTheFocusedBoxEscapeNone) {
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Return");
        Harness h;
        h.run({
            [&] { h.key(Qt::Key_F7); },
            [&] {
                ASSERT_NE(answeredWindow(), nullptr) << "no chooser";
                h.key(Qt::Key_Tab);
            },
            [&] { h.key(Qt::Key_Tab); },
            [&] { h.key(escape ? Qt::Key_Escape : Qt::Key_Return); },
            [&] { EXPECT_EQ(answeredWindow(), nullptr) << "the chooser stays open"; },
        });
        EXPECT_EQ(readActiveBox(h.dataDir()), escape ? 0 : 2);
    }
}

}  // namespace
}  // namespace lv
