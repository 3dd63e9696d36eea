#include "cli/export_command.h"

#include <charconv>

#include "cli/store_commands.h"
#include "export/board_export.h"
#include "platform/encoding.h"
#include "platform/terminal_text.h"
#include "system/services.h"

namespace lv {
namespace {

// A board by its id (the number that names its files) or its exact name, as typed or in
// UTF-8 for a CP437 name; -1 when the store has none.
int boardNamed(const BoardTable& table, const std::string& word) {
    std::uint32_t id = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), id);
    if (error == std::errc() && end == word.data() + word.size()) {
        if (const auto index = boardIndexById(table, id))
            return *index;
    }
    const std::string oem = utf8ToOem(word);
    for (int i = 0; i <= table.boardLast(); ++i) {
        const std::string& name = table.boards[static_cast<std::size_t>(i)].name;
        if (name == word || name == oem)
            return i;
    }
    return -1;
}

void usageError(std::FILE* err, const char* text) {
    std::fprintf(err, "lorivane-cli export: %s\n", text);
    std::fputs("Aufruf: lorivane-cli export --maildir VERZEICHNIS | --mbox DATEI [BRETT...]\n",
               err);
}

}  // namespace

int cliExport(App& app, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    std::string target;
    ExportFormat format = ExportFormat::Maildir;
    std::vector<int> boards;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--maildir" || a == "--mbox") {
            if (!target.empty()) {
                usageError(err, "nur ein Ziel: --maildir oder --mbox");
                return CLI_USAGE;
            }
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                usageError(err, (a + " braucht einen Wert").c_str());
                return CLI_USAGE;
            }
            format = a == "--maildir" ? ExportFormat::Maildir : ExportFormat::Mbox;
            target = args[++i];
            continue;
        }
        if (a.rfind("--", 0) == 0) {
            usageError(err, ("unbekannte Option " + a).c_str());
            return CLI_USAGE;
        }
        const int index = boardNamed(app.boards, a);
        if (index < 0) {
            std::fprintf(err, "lorivane-cli: Brett %s nicht gefunden\n", a.c_str());
            return CLI_USAGE;
        }
        boards.push_back(index);
    }
    if (target.empty()) {
        usageError(err, "Ziel fehlt: --maildir oder --mbox");
        return CLI_USAGE;
    }
    if (format == ExportFormat::Maildir)
        target = withSlash(target);
    if (boards.empty()) {
        for (int i = 0; i <= app.boards.boardLast(); ++i) boards.push_back(i);
    }
    const ExportSummary summary = exportBoards(
        app.ui, app.box.messageDir, app.boards, boards, format, target,
        [out](const ExportProgress& p) {
            if (!p.boardDone)
                return;
            printTerminalText(out, boardNameText(p.boardName) + ": " + std::to_string(p.added) +
                                       " neu, " + std::to_string(p.known) + " schon exportiert\n");
            std::fflush(out);
        });
    printTerminalText(out, "Exportiert: " + std::to_string(summary.added) + " Nachrichten, " +
                               std::to_string(summary.known) + " schon im Ziel\n");
    if (summary.status != ExportStatus::Done)
        printTerminalText(err, "lorivane-cli: " + exportFailureText(summary) + "\n");
    if (summary.unreadable > 0)
        std::fprintf(err, "lorivane-cli: %d Nachrichten nicht lesbar, nicht exportiert\n",
                     summary.unreadable);
    return summary.status == ExportStatus::Done && summary.unreadable == 0 ? CLI_OK : CLI_FAILED;
}

}  // namespace lv
