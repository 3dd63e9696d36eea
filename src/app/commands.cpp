// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands.h"

#include <span>

#include "app/commands_archive.h"
#include "app/commands_boards.h"
#include "app/commands_compose.h"
#include "app/commands_export.h"
#include "app/commands_extract.h"
#include "app/commands_reading.h"
#include "app/commands_small.h"
#include "app/dispatch.h"
#include "system/frame.h"
#include "view/browser.h"
#include "view/message_view.h"
#include "view/navigation.h"
#include "view/printing.h"

namespace lv {

// Turns keys, characters, buttons, menu entries and pop-up items into actions on the App.
// dispatchBrowserEvent translates a window event into a Command and runBrowserMenuCommand does the
// same for a menu id; both lead to runCommand, which calls the function that does the work. A few
// menu entries have no Command and call their function directly. The switch here and the one in
// runCommand have to agree: a command that answers true here needs its own case there, or the user
// gets an entry that only says it is not available.
bool commandBuilt(Command command) {
    switch (command) {
        case Command::SelectAll:
        case Command::SelectNew:
        case Command::SelectNone:
        case Command::CopyToClipboard:
        case Command::FilterSender:
        case Command::MarkAllOld:
        case Command::MarkAllOldThenNext:
        case Command::Search:
        case Command::SearchAgain:
        case Command::Back:
        case Command::Enter:
        case Command::Resubmission:
        case Command::NextNew:
        case Command::Next:
        case Command::HoldRelease:
        case Command::ToggleView:
        case Command::StopReading:
        case Command::Delete:
        case Command::Quit:
        case Command::Read:
        case Command::FollowReference:
        case Command::SortBuffer:
        case Command::Crunch:
        case Command::ServerChoice:
        case Command::Help:
        case Command::Print:
        case Command::Archive:
        case Command::Extract:
        case Command::ShowBinary:
        case Command::BoardEdit:
        case Command::Resend:
        case Command::ExportBoards:
            return true;
        // None lands here too and counts as not built, although runCommand accepts it without a
        // message.
        default:
            return false;
    }
}

namespace {

struct MenuBinding {
    int id;
    Command command;
};

// Menu ids that stand for a Command. Both menu functions search this table before their switch, so
// an id listed here never reaches the switch; keep the ids apart from those in the enum below.
constexpr MenuBinding MENU_COMMANDS[] = {
    {3, Command::SortBuffer},    {4, Command::Crunch},       {5, Command::CopyToClipboard},
    {7, Command::ServerChoice},  {34, Command::SelectAll},   {35, Command::SelectNone},
    {36, Command::Search},       {37, Command::SearchAgain}, {39, Command::FilterSender},
    {40, Command::Resend},       {42, Command::MarkAllOld},  {44, Command::SelectNew},
    {45, Command::Resubmission}, {46, Command::HoldRelease}, {70, Command::Help},
};

// Menu ids without a Command. Each one needs a case in browserMenuAvailable and another in
// runBrowserMenuCommand; with only one of the two, an entry would be offered but do nothing, or
// run although it is reported as unavailable.
enum : int {
    MENU_SIGNATURE = 27,
    MENU_NEW_BOARD = 52,
    MENU_SORT_LIST = 54,
    MENU_PROTOCOL_READ = 55,
    MENU_PROTOCOL_DELETE = 56,
    MENU_BEFORE_SORT_BATCH = 57,
    MENU_MANUAL = 68,
    MENU_HISTORY = 69,
    MENU_HOME_PAGE = 71,
};

// At level 2 the area's scroll bar has the focus: the cursor keys scroll it.
bool scrollKey(App& app, int key) {
    switch (key) {
        case KEY_UP:
            scrollView(app, ScrollCode::LineUp);
            return true;
        case KEY_DOWN:
            scrollView(app, ScrollCode::LineDown);
            return true;
        case KEY_PAGE_UP:
            scrollView(app, ScrollCode::PageUp);
            return true;
        case KEY_PAGE_DOWN:
            scrollView(app, ScrollCode::PageDown);
            return true;
        case KEY_HOME:
            scrollView(app, ScrollCode::Top);
            return true;
        case KEY_END:
            scrollView(app, ScrollCode::Bottom);
            return true;
        default:
            // False hands the key on to commandForKey, so keys that do not scroll keep their
            // commands while a message is shown.
            return false;
    }
}

}  // namespace

bool browserMenuAvailable(int menuId) {
    for (const MenuBinding& m : MENU_COMMANDS) {
        if (m.id == menuId) {
            // A table entry is only as available as its command, so the answer follows
            // commandBuilt without a second list to maintain.
            return commandBuilt(m.command);
        }
    }
    switch (menuId) {
        case MENU_SIGNATURE:
        case MENU_NEW_BOARD:
        case MENU_SORT_LIST:
        case MENU_PROTOCOL_READ:
        case MENU_PROTOCOL_DELETE:
        case MENU_BEFORE_SORT_BATCH:
        case MENU_MANUAL:
        case MENU_HISTORY:
        case MENU_HOME_PAGE:
            return true;
        default:
            return false;
    }
}

bool runBrowserMenuCommand(App& app, int menuId) {
    for (const MenuBinding& m : MENU_COMMANDS) {
        if (m.id == menuId) {
            runCommand(app, m.command);
            // True means that the id belongs to the browser, not that the work succeeded. A mapped
            // command that is not built yet still ends here, after its message.
            return true;
        }
    }
    switch (menuId) {
        case MENU_SIGNATURE:
            editSignature(app);
            return true;
        case MENU_NEW_BOARD:
            newBoardCommand(app);
            return true;
        case MENU_SORT_LIST:
            sortMessageList(app);
            return true;
        case MENU_PROTOCOL_READ:
            readProtocol(app);
            return true;
        case MENU_PROTOCOL_DELETE:
            deleteProtocol(app);
            return true;
        case MENU_BEFORE_SORT_BATCH:
            editBeforeSortBatch(app);
            return true;
        case MENU_MANUAL:
            showManual(app);
            return true;
        case MENU_HISTORY:
            showHistory(app);
            return true;
        case MENU_HOME_PAGE:
            openHomePage(app);
            return true;
        default:
            return false;
    }
}

// True means the event is used up, even where the current level makes it do nothing, such as a
// left click on a list. Only event kinds without a case are left to the caller.
bool dispatchBrowserEvent(App& app, const Event& event) {
    switch (event.kind) {
        case EventKind::LeftDown:
            if (app.viewLevel == ViewLevel::Message) {
                toggleLineMark(app, event.x, event.y);
            }
            return true;
        case EventKind::KeyDown:
            // Scrolling is tried first, and only at message level. On the other levels the same
            // cursor keys go straight to commandForKey.
            if (app.viewLevel == ViewLevel::Message && scrollKey(app, event.key)) {
                return true;
            }
            runCommand(app, commandForKey(event.key));
            return true;
        case EventKind::KeyUp:
            // The left arrow goes back when it is released, so this step happens once per release,
            // however many KeyDown events a held key sends before it.
            if (event.key == KEY_LEFT) {
                goBack(app);
            }
            return true;
        case EventKind::RightClick: {
            const bool boardList = app.viewLevel == ViewLevel::BoardList;
            // Text and commands are matched by position alone, so both have to be picked by the
            // same level test. Separators take a position as well: in the board list item 10 is
            // the second "-" and maps to None, and item 11 is the export.
            const std::span<const Command> commands =
                boardList ? std::span<const Command>(BOARD_POPUP_COMMANDS)
                          : std::span<const Command>(POPUP_COMMANDS);
            int item = app.ui.popupMenu(boardList ? BOARD_POPUP_ITEMS : POPUP_ITEMS, event.x + 40,
                                        event.y + 100);
            // Drops a negative result and anything past the end before it is used as an index.
            if (item >= 0 && item < static_cast<int>(commands.size())) {
                const Command c = commands[static_cast<std::size_t>(item)];
                // The compose commands get the first chance, because runCommand has no case for
                // Write or Reply and would only answer that they are not available.
                if (!runComposeCommand(app, c)) {
                    runCommand(app, c);
                }
            }
            return true;
        }
        case EventKind::Char:
            runCommand(app, commandForChar(event.ch, event.ctrl));
            return true;
        case EventKind::DoubleClick:
            // The id is checked because a double click can come from another control; it is then
            // used up without effect.
            if (event.id == CTRL_LIST) {
                enterSelection(app);
            }
            return true;
        case EventKind::Button:
            runCommand(app, commandForButton(event.id));
            return true;
        case EventKind::Scroll:
            if (event.id == CTRL_SCROLLBAR && app.viewLevel == ViewLevel::Message) {
                // For a thumb movement event.x carries the scroll position and not a mouse
                // coordinate.
                scrollView(app, ScrollCode::Thumb, event.x);
            }
            return true;
        default:
            return false;
    }
}

// The common end of the key, character, button, pop-up and mapped menu paths. It does not check
// the level itself: a function it calls has to cope with being started from any level, as
// archiveCommand and resendCommand do with a message to the user.
void runCommand(App& app, Command command) {
    switch (command) {
        case Command::SelectAll:
            selectAllRows(app, true);
            break;
        case Command::SelectNone:
            selectAllRows(app, false);
            break;
        case Command::SelectNew:
            markNewMessages(app);
            break;
        case Command::CopyToClipboard:
            copyToClipboard(app);
            break;
        case Command::FilterSender:
            filterSenderCommand(app);
            break;
        case Command::MarkAllOld:
            markAllOld(app);
            break;
        case Command::MarkAllOldThenNext:
            // Marking comes first, so that the step to the next board with news starts from the
            // updated marks.
            markAllOld(app);
            nextBoardWithNews(app);
            break;
        case Command::Search:
            openSearch(app);
            break;
        case Command::SearchAgain:
            searchAgain(app);
            break;
        case Command::Back:
            goBack(app);
            break;
        case Command::Enter:
            enterSelection(app);
            break;
        case Command::Resubmission:
            resubmission(app);
            break;
        case Command::NextNew:
            nextNewMessage(app);
            break;
        case Command::Next:
            nextOrBoard(app);
            break;
        case Command::HoldRelease:
            holdRelease(app);
            break;
        case Command::ToggleView:
            toggleBoardView(app);
            break;
        case Command::StopReading:
            stopReading(app);
            break;
        case Command::Delete:
            deleteCommand(app);
            break;
        case Command::Quit:
            // Only raises a flag. The call returns normally, and nothing is torn down while the
            // event is still being handled.
            app.quitRequested = true;
            break;
        case Command::Read:
            readCommand(app);
            break;
        case Command::FollowReference:
            followReference(app);
            break;
        case Command::SortBuffer:
            chooseAndSortBuffer(app);
            break;
        case Command::Crunch:
            crunchAllBoards(app);
            break;
        case Command::ExportBoards:
            exportBoardsCommand(app);
            break;
        case Command::ServerChoice:
            chooseServerBox(app);
            break;
        case Command::Help:
            showManual(app);
            break;
        case Command::Print:
            printMessage(app);
            break;
        case Command::Archive:
            archiveCommand(app);
            break;
        case Command::Extract:
            extractCommand(app);
            break;
        case Command::ShowBinary:
            showFileCommand(app);
            break;
        case Command::BoardEdit:
            boardEditCommand(app);
            break;
        case Command::Resend:
            resendCommand(app);
            break;
        // Needs its own case: the pop-up separators map to None, and the default branch would
        // answer them with a message.
        case Command::None:
            break;
        default:
            // Keys and buttons of commands still to be built say so instead of nothing.
            showMessage(app.ui, NOT_YET_AVAILABLE);
            break;
    }
}

}  // namespace lv
