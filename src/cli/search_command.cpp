// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/search_command.h"

#include <optional>

#include "cli/board_lookup.h"
#include "cli/json_output.h"
#include "platform/terminal_text.h"
#include "store/board_scan.h"
#include "store/boards.h"
#include "view/search_match.h"

namespace lv {

namespace {

// Turns the options into patterns, walks one board or the whole board list, and reports each
// record whose header matches and, when a text was given, whose body holds it. The options are
// parsed before the store is touched, and the board list is loaded before a board name can be
// resolved against it. Hits go out as lines during the walk or gather in one JSON array that is
// printed after the last board. A board that could not be read to its end does not stop the
// search; it turns the final status into CLI_FAILED.
struct SearchArgs {
    std::string subject = "*";
    std::string sender = "*";
    // Unset is not the same as an empty text: only an unset body lets cliSearch take the walk over
    // the index alone.
    std::optional<std::string> body;
    // Unset means all boards of the list.
    std::optional<std::string> board;
};

// Reads the arguments as pairs of option and value. An option given twice keeps its last value,
// and on false `out` may already hold the values of earlier pairs.
bool parseSearchArgs(std::FILE* err, const std::vector<std::string>& args, SearchArgs& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& key = args[i];
        if (key != "--subject" && key != "--sender" && key != "--body" && key != "--board") {
            std::fprintf(err, "lorivane-cli: search: unbekannte Angabe %s\n", key.c_str());
            return false;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(err, "lorivane-cli: search: %s braucht einen Wert\n", key.c_str());
            return false;
        }
        // Steps over the value, so it is never tested as an option itself: in `--subject --body`,
        // i goes from 0 to 1 and the subject becomes "--body".
        const std::string& value = args[++i];
        if (key == "--subject") {
            out.subject = value;
        } else if (key == "--sender") {
            out.sender = value;
        } else if (key == "--body") {
            out.body = value;
        } else {
            out.board = value;
        }
    }
    return true;
}

// A hit is printed at once as a line, or kept for the one JSON document at the end.
void printHit(const StoreCliContext& ctx, nlohmann::json& hits, const Board& board, int number,
              std::string_view record) {
    // Both texts are converted before the branch, so JSON gets UTF-8 too, with control bytes
    // already turned into blanks.
    const std::string sender = shown(recordSlotText(record, SLOT_SENDER));
    const std::string subject = shown(recordSlotText(record, SLOT_SUBJECT));
    if (ctx.json) {
        hits.push_back({{"boardId", board.boardId},
                        {"board", shown(board.name)},
                        {"number", number},
                        {"sender", sender},
                        {"subject", subject}});
        return;
    }
    printTerminalText(ctx.out, std::to_string(board.boardId) + "\t" + shown(board.name) + "\t" +
                                   std::to_string(number) + "\t" + sender + "\t" + subject);
    std::fputc('\n', ctx.out);
}

}  // namespace

int cliSearch(StoreCliContext& ctx, const std::vector<std::string>& args) {
    SearchArgs a;
    if (!parseSearchArgs(ctx.err, args, a)) {
        return CLI_USAGE;
    }
    BoardTable boards;
    if (loadBoardList(ctx.ui, boardListPath(ctx.dataPath, ctx.boxNumber), boards).status ==
        BoardListLoad::Damaged) {
        return CLI_FAILED;
    }
    // An inclusive range of indexes into the board table, not of board ids. With --board both ends
    // become the same index and the loop runs once.
    int first = 0;
    int last = boards.boardLast();
    if (a.board) {
        first = last = findCliBoard(ctx.err, boards, *a.board);
        if (first < 0) {
            return CLI_USAGE;
        }
    }
    const std::string messageDir = messageDirectory(ctx.dataPath, ctx.boxNumber);
    // Both matchers are built once here and serve every board in the range.
    const HeaderSearch headers(a.subject, a.sender);
    const std::optional<BodySearch> body =
        a.body ? std::optional<BodySearch>(BodySearch(*a.body)) : std::nullopt;
    int status = CLI_OK;
    nlohmann::json hits = nlohmann::json::array();
    BoardScanner scanner;
    for (int i = first; i <= last; ++i) {
        const Board& board = boards.boards[static_cast<std::size_t>(i)];
        // Takes a record number it does not use, so that the same test can be handed to the body
        // walk and called by the index walk.
        auto headerHit = [&](int, std::string_view record) {
            return headers.matchesRecord(record);
        };
        // With a body text the header test goes to the scanner along with the callback that looks
        // into the text; without one, the callback tests the header itself. Both callbacks return
        // true for a hit and a miss alike.
        const MessageListLoad walk =
            body ? scanner.bodies(messageDir, board.boardId, headerHit,
                                  [&](int number, std::string_view record, std::string_view text) {
                                      if (body->foundIn(text, recordFlagsOf(record))) {
                                          printHit(ctx, hits, board, number, record);
                                      }
                                      return true;
                                  })
                 : scanner.index(messageDir, board.boardId,
                                 [&](int number, std::string_view record) {
                                     if (headerHit(number, record)) {
                                         printHit(ctx, hits, board, number, record);
                                     }
                                     return true;
                                 });
        // Hits already found on this board stay printed or collected; the remaining boards are
        // still searched.
        if (walk != MessageListLoad::Loaded) {
            std::fprintf(ctx.err, "lorivane-cli: search: Brett %s nicht ganz gelesen\n",
                         shown(board.name).c_str());
            status = CLI_FAILED;
        }
    }
    // Also reached with no hit or after a failed board, so a JSON reader gets an array, `[]` at
    // the least.
    if (ctx.json)
        printCliJson(ctx.out, hits);
    return status;
}

}  // namespace lv
