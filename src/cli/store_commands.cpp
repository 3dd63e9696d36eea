// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/store_commands.h"

#include <unistd.h>
#include "cli/board_lookup.h"
#include "cli/cli_app.h"
#include "cli/json_output.h"

#include "compose/support_files.h"
#include "platform/encoding.h"
#include "platform/terminal_text.h"
#include "platform/ui.h"
#include "store/boards.h"
#include "store/messages.h"
#include "store/store_files.h"
#include "system/services.h"
#include "view/message_view.h"

namespace lv {
namespace {

// Carries out the store commands, each of which first loads the board list and derives the message
// directory from the context. The two show commands share one path that resolves a board and a
// record number and loads that board's list, while the board and message listings walk their
// tables directly. Import hands the same table and paths to the sorter and turns its result into a
// line of counts and an exit status. Output is either tab-separated or keyed lines, or one JSON
// document where the context asks for it. A command returns CLI_USAGE when the user named
// something wrong and CLI_FAILED when the store or a file let it down.
struct OpenStore {
    BoardTable boards;
    std::string messageDir;
    std::string boardListPath;
};

// Both paths are set before the list is loaded, so they hold even when this returns false;
// cliCheck relies on that to name the damaged list and go on checking. Any load status other than
// Damaged counts as open.
bool openStore(StoreCliContext& ctx, OpenStore& store) {
    store.messageDir = messageDirectory(ctx.dataPath, ctx.boxNumber);
    store.boardListPath = boardListPath(ctx.dataPath, ctx.boxNumber);
    return loadBoardList(ctx.ui, store.boardListPath, store.boards).status !=
           BoardListLoad::Damaged;
}

}  // namespace

// The control bytes are replaced before the conversion, while one byte is still one character.
std::string shown(std::string_view oem) {
    std::string text(oem);
    for (char& c : text) {
        // Where char is signed, a CP437 letter such as 0x84 would be -124, fall below 0x20 and be
        // blanked; as unsigned it is 132 and stays.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    return oemToUtf8(text);
}

namespace {

// A zero timestamp stands for no arrival.
std::string arrivalText(PackedTimestamp t) {
    return t == 0 ? "-" : formatTimestamp(t);
}

void printLine(std::FILE* out, const std::string& line) {
    printTerminalText(out, line);
    std::fputc('\n', out);
}

// The message a show command names: its board's list loaded, its record number checked.
struct NamedMessage {
    OpenStore store;
    MessageList list;
    // Index into the board table, not a board id; -1 until the board is found.
    int board = -1;
    // Counts from 1, as the user types it; openNamedMessage leaves it within 1 and recordCount
    // when it returns CLI_OK.
    int number = 0;
};

// CLI_OK, or the status to exit with.
int openNamedMessage(StoreCliContext& ctx, std::string_view boardText, std::string_view numberText,
                     NamedMessage& m) {
    // The steps build on each other: the table is needed to find the board, the board to load its
    // list, and the list to know the highest valid number.
    if (!openStore(ctx, m.store))
        return CLI_FAILED;
    m.board = findCliBoard(ctx.err, m.store.boards, boardText);
    if (m.board < 0)
        return CLI_USAGE;
    loadMessageList(ctx.ui, m.list, m.store.messageDir,
                    m.store.boards.boards[static_cast<std::size_t>(m.board)]);
    // The number is compared only after it parsed. An empty list has recordCount 0, so every
    // number is refused there.
    if (!parseCliNumber(numberText, m.number) || m.number < 1 || m.number > recordCount(m.list))
        return cliComplain(ctx.err, "keine Nachricht " + std::string(numberText), CLI_USAGE);
    return CLI_OK;
}

// A text body in UTF-8, from the code page its CHARSET names, as the view reads it.
std::string bodyText(const IndexRecord& record, const std::string& body) {
    return (record.flags & FLAG_CHARSET_ISO1) != 0 ? latin1ToUtf8(body) : oemToUtf8(body);
}

// A stored date for JSON: its text, or null when there is none.
nlohmann::json jsonArrival(PackedTimestamp t) {
    return t == 0 ? nlohmann::json(nullptr) : nlohmann::json(formatTimestamp(t));
}

}  // namespace

int cliBoards(StoreCliContext& ctx) {
    OpenStore store;
    if (!openStore(ctx, store))
        return CLI_FAILED;
    // Counted first, printed afterwards: counting holds the store lock, and output to a
    // pipe may stop for as long as its reader likes.
    std::vector<Board*> boards;
    // Collects pointers, not copies, because the loops below read the counts from the table's own
    // boards. The table must not grow or shrink while they are in use.
    for (Board& board : store.boards.boards) {
        boards.push_back(&board);
    }
    countBoardMessages(ctx.ui, store.messageDir, boards, ctx.referenceDate);
    if (ctx.json) {
        nlohmann::json list = nlohmann::json::array();
        for (const Board& board : store.boards.boards) {
            // The name skips the blanking that the plain line needs, since JSON escapes control
            // bytes itself.
            list.push_back({{"id", board.boardId},
                            {"name", oemToUtf8(board.name)},
                            {"messages", board.messageCount},
                            {"new", board.newCount},
                            {"holdDays", board.holdDays},
                            {"lastArrival", jsonArrival(board.lastArrival)}});
        }
        printCliJson(ctx.out, list);
        return CLI_OK;
    }
    for (const Board& board : store.boards.boards) {
        printLine(ctx.out, std::to_string(board.boardId) + "\t" + shown(board.name) + "\t" +
                               std::to_string(board.messageCount) + "\t" +
                               std::to_string(board.newCount) + "\t" +
                               std::to_string(board.holdDays) + "\t" +
                               arrivalText(board.lastArrival));
    }
    return CLI_OK;
}

int cliList(StoreCliContext& ctx, std::string_view boardText) {
    OpenStore store;
    if (!openStore(ctx, store))
        return CLI_FAILED;
    const int index = findCliBoard(ctx.err, store.boards, boardText);
    if (index < 0)
        return CLI_USAGE;
    MessageList list;
    loadMessageList(ctx.ui, list, store.messageDir,
                    store.boards.boards[static_cast<std::size_t>(index)]);
    if (ctx.json) {
        nlohmann::json messages = nlohmann::json::array();
        // Record numbers run from 1 up to and including recordCount, and the number printed is the
        // one show accepts.
        for (int n = 1; n <= recordCount(list); ++n) {
            const MessageFlags flags = recordFlags(list, n);
            const PackedTimestamp arrival = recordArrival(list, n);
            // Whether a message is new is worked out here from its arrival, its flags and the
            // reference date; the plain listing leaves that to the reader.
            messages.push_back({{"number", n},
                                {"flags", flags},
                                {"new", isNewMessage(arrival, flags, ctx.referenceDate)},
                                {"arrival", jsonArrival(arrival)},
                                {"sender", oemToUtf8(recordField(list, n, SLOT_SENDER))},
                                {"subject", oemToUtf8(recordField(list, n, SLOT_SUBJECT))},
                                {"messageId", oemToUtf8(recordField(list, n, SLOT_MESSAGE_ID))}});
        }
        printCliJson(ctx.out, messages);
        return CLI_OK;
    }
    for (int n = 1; n <= recordCount(list); ++n) {
        // Room for seven digits and the closing zero byte. Small values are padded, so 1 prints as
        // 0001.
        char flags[8];
        std::snprintf(flags, sizeof flags, "%04x", recordFlags(list, n));
        printLine(ctx.out, std::to_string(n) + "\t" + flags + "\t" +
                               arrivalText(recordArrival(list, n)) + "\t" +
                               shown(recordField(list, n, SLOT_SENDER)) + "\t" +
                               shown(recordField(list, n, SLOT_SUBJECT)));
    }
    return CLI_OK;
}

int cliShow(StoreCliContext& ctx, std::string_view boardText, std::string_view numberText) {
    NamedMessage m;
    if (const int status = openNamedMessage(ctx, boardText, numberText, m); status != CLI_OK)
        return status;
    const MessageList& list = m.list;
    const int n = m.number;
    IndexRecord record;
    // Decoded before any output, so a damaged record leaves `out` empty and gives only the message
    // on `err`.
    if (!decodeIndexRecord(recordBytes(list, n), record))
        return cliComplain(ctx.err, "Indexeintrag beschädigt", CLI_FAILED);
    nlohmann::json header = nlohmann::json::object();
    // Leaves out empty fields in both forms, so a missing key means an empty or absent header. In
    // JSON a second call with the same key would replace the first value.
    const auto field = [&](const char* key, const std::string& value) {
        if (value.empty())
            return;
        if (ctx.json)
            header[key] = oemToUtf8(value);
        else
            printLine(ctx.out, std::string(key) + ": " + shown(value));
    };
    if (ctx.json) {
        // Recipients are the one header that may repeat, so they form a list, which is there even
        // when it is empty.
        header["EMP"] = nlohmann::json::array();
        for (const std::string& recipient : record.recipients)
            header["EMP"].push_back(oemToUtf8(recipient));
    } else {
        for (const std::string& recipient : record.recipients) field("EMP", recipient);
    }
    field("ABS", record.sender);
    field("BET", record.subject);
    field("EDA", record.date);
    field("MID", record.messageId);
    field("BEZ", record.reference);
    field("ANTWORT-AN", record.replyTo);
    field("DISKUSSION-IN", record.discussion);
    field("ROT", record.route);
    field("BESCHREIBUNG", record.description);
    // The EXTRA_ constants count from 1 and the array from 0, hence the - 1 here and below.
    field("POST", record.extra[EXTRA_POSTAL_ADDRESS - 1]);
    field("TELEFON", record.extra[EXTRA_TELEPHONE - 1]);
    field("ORG", record.extra[EXTRA_ORGANISATION - 1]);
    field("MAILER", record.extra[EXTRA_MAILER - 1]);
    field("PGP-SIG", record.extra[EXTRA_SIGNATURE - 1]);
    field("PGP-ID", record.extra[EXTRA_PGP_ID - 1]);
    if (ctx.json) {
        header["LEN"] = record.bodyLength;
        if (record.commentLength != 0)
            header["KOM"] = record.commentLength;
        std::string body;
        // The body is read before anything is printed: JSON gives a whole document or none, while
        // the plain form below prints what it could read and then reports the gap.
        if (!readMessageBody(list, n, body))
            return cliComplain(ctx.err, "Nachrichtentext unvollständig", CLI_FAILED);
        const bool binary = (record.flags & FLAG_BINARY) != 0;
        printCliJson(
            ctx.out,
            {{"board", m.store.boards.boards[static_cast<std::size_t>(m.board)].boardId},
             {"number", n},
             {"header", header},
             {"arrival", jsonArrival(record.arrival)},
             {"flags", record.flags},
             {"binary", binary},
             // The raw bytes of a file are no text: a program reads them with extract.
             {"text", binary ? nlohmann::json(nullptr) : nlohmann::json(bodyText(record, body))}});
        return CLI_OK;
    }
    printLine(ctx.out, "LEN: " + std::to_string(record.bodyLength));
    if (record.commentLength != 0)
        printLine(ctx.out, "KOM: " + std::to_string(record.commentLength));
    printLine(ctx.out, "Eingang: " + arrivalText(record.arrival));
    // "Flags: " takes 7 characters, four digits and the closing zero byte bring it to 12 of the
    // 16.
    char flags[16];
    std::snprintf(flags, sizeof flags, "Flags: %04x", record.flags);
    printLine(ctx.out, flags);
    printLine(ctx.out, "");
    std::string body;
    // The result is kept until the body is out, so the readable part of an incomplete message
    // still reaches the user before the error status.
    const bool complete = readMessageBody(list, n, body);
    // The bytes as stored go to a file or a pipe; a terminal gets them as text.
    if (isatty(fileno(ctx.out)) != 0)
        printTerminalText(ctx.out, body);
    else
        std::fwrite(body.data(), 1, body.size(), ctx.out);
    if (!complete)
        return cliComplain(ctx.err, "Nachrichtentext unvollständig", CLI_FAILED);
    return CLI_OK;
}

namespace {

int importFile(StoreCliContext& ctx, SortContext& sort, const std::string& file, bool deleteAfter) {
    // Refuses only what exists and is not a regular file. A name that does not exist passes, and
    // the import itself reports it as Missing.
    if (fileExistsLong(file) && !regularFileExists(file))
        return cliComplain(ctx.err, file + " ist keine reguläre Datei", CLI_FAILED);
    // Set for this one import and cleared right after it, so that a context the caller goes on
    // using does not carry the leave to delete over to its next buffer.
    sort.deleteBufferAfterSort = deleteAfter;
    const ImportResult result = importBuffer(sort, file, BufferOrigin::ChosenByUser);
    sort.deleteBufferAfterSort = false;
    // Missing returns at once because there is nothing to count. A failed unpacking is reported
    // but still goes on to the line of counts, as a defective buffer does.
    switch (result.status) {
        case ImportStatus::Missing:
            return cliComplain(ctx.err, file + " nicht gefunden", CLI_FAILED);
        case ImportStatus::UnpackFailed:
            // The unpacker's own words went nowhere: what it did is said here.
            cliComplain(ctx.err,
                        "Entpacken fehlgeschlagen (" +
                            (result.unpackerStatus < 0
                                 ? std::string("Entpacker nicht gestartet")
                                 : "Status " + std::to_string(result.unpackerStatus)) +
                            "), der Puffer bleibt erhalten: " + file,
                        CLI_FAILED);
            break;
        case ImportStatus::Defective:
        case ImportStatus::Sorted:
            break;
    }
    printLine(ctx.out, "Nachrichten: " + std::to_string(result.messages) +
                           ", abgelegt: " + std::to_string(result.filings) +
                           ", doppelt: " + std::to_string(result.duplicates));
    // The counts alone do not mean success: a defective buffer may have filed messages and still
    // ends with CLI_FAILED.
    return result.status == ImportStatus::Sorted ? CLI_OK : CLI_FAILED;
}

}  // namespace

int cliImport(StoreCliContext& ctx, const std::string& file, bool deleteAfter) {
    OpenStore store;
    if (!openStore(ctx, store))
        return CLI_FAILED;
    // The sorter works on the table and paths of the store opened above, so filing and board list
    // belong to the same box.
    SortContext sort(ctx.ui, ctx.clock, store.boards);
    sort.dataPath = ctx.dataPath;
    sort.messageDir = store.messageDir;
    sort.boardListPath = store.boardListPath;
    sort.settings = ctx.settings;
    return cliImport(ctx, sort, file, deleteAfter);
}

int cliImport(StoreCliContext& ctx, SortContext& sort, const std::string& given, bool deleteAfter) {
    // A pipe cannot be sorted in place: its bytes become a buffer file of the store.
    const bool piped = given == STANDARD_STREAM;
    // Only the exact name STANDARD_STREAM stands for the input; any other name is used as given.
    const std::string file = piped ? ctx.dataPath + "eingabe.puf" : given;
    if (piped) {
        // The whole input is read and written out before the sort starts. If the file cannot be
        // written, nothing is sorted.
        if (!writeWorkFile(file, readAllInput(ctx.in)))
            return cliComplain(ctx.err, file + " kann nicht geschrieben werden", CLI_FAILED);
        // The buffer is only a working copy of the input, so the caller's wish about deleting does
        // not apply to it.
        deleteAfter = true;
    }
    const int status = importFile(ctx, sort, file, deleteAfter);
    if (piped)
        deleteFileLong(file);
    return status;
}

int cliShowView(StoreCliContext& ctx, std::string_view boardText, std::string_view numberText,
                int width) {
    NamedMessage m;
    if (const int status = openNamedMessage(ctx, boardText, numberText, m); status != CLI_OK)
        return status;
    // The lines the message view shows, without the colour marker of header lines.
    const int wrap = wrapWidthFor(textAreaWidth(width) / NOMINAL_CHAR_WIDTH);
    // Each line is a copy, so the marker can be cut off without touching what the view produced.
    // The wrap width comes from pixels: the text area's share of `width`, divided by the nominal
    // character width.
    for (std::string line : produceDisplayLines(m.list, m.number, m.board, wrap)) {
        // The empty test must come first, as an empty line has no first character to compare. Only
        // a leading marker is removed.
        if (!line.empty() && line[0] == HEADER_LINE_MARK)
            line.erase(0, 1);
        printLine(ctx.out, line);
    }
    return CLI_OK;
}

namespace {

std::string inconsistencyText(const StoreInconsistency& found, const BoardTable& boards) {
    using Kind = StoreInconsistency::Kind;
    const std::string id = std::to_string(found.boardId);
    // A negative index means the finding belongs to no board in the table, and then the id stands
    // alone. For a board "Test" with id 12 the text is "Test (12)", otherwise "12".
    const std::string board =
        found.board >= 0
            ? shown(boards.boards[static_cast<std::size_t>(found.board)].name) + " (" + id + ")"
            : id;
    const std::string record = std::to_string(found.record);
    switch (found.kind) {
        case Kind::UnnamedFiles:
            return "Dateien ohne Brett: " + id + ".inx/.dat";
        case Kind::DuplicateId:
            return "Brett-ID doppelt vergeben: " + board;
        case Kind::IdNotHandedOut:
            // Names the next free id as well, because the rule is that each board's id lies below
            // it; the reader can compare the two numbers.
            return "Brett-ID nicht unter der nächsten freien (" +
                   std::to_string(boards.nextBoardId) + "): " + board;
        case Kind::InterruptedFiling:
            return std::string("Einsortieren unterbrochen: ") + store::FILING_NOTE_FILE;
        case Kind::InterruptedCompaction:
            return "Reorganisation unterbrochen: " + id;
        case Kind::DamagedIndex:
            return "Index beschädigt bei Eintrag " + record + ": " + board;
        case Kind::BodyMissing:
            return "Text fehlt ab Eintrag " + record + ": " + board;
    }
    // Reached only for a value outside the kinds above, since each of them returns.
    return {};
}

}  // namespace

int cliCheck(StoreCliContext& ctx) {
    OpenStore store;
    int found = 0;
    // A damaged list is counted as a finding and does not end the command: the message files are
    // still checked, against whatever the table holds.
    if (!openStore(ctx, store)) {
        printLine(ctx.out, "Brettliste beschädigt: " + store.boardListPath);
        ++found;
    }
    for (const StoreInconsistency& one : checkStore(store.messageDir, store.boards)) {
        printLine(ctx.out, inconsistencyText(one, store.boards));
        ++found;
    }
    if (found == 0) {
        printLine(ctx.out, "keine Unstimmigkeiten");
    }
    // The status follows the count, so a script can rely on it without reading the lines.
    return found == 0 ? CLI_OK : CLI_FAILED;
}

}  // namespace lv
