// SPDX-License-Identifier: GPL-3.0-or-later
// "Brett exportieren…" through the real window: a right click on the board list, the
// entry of its pop-up menu, the directory typed into the chooser; what lands in the
// Maildir tells which boards went out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <filesystem>
#include <string>

#include "platform/qt/main_window.h"
#include "qt/window_harness.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// Drives a board export through the real window and judges it by the status text and by the number
// of files found on disk. One harness and one target directory serve all the flows, so their order
// matters: each run starts from what the previous one left. Within a run the steps select the
// board, open its pop-up menu, pick the entry, answer the chooser and answer the closing message.
// A directory that does not exist counts as 0 files, so a cancelled export needs no special check.
int filesIn(const std::string& dir) {
    std::error_code error;
    if (!fs::is_directory(dir, error))
        return 0;
    return static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// A right click on the row of window 1's list that shows `text`.
void rightClickMainRow(test::WindowHarness& h, const QString& text) {
    QListView* list = h.mainWindow().list();
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        if (model->data(index).toString().contains(text)) {
            // The click goes to the viewport because visualRect() gives its rectangle in viewport
            // coordinates. The first row containing the text wins, so it should be unambiguous.
            QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier,
                              list->visualRect(index).center());
            return;
        }
    }
    ADD_FAILURE() << "no row of window 1 shows " << text.toStdString();
}

void chooseMenuEntry(const QString& text) {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no pop-up menu";
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            // Return triggers the active entry of a menu, so the wanted one is made active first.
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
    }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

struct Flow {
    const char* name;
    bool typeDirectory;  // else Escape in the chooser
    const char* box;     // the closing message, "" when none
    int exported;        // files in the Maildir folder of /T afterwards
};

TEST(ExportWindow, BrettExportierenWritesTheSelectedBoardIntoTheChosenMaildir) {
    // "Again" relies on "First" having run: the same 2 messages are then found in the directory,
    // giving 0 exported, 2 present and still 2 files.
    const Flow flows[] = {
        {"EscapeInTheChooser", false, "", 0},
        {"First", true, "2 Nachrichten exportiert, 0 waren schon im Verzeichnis", 2},
        {"Again", true, "0 Nachrichten exportiert, 2 waren schon im Verzeichnis", 2},
    };
    test::WindowHarness h;
    h.storeBoards([](App& app) {
        test::fileMessage(app, "/T", "t1@box.zer");
        test::fileMessage(app, "/T", "t2@box.zer");
        test::fileMessage(app, "/U", "u1@box.zer");
    });
    const std::string target = h.dataDir() + "ausgabe/";
    // Only the target itself is created here; .T/new and .U/new must come from an export.
    fs::create_directories(target);
    for (const Flow& f : flows) {
        SCOPED_TRACE(f.name);
        // Set only once a closing message was really found; a failed ASSERT leaves just its own
        // lambda, not the test.
        bool boxSeen = false;
        h.run({
            [&] { h.clickMainRow("/T"); },
            [&] { rightClickMainRow(h, "/T"); },
            [&] { chooseMenuEntry(QStringLiteral("Brett exportieren…")); },
            [&] {
                auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                ASSERT_NE(chooser, nullptr) << "no directory chooser";
                if (!f.typeDirectory) {
                    h.key(Qt::Key_Escape);
                    return;
                }
                h.type(QString::fromStdString(target));
                h.key(Qt::Key_Return);
            },
            [&] {
                QMessageBox* box = h.messageBox();
                if (*f.box == '\0') {
                    EXPECT_EQ(box, nullptr);
                    return;
                }
                ASSERT_NE(box, nullptr) << "no closing message";
                boxSeen = true;
                EXPECT_EQ(box->text().toStdString(), f.box);
                h.key(Qt::Key_Return);
            },
        });
        EXPECT_EQ(boxSeen, *f.box != '\0');
        EXPECT_EQ(filesIn(target + ".T/new"), f.exported);
        // /U holds one message, so exporting every board would show up here as 1.
        EXPECT_EQ(filesIn(target + ".U/new"), 0) << "a board that was not selected";
    }
}

}  // namespace
}  // namespace lv
