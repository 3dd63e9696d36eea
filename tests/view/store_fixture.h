// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// An App on a fresh data directory with the scripted Ui, a main window of 640 x 480 and
// helpers that file messages into boards.

#include <string>
#include <vector>

#include "app/app.h"
#include "app/box.h"
#include "app/main_window.h"
#include "platform/scripted/scripted_ui.h"
#include "support/temp_dir.h"

namespace lv::test {

inline constexpr PackedTimestamp REFERENCE = packTimestamp(2026, 12, 1, 0, 0, 0);
inline constexpr PackedTimestamp BEFORE = packTimestamp(2026, 11, 20, 10, 0, 0);
inline constexpr PackedTimestamp AFTER = packTimestamp(2026, 12, 10, 9, 30, 0);

struct MessageFields {
    std::string id;
    std::string reference;
    std::string subject = "Betreff";
    std::string sender = "hans@box.zer (Hans Meier)";
    PackedTimestamp arrival = AFTER;
    MessageFlags flags = 0;
    std::string body = "Hallo\r\n";
};

// One message of a ZConnect buffer, as a box sends it.
struct BufferMessage {
    std::string board;
    std::string id;
};

// The bytes of a plain ZConnect buffer holding these messages.
inline std::string zconnectBuffer(const std::vector<BufferMessage>& messages) {
    std::string bytes;
    for (const BufferMessage& m : messages) {
        const std::string body = "Text von " + m.id + "\r\n";
        bytes +=
            "EMP: " + m.board + "\r\nABS: sysop@box.zer\r\nBET: Neu\r\nMID: " + m.id +
            "\r\nEDA: 20261222120000S+1\r\nROT: box.zer\r\nLEN: " + std::to_string(body.size()) +
            "\r\n\r\n" + body;
    }
    return bytes;
}

// A store on the given clock; most tests take the virtual one (StoreFixture).
template <class ClockType>
struct StoreFixtureOn {
    TempDir tmp;
    ScriptedUi ui;
    ClockType clock;
    App app{ui, clock};

    StoreFixtureOn() {
        app.dataPath = tmp.path();
        app.templateDir = tmp.path() + "dat/";
        WindowGeometry g;
        g.width = 640;
        g.height = 480;
        g.captionHeight = 40;
        ui.openMainWindow(g);
        activateBox(app, 0);
        makeSpecialBoards(app.boards);
        app.settings.point.referenceDate = REFERENCE;
        app.starting = false;
        layoutMainWindow(app);
    }

    int addBoard(const std::string& name, int holdDays = 0) {
        auto i = createBoard(app.boards, name, holdDays, REFERENCE);
        return i ? *i : -1;
    }

    void addMessage(int board, const MessageFields& m) {
        IndexRecord r;
        r.arrival = m.arrival;
        r.flags = m.flags;
        r.recipients = {app.boards.boards[static_cast<std::size_t>(board)].name};
        r.sender = m.sender;
        r.messageId = m.id;
        r.reference = m.reference;
        r.subject = m.subject;
        r.date = "20261210093000W+1";
        r.route = "box.zer";
        appendMessage(app.box.messageDir, app.boards.boards[static_cast<std::size_t>(board)], r,
                      m.body);
    }

    // Index records of a board as its file holds them now.
    int recordsOnDisk(int board) {
        MessageList l;
        loadMessageList(ui, l, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(board)]);
        return recordCount(l);
    }

    // Message ids in a board's index file as it is now, in file order.
    std::vector<std::string> idsOnDisk(const std::string& messageDir, const Board& board) {
        MessageList l;
        loadMessageList(ui, l, messageDir, board);
        std::vector<std::string> ids;
        for (int n = 1; n <= recordCount(l); ++n) {
            ids.push_back(recordField(l, n, SLOT_MESSAGE_ID));
        }
        return ids;
    }

    bool sawBox(const std::string& text) const {
        for (const auto& b : ui.boxes()) {
            if (b.text == text) {
                return true;
            }
        }
        return false;
    }
};

using StoreFixture = StoreFixtureOn<VirtualClock>;

}  // namespace lv::test
