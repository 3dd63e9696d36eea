// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The state of one running program, gathered in one place. Operations receive it by
// reference; a test makes a fresh App on a temporary data directory.

#include <string>

#include "app/instance_lock.h"
#include "compose/compose_state.h"
#include "netcall/call_state.h"
#include "netcall/modem.h"
#include "platform/clock.h"
#include "platform/ui.h"
#include "settings/settings.h"
#include "store/boards.h"
#include "store/messages.h"
#include "view/browser_state.h"

namespace lv {

enum class ViewLevel { BoardList = 0, MessageList = 1, Message = 2 };

// File and directory names of the active server box (all below the data directory).
struct BoxFiles {
    std::string pointData;       // lori<n>.dat
    std::string boardList;       // lorb<n>.dat
    std::string messageDir;      // msgs<n>/
    std::string resumeDir;       // resume<n>/
    std::string outgoingBuffer;  // lora<n>.puf
    std::string mapsList;        // maps<n>.lst
};

struct App {
    // The board table starts with the three special boards, so that nothing can file into
    // a table whose list was not loaded yet and take their places.
    App(Ui& ui, Clock& clock) : ui(ui), clock(clock) { makeSpecialBoards(boards); }

    Ui& ui;
    Clock& clock;
    // Unattended: a box name on the command line, or lorivane-cli. No box may block.
    bool batch = false;

    std::string dataPath;     // ends with '/'
    std::string templateDir;  // dataPath + "dat/"
    std::string commandLine;  // the box to call, upper-cased; empty = interactive
    std::string versionText = LORIVANE_VERSION_TEXT;
    int defaultHoldDays = 14;

    SettingsFiles settings;
    BoxFiles box;

    // The store of the active box.
    BoardTable boards;
    MessageList messageList;

    // Browser position.
    ViewLevel viewLevel = ViewLevel::BoardList;
    int currentBoard = 0;
    int currentMessage = 0;
    std::string locationTitle = "Hauptmenü";
    // Board path, list rows, the shown message, the reading walk, the search.
    BrowserState browser;

    // Frame state.
    bool starting = true;
    bool quitRequested = false;
    // LongOperation guards held now (app/long_operation.h).
    int longOperations = 0;
    bool passwordOk = true;
    std::string tooltipText;  // the text of the shown tooltip, empty = hidden
    std::string shownFile;    // the file the last "Darstellen" handed to a viewer
    InstanceLock lock;

    // The message being prepared (compose dialog, replies, postings, writer).
    ComposeState compose;

    // The net call: the state its steps share, and the modem it dials with.
    CallState call;
    Modem modem;
};

}  // namespace lv
