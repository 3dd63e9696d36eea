// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/board_commands.h"

#include <optional>
#include <set>

#include "app/commands_archive.h"
#include "app/commands_extract.h"
#include "app/long_operation.h"
#include "cli/board_lookup.h"
#include "cli/cli_app.h"
#include "cli/cli_voice.h"
#include "compose/support_files.h"
#include "compose/unsubscribe.h"
#include "platform/terminal_text.h"
#include "store/archive.h"
#include "store/board_edit.h"
#include "store/crunch.h"
#include "system/services.h"
#include "view/board_rows.h"

namespace lv {

namespace {

// Carries out the commands that change boards and messages from the command line. cliBoardCommand
// finds the command in a table and runs its function with the App, these two streams and the
// remaining words: results go to `out`, complaints to `err`. The functions check their words
// before they change anything, then work on the shared board table and message list. Message
// numbers count in the list openCliBoard has loaded, so that call comes first. Saving sorts the
// board table, so an index or reference into it must not be used afterwards.
struct Io {
    std::FILE* out;
    std::FILE* err;
};

// The command is named in every complaint (cli_voice.h).
int refuse(const Io& io, std::string_view, const std::string& text) {
    return cliComplain(io.err, text, CLI_USAGE);
}

void print(const Io& io, const std::string& line) {
    printTerminalText(io.out, line + "\n");
}

// The optional "--hold DAYS", "--comment TEXT" and "--name NAME" of newboard and
// editboard; `allowed` says which of them the command takes.
struct BoardOptions {
    // An option that was not given has no value. This keeps a hold time of 0 apart from no
    // "--hold" at all.
    std::optional<int> hold;
    std::optional<std::string> comment;
    std::optional<std::string> name;
};

// Reads pairs of key and value starting at `first`; a key given twice takes its last value. On
// false the complaint is already out and `options` may be half filled, so callers drop it.
bool parseBoardOptions(const Io& io, std::string_view command, const std::vector<std::string>& args,
                       std::size_t first, bool nameAllowed, BoardOptions& options) {
    for (std::size_t i = first; i < args.size(); i += 2) {
        const std::string& key = args[i];
        // A key at the end has no partner: in "X --hold" the key is at index 1 of 2 words and is
        // refused.
        if (i + 1 >= args.size()) {
            refuse(io, command, key + " braucht einen Wert");
            return false;
        }
        const std::string& value = args[i + 1];
        if (key == "--hold") {
            int days = 0;
            // Zero is allowed. The upper limit matters to editboard as well, which narrows the
            // number to 16 bits.
            if (!parseCliNumber(value, days) || days < 0 || days > MAX_HOLD_DAYS) {
                refuse(io, command, std::string(HOLD_DAYS_REFUSAL));
                return false;
            }
            options.hold = days;
        } else if (key == "--comment") {
            options.comment = blankControlBytes(value);
        } else if (key == "--name" && nameAllowed) {
            // Where the command does not allow a name, "--name" falls through to the unknown
            // options.
            options.name = boardNameFromText(value);
        } else {
            refuse(io, command, "unbekannte Angabe " + key);
            return false;
        }
    }
    return true;
}

// Names its own failure, so callers just return CLI_FAILED.
bool saveBoards(App& app, const Io& io) {
    if (saveBoardList(app.box.boardList, app.boards)) {
        return true;
    }
    cliComplain(io.err, "Brettliste konnte nicht gespeichert werden", CLI_FAILED);
    return false;
}

// BOARD made current with its list loaded; -1 (and the refusal named) when missing.
int openCliBoard(App& app, const Io& io, std::string_view text) {
    const int board = findCliBoard(io.err, app.boards, text);
    if (board >= 0) {
        // The current board and the loaded list are set together, because the operations that
        // follow take both from `app`.
        app.currentBoard = board;
        loadMessageList(app.ui, app.messageList, app.box.messageDir,
                        app.boards.boards[static_cast<std::size_t>(board)]);
    }
    return board;
}

// N of the loaded list, or 0 (and the refusal named).
int messageNumber(App& app, const Io& io, std::string_view command, const std::string& text) {
    // Messages count from 1, which leaves 0 free for a refusal. A list of three accepts 1 to 3,
    // and an empty board refuses every number.
    int n = 0;
    if (!parseCliNumber(text, n) || n < 1 || n > recordCount(app.messageList)) {
        refuse(io, command, "keine Nachricht " + text);
        return 0;
    }
    return n;
}

int archive(App& app, const Io& io, const std::vector<std::string>& args) {
    if (args.size() < 2 || args.size() > 3) {
        return refuse(io, "archive", "BRETT N [ARCHIVBRETT] erwartet");
    }
    const int board = openCliBoard(app, io, args[0]);
    if (board < 0) {
        return CLI_USAGE;
    }
    // Only the main archive is barred as a source; other archive boards may be archived from.
    if (board == BOARD_ARCHIVE) {
        return refuse(io, "archive", "Aus dem Hauptarchiv wird nicht archiviert");
    }
    const int n = messageNumber(app, io, "archive", args[1]);
    if (n == 0) {
        return CLI_USAGE;
    }
    // Without a third word the message goes to the main archive.
    int target = BOARD_ARCHIVE;
    if (args.size() == 3) {
        target = findCliBoard(io.err, app.boards, args[2]);
        if (target < 0) {
            return CLI_USAGE;
        }
        // The main archive is accepted by its index; any other target has to be an archive board.
        if (target != BOARD_ARCHIVE && !isArchiveBoard(app.boards, target)) {
            return refuse(io, "archive", args[2] + " ist kein Archivbrett");
        }
    }
    // copyCurrentMessage is given only the target, so the message has to be made current first.
    app.currentMessage = n;
    // Saving sorts the table; the name is taken first.
    const std::string targetName =
        boardNameText(app.boards.boards[static_cast<std::size_t>(target)].name);
    // If the copy fails, the board list is not saved.
    if (!copyCurrentMessage(app, target) || !saveBoards(app, io)) {
        return CLI_FAILED;
    }
    print(io, "Nachricht wurde archiviert: " + targetName);
    return CLI_OK;
}

int extract(App& app, const Io& io, const std::vector<std::string>& args) {
    if (args.size() != 3) {
        return refuse(io, "extract", "BRETT N DATEI erwartet");
    }
    // The text for standard output is written into the data directory first, as any
    // extraction is, and removed once copied out.
    const bool toOutput = args[2] == STANDARD_STREAM;
    const std::string file = toOutput ? app.dataPath + "auslagerung.tmp" : args[2];
    // Splits at the last slash: "out/a.txt" becomes the directory "out/" and the name "a.txt", and
    // a plain "a.txt" has an empty directory. "out/" leaves no name and is refused below.
    const std::size_t slash = file.rfind('/');
    const std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") {
        return refuse(io, "extract", file + " ist kein Dateiname");
    }
    if (openCliBoard(app, io, args[0]) < 0) {
        return CLI_USAGE;
    }
    const int n = messageNumber(app, io, "extract", args[1]);
    if (n == 0) {
        return CLI_USAGE;
    }
    ExtractionRequest request;
    request.message = n;
    request.binary = (recordFlags(app.messageList, n) & FLAG_BINARY) != 0;
    request.mode = ExtractMode::GivenName;
    request.directory = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
    request.name = name;
    // The result is the path written, or empty on failure. The steps below use this path and not
    // `file`.
    const std::string written = extractMessage(app, request);
    if (written.empty()) {
        return CLI_FAILED;
    }
    if (!toOutput) {
        print(io, written);
        return CLI_OK;
    }
    std::string bytes;
    // The file is deleted before the read is judged, so it does not stay behind when reading
    // fails.
    const bool read = readWorkFile(written, bytes);
    deleteFileLong(written);
    if (!read) {
        return cliComplain(io.err, written + " kann nicht gelesen werden", CLI_FAILED);
    }
    // The bytes go out as they are, without a line end. print() would pass them through the
    // terminal text output, which is meant for messages.
    std::fwrite(bytes.data(), 1, bytes.size(), io.out);
    return CLI_OK;
}

int newBoard(App& app, const Io& io, const std::vector<std::string>& args) {
    if (args.empty()) {
        return refuse(io, "newboard", "NAME erwartet");
    }
    BoardOptions options;
    if (!parseBoardOptions(io, "newboard", args, 1, false, options)) {
        return CLI_USAGE;
    }
    const std::string name = boardNameFromText(args[0]);
    // -1 stands for a board that is not in the table yet; editboard passes the index of its board
    // here.
    const std::string refusal = boardNameRefusal(app.boards, -1, name);
    if (!refusal.empty()) {
        return refuse(io, "newboard", boardNameText(refusal));
    }
    // Without "--hold" the board gets the default hold time. No index comes back when the table
    // has no room.
    const std::optional<int> index =
        createBoard(app.boards, name, options.hold.value_or(app.defaultHoldDays), timestampNow());
    if (!index) {
        return refuse(io, "newboard", std::string(BOARD_TABLE_FULL));
    }
    // createBoard takes no comment, so it is added here, while the index still holds: saving sorts
    // the table.
    if (options.comment) {
        app.boards.boards[static_cast<std::size_t>(*index)].comment = *options.comment;
    }
    if (!saveBoards(app, io)) {
        return CLI_FAILED;
    }
    print(io, boardNameText(name));
    return CLI_OK;
}

int editBoardCommand(App& app, const Io& io, const std::vector<std::string>& args) {
    if (args.empty()) {
        return refuse(io, "editboard", "BRETT erwartet");
    }
    const int index = findCliBoard(io.err, app.boards, args[0]);
    if (index < 0) {
        return CLI_USAGE;
    }
    BoardOptions options;
    if (!parseBoardOptions(io, "editboard", args, 1, true, options)) {
        return CLI_USAGE;
    }
    // A reference into the table, good until saveBoards sorts it. The options were all read
    // before, so a bad one leaves the board as it was.
    Board& board = app.boards.boards[static_cast<std::size_t>(index)];
    if (options.name) {
        // Boards below FIRST_USER_BOARD keep their names but still take a comment and a hold time.
        if (index < FIRST_USER_BOARD) {
            return refuse(io, "editboard", "Der Name dieses Bretts ist fest");
        }
        // The name is judged before any field is written, so a refused name also leaves the
        // comment and hold time alone.
        const std::string refusal = boardNameRefusal(app.boards, index, *options.name);
        if (!refusal.empty()) {
            return refuse(io, "editboard", boardNameText(refusal));
        }
        board.name = *options.name;
        // The name has changed, so a lookup built from the old names must not be used again.
        invalidateBoardLookup(app.boards);
    }
    if (options.comment) {
        board.comment = *options.comment;
    }
    if (options.hold) {
        // Fits, because parseBoardOptions has limited the range.
        board.holdDays = static_cast<std::int16_t>(*options.hold);
    }
    board.countsStale = true;
    // Saving sorts the table; the name is taken first.
    const std::string shownName = boardNameText(board.name);
    if (!saveBoards(app, io)) {
        return CLI_FAILED;
    }
    print(io, shownName);
    return CLI_OK;
}

int deleteMessages(App& app, const Io& io, const std::vector<std::string>& args) {
    if (args.size() < 2) {
        return refuse(io, "delete", "BRETT N... erwartet");
    }
    const int index = openCliBoard(app, io, args[0]);
    if (index < 0) {
        return CLI_USAGE;
    }
    MessageList& list = app.messageList;
    // A set, so a message given twice is deleted and counted once.
    std::set<int> marked;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const int n = messageNumber(app, io, "delete", args[i]);
        // One bad number ends the command before anything is deleted: with ten messages, "2 99"
        // leaves message 2 in place.
        if (n == 0) {
            return CLI_USAGE;
        }
        // As "Löschen" does, held messages stay.
        if ((recordFlags(list, n) & FLAG_HELD) == 0) {
            marked.insert(n);
        }
    }
    Board& board = app.boards.boards[static_cast<std::size_t>(index)];
    // When all the messages named are held, nothing is compacted, and the command reports 0
    // deleted and succeeds.
    if (!marked.empty()) {
        list.deleteMark = marked;
        // Lasts to the end of this block, so it covers the compaction and the reload but not the
        // save.
        LongOperation busy(app);
        if (compactCurrentBoard(app.ui, list, board) == CompactionResult::Failed) {
            return CLI_FAILED;
        }
        // The old list no longer matches the store after compaction, and the count and last
        // arrival below are read from the new one.
        loadMessageList(app.ui, list, app.box.messageDir, board);
        const int count = recordCount(list);
        // Taken from the last remaining message; an emptied board gets 0.
        board.lastArrival = count > 0 ? recordArrival(list, count) : 0;
    }
    if (!saveBoards(app, io)) {
        return CLI_FAILED;
    }
    print(io, std::to_string(marked.size()) +
                  (marked.size() == 1 ? " Nachricht gelöscht" : " Nachrichten gelöscht"));
    return CLI_OK;
}

int crunch(App& app, const Io& io, const std::vector<std::string>& args) {
    if (args.size() > 1) {
        return refuse(io, "crunch", "höchstens ein BRETT erwartet");
    }
    int first = 0;
    // The last index itself, not one past it, hence the `<=` in the loop.
    int last = app.boards.boardLast();
    if (args.size() == 1) {
        // With a board named, both ends are the same and the loop runs once. A missing board gives
        // a negative index.
        first = last = findCliBoard(io.err, app.boards, args[0]);
        if (first < 0) {
            return CLI_USAGE;
        }
    }
    int removed = 0;
    {
        LongOperation busy(app);
        // Taken once, so all boards are measured against the same moment.
        const PackedTimestamp now = timestampNow();
        for (int i = first; i <= last; ++i) {
            removed += crunchBoard(app.ui, app.messageList, app.box.messageDir,
                                   app.boards.boards[static_cast<std::size_t>(i)], now);
        }
        // crunchBoard was given the shared list, so it is released here before the boards are
        // saved.
        releaseMessageList(app.messageList);
    }
    if (!saveBoards(app, io)) {
        return CLI_FAILED;
    }
    print(io, "Insgesamt wurden <" + std::to_string(removed) + "> Nachrichten gelöscht");
    return CLI_OK;
}

int deleteBoardCommand(App& app, const Io& io, const std::vector<std::string>& args) {
    // A second word is accepted only if it is exactly "--unsubscribe"; otherwise the command is
    // refused before a board is looked up.
    const bool unsubscribe = args.size() == 2 && args[1] == "--unsubscribe";
    if (args.empty() || (args.size() == 2 && !unsubscribe) || args.size() > 2) {
        return refuse(io, "deleteboard", "BRETT [--unsubscribe] erwartet");
    }
    const int index = findCliBoard(io.err, app.boards, args[0]);
    if (index < 0) {
        return CLI_USAGE;
    }
    if (index < FIRST_USER_BOARD) {
        return refuse(io, "deleteboard", "Die festen Bretter bleiben");
    }
    // deleteListedBoards works on rows of the board list, so the one board is wrapped in a row
    // with its index.
    BoardListRow row;
    row.boardIndex = index;
    // No loaded list may remain for a board that is about to go.
    releaseMessageList(app.messageList);
    // There is no saveBoards here; the path of the board list is handed over with the other paths.
    const BoardDeletionResult result = deleteListedBoards(
        app.boards, {row}, unsubscribe, {app.dataPath, app.box.messageDir, app.box.boardList});
    if (unsubscribe) {
        // Works from the result of the deletion, so it can only follow it.
        sendUnsubscribeList(app, result);
    }
    print(io, std::to_string(result.deleted) +
                  (result.deleted == 1 ? " Brett gelöscht" : " Bretter gelöscht"));
    return CLI_OK;
}

struct BoardCommand {
    std::string_view name;
    int (*run)(App&, const Io&, const std::vector<std::string>&);
};

// Both isBoardCommand and cliBoardCommand search this table, so a new command needs just its
// function and an entry here.
constexpr BoardCommand BOARD_COMMANDS[] = {
    {"archive", archive},
    {"extract", extract},
    {"newboard", newBoard},
    {"editboard", editBoardCommand},
    {"delete", deleteMessages},
    {"crunch", crunch},
    {"deleteboard", deleteBoardCommand},
};

}  // namespace

bool isBoardCommand(std::string_view command) {
    for (const BoardCommand& c : BOARD_COMMANDS) {
        if (c.name == command) {
            return true;
        }
    }
    return false;
}

int cliBoardCommand(App& app, std::string_view command, const std::vector<std::string>& args,
                    std::FILE* out, std::FILE* err) {
    for (const BoardCommand& c : BOARD_COMMANDS) {
        if (c.name == command) {
            return c.run(app, {out, err}, args);
        }
    }
    // Reached for a word that isBoardCommand answers with false.
    return refuse({out, err}, command, "unbekannter Befehl");
}

}  // namespace lv
