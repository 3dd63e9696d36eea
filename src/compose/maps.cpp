// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/maps.h"

#include <array>

#include "compose/compose_dialog.h"
#include "compose/replies.h"
#include "compose/support_files.h"
#include "compose/writer.h"
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "store/board_edit.h"
#include "store/timestamp.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// Board orders, cancellations and simple requests are sent as generated messages to the service
// address built from the point settings, with the command in the subject. A simple request needs
// only a table lookup. Ordering and cancelling take two steps that share the result file:
// chooseListedBoards() writes the chosen names to it, then sendResultList() sends it as the body
// and deletes it. The file outlives a failed send. Boards being ordered can also be created
// locally between the two steps, and are saved after the message is stored.
struct SimpleCommand {
    std::string PointData::*subject;
    std::string_view notice;
};

// Indexed by the value of MapsCommand, so the entries must stand in the order of that enum.
constexpr std::array<SimpleCommand, 5> SIMPLE_COMMANDS{{
    {&PointData::mapsListSubject, "Brettlistenanforderung wurde verschickt"},
    {&PointData::mapsHelpSubject, "Hilfe wurde angefordert"},
    {&PointData::mapsClearPmSubject, "Löschen der lokalen PM wurde veranlaßt"},
    {&PointData::mapsHoldOnSubject, "Einfrieren der Bretter wurde veranlaßt."},
    {&PointData::mapsHoldOffSubject, "Freigabe der eingefrorenen Bretter wurde veranlaßt"},
}};
// Catches a missing or extra entry as long as HoldOff stays the last command; two swapped entries
// would still compile.
static_assert(SIMPLE_COMMANDS.size() == static_cast<std::size_t>(MapsCommand::HoldOff) + 1);

std::string resultPath(const App& app) {
    return app.dataPath + MAPS_RESULT_FILE;
}

// Strips blanks only, tabs stay. "  /A B " has its first character at 2 and its last at 5, giving
// the 4 characters "/A B"; a line of blanks gives an empty string.
std::string trimmedBlanks(std::string_view s) {
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = s.find_last_not_of(' ');
    return std::string(s.substr(first, last - first + 1));
}

}  // namespace

const char* const MAPS_NO_LIST_HINT =
    "Bitte fordern Sie erst eine Brettliste an!\r\nWenn Sie das bereits getan haben,\r\n"
    "liegt Einstellungsfehler vor\r\n\r\nUnter Einstellungen/Maps/Antwort darauf\r\n"
    "muß der richtige Antwortbetreff angegeben sein!";

std::string mapsServiceAddress(const App& app) {
    const PointData& p = app.settings.point;
    return p.mapsUserName + "@" + p.boxName + p.domain;
}

bool sendMapsCommand(App& app, MapsCommand command) {
    const SimpleCommand& c = SIMPLE_COMMANDS[static_cast<std::size_t>(command)];
    // The subject is read through the member pointer at this moment, so changed settings apply at
    // once. The body is just a blank line.
    if (!storeGeneratedMessage(app, mapsServiceAddress(app), "", app.settings.point.*(c.subject),
                               "\r\n", false)) {
        showMessage(app.ui, COMPOSE_ERROR_TEXT);
        return false;
    }
    showMessage(app.ui, c.notice);
    return true;
}

// A line beginning with '/' is kept whole; any other is trimmed and cut to start at its first
// slash, so "12 /A/B " becomes "/A/B". Lines without a slash are dropped.
std::vector<std::string> listedBoardLines(std::string_view mapsList) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    std::string line;
    while (readLine(mapsList, pos, line)) {
        if (line.rfind('/', 0) != 0) {
            line = trimmedBlanks(line);
            const std::size_t slash = line.find('/');
            line = slash == std::string::npos ? std::string() : line.substr(slash);
        }
        if (!line.empty())
            out.push_back(line);
    }
    return out;
}

// Cuts at the first tab, then at the first blank: "/A/B  Info" gives "/A/B". A line with neither
// is returned whole.
std::string listedBoardName(std::string_view line) {
    line = line.substr(0, line.find('\t'));
    return std::string(line.substr(0, line.find(' ')));
}

bool writeResultList(App& app, const std::vector<std::string>& names) {
    std::string bytes;
    for (const std::string& n : names) bytes.append(blankControlBytes(n)).append("\r\n");
    // The old list goes first, so that a failed write does not leave an earlier order to be sent
    // as this one.
    deleteFileLong(resultPath(app));
    return writeWorkFile(resultPath(app), bytes);
}

bool chooseListedBoards(App& app, const std::string& title, ListedBoardsMode mode,
                        bool& createBoards) {
    // Set before any return, so callers can rely on it even when nothing was chosen.
    createBoards = false;
    std::vector<std::string> lines;  // as the box or the board table holds them
    if (mode == ListedBoardsMode::Order) {
        std::string list;
        readWorkFile(app.box.mapsList, list);
        lines = listedBoardLines(list);
    } else {
        // Boards below FIRST_USER_BOARD are not offered for cancelling.
        for (int i = FIRST_USER_BOARD; i <= app.boards.boardLast(); ++i)
            lines.push_back(app.boards.boards[static_cast<std::size_t>(i)].name);
    }
    // Parallel to `lines`: the converted text is only shown, and the chosen index leads back to
    // the unconverted line, from which the name is taken.
    std::vector<std::string> rows;
    rows.reserve(lines.size());
    for (const std::string& l : lines)
        rows.push_back(mode == ListedBoardsMode::Order ? oemToUtf8(l) : boardNameText(l));
    const std::vector<int> chosen =
        chooseRows(app, title + " (Mehrfachanwahl mit STRG oder SHIFT)", rows, true);
    if (chosen.empty())
        return false;
    if (mode == ListedBoardsMode::Order)
        createBoards =
            app.ui.askYesNo("Sollen die Bretter direkt angelegt werden?", "Meldung", Icon::None);
    std::vector<std::string> names;
    for (int r : chosen) {
        const std::string& line = lines[static_cast<std::size_t>(r)];
        names.push_back(mode == ListedBoardsMode::Order ? listedBoardName(line) : line);
    }
    if (!writeResultList(app, names))
        return false;
    // Creates the boards in the table only once the list is written; sendResultList() saves the
    // table.
    if (createBoards)
        createOrderedBoards(app, names);
    return true;
}

void createOrderedBoards(App& app, const std::vector<std::string>& names) {
    const PackedTimestamp today = timestampNow();
    for (const std::string& name : names) {
        // A board that cannot be created is logged and the rest are still tried.
        if (!createBoardIfMissing(app.boards, name, app.defaultHoldDays, today))
            logProtocol(app.dataPath, "Brett " + blankControlBytes(name) + " nicht angelegt");
    }
}

// Returns false without a message if there is no readable result list; otherwise its content is
// sent unchanged.
bool sendResultList(App& app, bool cancel, bool saveBoards) {
    std::string body;
    if (!fileExistsLong(resultPath(app)) || !readWorkFile(resultPath(app), body))
        return false;
    const PointData& p = app.settings.point;
    if (!storeGeneratedMessage(app, mapsServiceAddress(app), "",
                               cancel ? p.mapsDelSubject : p.mapsAddSubject, body, false)) {
        // The list stays, so the order can be sent later.
        showMessage(app.ui, COMPOSE_ERROR_TEXT);
        return false;
    }
    deleteFileLong(resultPath(app));
    // The order is already stored at this point, so a failed save is logged and the result stays
    // true.
    if (saveBoards && !saveBoardListKeeping(app.box.boardList, app.boards, app.currentBoard))
        logProtocol(app.dataPath,
                    "Brettliste konnte nicht gespeichert werden: " + app.box.boardList);
    showMessage(app.ui, cancel ? "Brettabbestellungen wurden verschickt"
                               : "Brettbestellungen wurden verschickt");
    return true;
}

void orderBoards(App& app) {
    if (!fileExistsLong(app.box.mapsList)) {
        showMessage(app.ui, MAPS_NO_LIST_HINT);
        return;
    }
    bool create = false;
    // The user's answer about creating boards is passed on, so the board list is saved only if
    // boards were to be created.
    if (chooseListedBoards(app, "Bretter bestellen", ListedBoardsMode::Order, create))
        sendResultList(app, false, create);
}

void cancelBoards(App& app) {
    // Needed only for the call; it stays false when cancelling, because the question is asked for
    // orders alone.
    bool create = false;
    if (chooseListedBoards(app, "Bretter abbestellen", ListedBoardsMode::Cancel, create))
        sendResultList(app, true, false);
}

void mapsOtherMessage(App& app) {
    // Lets checksPass() accept a message whose text was never edited.
    app.compose.mapsMessageMode = true;
    newMessage(app);
}

}  // namespace lv
