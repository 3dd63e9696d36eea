// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The commands behind keys, buttons, the pop-up menu and the menu, and the maps from
// each of them to a command.

#include <array>
#include <string_view>

#include "app/app.h"

namespace lv {

enum class Command {
    None,
    SelectAll,
    SelectNew,
    SelectNone,
    CopyToClipboard,
    Decode,
    FilterSender,
    Resend,
    ReEdit,
    MarkAllOld,
    MarkAllOldThenNext,
    Search,
    SearchAgain,
    Forward,
    Back,
    Enter,
    Resubmission,
    NextNew,
    Next,
    HoldRelease,
    ToggleView,
    StopReading,
    Delete,
    Print,
    Quit,
    Extract,
    Read,
    RememberAddress,
    ShowBinary,
    PrivateReply,
    BoardEdit,
    Write,
    Reply,
    FollowReference,
    Archive,
    NetCall,
    SortBuffer,
    Crunch,
    ReferenceDate,
    ServerChoice,
    Help,
    RequestKey,
    Decrypt,
    ExportBoards,
};

struct KeyBinding {
    int ch;     // upper-cased character, or Enter (13) and Escape (27)
    bool ctrl;  // CTRL held
    Command command;
};

inline constexpr int KEY_BINDING_COUNT = 37;
extern const std::array<KeyBinding, KEY_BINDING_COUNT> KEY_MAP;

struct ButtonBinding {
    int id;
    Command command;
};
inline constexpr int BUTTON_BINDING_COUNT = 24;
extern const std::array<ButtonBinding, BUTTON_BINDING_COUNT> BUTTON_MAP;

// The pop-up menu of a right click; "-" is a separator and runs nothing.
inline constexpr std::string_view POPUP_ITEMS =
    "+|Lesen|Löschen|Weiter|Auslagern|Senden|Antworten|Archivieren|-|Zurück";
inline constexpr std::array<Command, 10> POPUP_COMMANDS{
    Command::NextNew, Command::Read,  Command::Delete,  Command::Next, Command::Extract,
    Command::Write,   Command::Reply, Command::Archive, Command::None, Command::Back};

// The pop-up menu of the board list: the same, and the export of the selected boards.
inline constexpr std::string_view BOARD_POPUP_ITEMS =
    "+|Lesen|Löschen|Weiter|Auslagern|Senden|Antworten|Archivieren|-|Zurück|-|Brett "
    "exportieren…";
inline constexpr std::array<Command, 12> BOARD_POPUP_COMMANDS{
    Command::NextNew, Command::Read,  Command::Delete, Command::Next,
    Command::Extract, Command::Write, Command::Reply,  Command::Archive,
    Command::None,    Command::Back,  Command::None,   Command::ExportBoards};

// The command of a typed character (upper-cased first) or a function key.
Command commandForChar(int ch, bool ctrl);
Command commandForKey(int key);
Command commandForButton(int id);

// Whether a command is built; the others answer NOT_YET_AVAILABLE.
bool commandBuilt(Command command);
inline constexpr std::string_view NOT_YET_AVAILABLE = "noch nicht verfügbar";

void runCommand(App& app, Command command);

// Menu entries of the browser, its commands and the small commands of the frame: true
// when `menuId` is one of them (and it ran).
bool runBrowserMenuCommand(App& app, int menuId);
// Whether such a menu entry is built; false for every other id.
bool browserMenuAvailable(int menuId);

// A main-window event handled by the browser's commands (steps 1 to 6 of the dispatch
// and the buttons); false for the events the frame handles itself.
bool dispatchBrowserEvent(App& app, const Event& event);

}  // namespace lv
