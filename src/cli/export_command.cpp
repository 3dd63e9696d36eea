// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/export_command.h"

#include "cli/board_lookup.h"
#include "cli/cli_voice.h"
#include "cli/store_commands.h"
#include "export/board_export.h"
#include "platform/encoding.h"
#include "platform/terminal_text.h"
#include "system/services.h"

namespace lv {

// Turns the words after "export" into a target, a format and a list of board indexes, then has
// exportBoards do the work. Parsing finishes before the export starts, so a wrong word anywhere
// means that nothing is exported. Progress and totals go to `out`, complaints to `err`.
int cliExport(App& app, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::string target;
    ExportFormat format = ExportFormat::Maildir;
    std::vector<int> boards;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--maildir" || a == "--mbox") {
            // A filled `target` also serves as the mark that a target was given, which is why an
            // empty value is refused below.
            if (!target.empty()) {
                return cliComplain(err, "nur ein Ziel: --maildir oder --mbox", CLI_USAGE);
            }
            if (i + 1 >= args.size() || args[i + 1].empty())
                return cliComplain(err, a + " braucht einen Wert", CLI_USAGE);
            format = a == "--maildir" ? ExportFormat::Maildir : ExportFormat::Mbox;
            target = args[++i];
            continue;
        }
        // This test comes after the two known options and before the board lookup, so a mistyped
        // option is not taken for a board name.
        if (a.rfind("--", 0) == 0)
            return cliComplain(err, "unbekannte Angabe " + a, CLI_USAGE);
        const int index = findCliBoard(err, app.boards, a);
        if (index < 0)
            return CLI_USAGE;
        boards.push_back(index);
    }
    if (target.empty())
        return cliComplain(err, "Ziel fehlt: --maildir oder --mbox", CLI_USAGE);
    if (format == ExportFormat::Maildir)
        target = withSlash(target);
    // boardLast() is the last valid index, not a count, hence the `<=`.
    if (boards.empty()) {
        for (int i = 0; i <= app.boards.boardLast(); ++i) boards.push_back(i);
    }
    const ExportSummary summary = exportBoards(
        app.ui, app.box.messageDir, app.boards, boards, format, target,
        [out](const ExportProgress& p) {
            // The callback also gets reports from within a board; only the closing one makes a
            // line.
            if (!p.boardDone)
                return;
            printTerminalText(out, boardNameText(p.boardName) + ": " + std::to_string(p.added) +
                                       " neu, " + std::to_string(p.known) + " schon exportiert\n");
            std::fflush(out);
        });
    printTerminalText(out, "Exportiert: " + std::to_string(summary.added) + " Nachrichten, " +
                               std::to_string(summary.known) + " schon im Ziel\n");
    if (summary.status != ExportStatus::Done)
        cliComplain(err, exportFailureText(summary), CLI_FAILED);
    // Unreadable messages are reported apart from the status: an export can be Done and still end
    // with CLI_FAILED because of them.
    if (summary.unreadable > 0)
        cliComplain(
            err, std::to_string(summary.unreadable) + " Nachrichten nicht lesbar, nicht exportiert",
            CLI_FAILED);
    return summary.status == ExportStatus::Done && summary.unreadable == 0 ? CLI_OK : CLI_FAILED;
}

}  // namespace lv
