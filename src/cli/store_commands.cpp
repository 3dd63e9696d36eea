#include "cli/store_commands.h"

#include <unistd.h>
#include "cli/board_lookup.h"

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

struct OpenStore {
    BoardTable boards;
    std::string messageDir;
    std::string boardListPath;
};

bool openStore(StoreCliContext& ctx, OpenStore& store) {
    store.messageDir = messageDirectory(ctx.dataPath, ctx.boxNumber);
    store.boardListPath = boardListPath(ctx.dataPath, ctx.boxNumber);
    return loadBoardList(ctx.ui, store.boardListPath, store.boards).status !=
           BoardListLoad::Damaged;
}

}  // namespace

std::string shown(std::string_view oem) {
    std::string text(oem);
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = ' ';
    }
    return oemToUtf8(text);
}

namespace {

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
    int board = -1;
    int number = 0;
};

bool openNamedMessage(StoreCliContext& ctx, std::string_view boardText, std::string_view numberText,
                      NamedMessage& m) {
    if (!openStore(ctx, m.store))
        return false;
    m.board = findCliBoard(ctx.err, m.store.boards, boardText);
    if (m.board < 0)
        return false;
    loadMessageList(ctx.ui, m.list, m.store.messageDir,
                    m.store.boards.boards[static_cast<std::size_t>(m.board)]);
    if (!parseCliNumber(numberText, m.number) || m.number < 1 || m.number > recordCount(m.list)) {
        std::fprintf(ctx.err, "lorivane-cli: keine Nachricht %.*s\n",
                     static_cast<int>(numberText.size()), numberText.data());
        return false;
    }
    return true;
}

}  // namespace

int cliBoards(StoreCliContext& ctx) {
    OpenStore store;
    if (!openStore(ctx, store))
        return CLI_FAILED;
    // Counted first, printed afterwards: counting holds the store lock, and output to a
    // pipe may stop for as long as its reader likes.
    std::vector<Board*> boards;
    for (Board& board : store.boards.boards) {
        boards.push_back(&board);
    }
    countBoardMessages(ctx.ui, store.messageDir, boards, ctx.referenceDate);
    for (int i = 0; i <= store.boards.boardLast(); ++i) {
        const Board& board = store.boards.boards[static_cast<std::size_t>(i)];
        printLine(ctx.out, std::to_string(i) + "\t" + shown(board.name) + "\t" +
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
        return CLI_FAILED;
    MessageList list;
    loadMessageList(ctx.ui, list, store.messageDir,
                    store.boards.boards[static_cast<std::size_t>(index)]);
    for (int n = 1; n <= recordCount(list); ++n) {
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
    if (!openNamedMessage(ctx, boardText, numberText, m))
        return CLI_FAILED;
    const MessageList& list = m.list;
    const int n = m.number;
    IndexRecord record;
    if (!decodeIndexRecord(recordBytes(list, n), record))
        return CLI_FAILED;
    const auto field = [&](const char* key, const std::string& value) {
        if (!value.empty())
            printLine(ctx.out, std::string(key) + ": " + shown(value));
    };
    for (const std::string& recipient : record.recipients) field("EMP", recipient);
    field("ABS", record.sender);
    field("BET", record.subject);
    field("EDA", record.date);
    field("MID", record.messageId);
    field("BEZ", record.reference);
    field("ANTWORT-AN", record.replyTo);
    field("DISKUSSION-IN", record.discussion);
    field("ROT", record.route);
    field("BESCHREIBUNG", record.description);
    field("POST", record.extra[EXTRA_POSTAL_ADDRESS - 1]);
    field("TELEFON", record.extra[EXTRA_TELEPHONE - 1]);
    field("ORG", record.extra[EXTRA_ORGANISATION - 1]);
    field("MAILER", record.extra[EXTRA_MAILER - 1]);
    field("PGP-SIG", record.extra[EXTRA_SIGNATURE - 1]);
    field("PGP-ID", record.extra[EXTRA_PGP_ID - 1]);
    printLine(ctx.out, "LEN: " + std::to_string(record.bodyLength));
    if (record.commentLength != 0)
        printLine(ctx.out, "KOM: " + std::to_string(record.commentLength));
    printLine(ctx.out, "Eingang: " + arrivalText(record.arrival));
    char flags[16];
    std::snprintf(flags, sizeof flags, "Flags: %04x", record.flags);
    printLine(ctx.out, flags);
    printLine(ctx.out, "");
    std::string body;
    const bool complete = readMessageBody(list, n, body);
    // The bytes as stored go to a file or a pipe; a terminal gets them as text.
    if (isatty(fileno(ctx.out)) != 0)
        printTerminalText(ctx.out, body);
    else
        std::fwrite(body.data(), 1, body.size(), ctx.out);
    if (!complete) {
        std::fprintf(ctx.err, "lorivane-cli: Nachrichtentext unvollständig\n");
        return CLI_FAILED;
    }
    return CLI_OK;
}

int cliImport(StoreCliContext& ctx, const std::string& file, bool deleteAfter) {
    OpenStore store;
    if (!openStore(ctx, store))
        return CLI_FAILED;
    SortContext sort(ctx.ui, ctx.clock, store.boards);
    sort.dataPath = ctx.dataPath;
    sort.messageDir = store.messageDir;
    sort.boardListPath = store.boardListPath;
    sort.settings = ctx.settings;
    return cliImport(ctx, sort, file, deleteAfter);
}

int cliImport(StoreCliContext& ctx, SortContext& sort, const std::string& file, bool deleteAfter) {
    if (fileExistsLong(file) && !regularFileExists(file)) {
        std::fprintf(ctx.err, "lorivane-cli: %s ist keine reguläre Datei\n", file.c_str());
        return CLI_FAILED;
    }
    sort.deleteBufferAfterSort = deleteAfter;
    const ImportResult result = importBuffer(sort, file, BufferOrigin::ChosenByUser);
    sort.deleteBufferAfterSort = false;
    switch (result.status) {
        case ImportStatus::Missing:
            std::fprintf(ctx.err, "lorivane-cli: %s nicht gefunden\n", file.c_str());
            return CLI_FAILED;
        case ImportStatus::UnpackFailed:
            std::fprintf(ctx.err, "lorivane-cli: Entpacken fehlgeschlagen: %s\n", file.c_str());
            break;
        case ImportStatus::Defective:
        case ImportStatus::Sorted:
            break;
    }
    printLine(ctx.out, "Nachrichten: " + std::to_string(result.messages) +
                           ", abgelegt: " + std::to_string(result.filings) +
                           ", doppelt: " + std::to_string(result.duplicates));
    return result.status == ImportStatus::Sorted ? CLI_OK : CLI_FAILED;
}

int cliShowView(StoreCliContext& ctx, std::string_view boardText, std::string_view numberText,
                int width) {
    NamedMessage m;
    if (!openNamedMessage(ctx, boardText, numberText, m))
        return CLI_FAILED;
    // The lines the message view shows, without the colour marker of header lines.
    const int wrap = wrapWidthFor(textAreaWidth(width) / NOMINAL_CHAR_WIDTH);
    for (std::string line : produceDisplayLines(m.list, m.number, m.board, wrap)) {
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
    return {};
}

}  // namespace

int cliCheck(StoreCliContext& ctx) {
    OpenStore store;
    int found = 0;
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
    return found == 0 ? CLI_OK : CLI_FAILED;
}

}  // namespace lv
