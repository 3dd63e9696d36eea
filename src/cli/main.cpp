// lorivane-cli: the store and the net call without a window, for scripts and cron.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/sort_settings.h"
#include "cli/board_commands.h"
#include "cli/box_command.h"
#include "cli/call_command.h"
#include "cli/cli_app.h"
#include "cli/compose_commands.h"
#include "cli/demo_command.h"
#include "cli/maps_commands.h"
#include "cli/pgp_commands.h"
#include "cli/search_command.h"
#include "cli/settings_command.h"
#include "cli/store_commands.h"
#include "platform/console/console_ui.h"
#include "platform/terminal_text.h"
#include "system/services.h"

namespace {

// The message view's line width of the default 640-pixel window.
constexpr int CLI_VIEW_WIDTH = 640;

void usage(std::FILE* out) {
    std::fputs(
        "Aufruf: lorivane-cli [--data DIR] [--box N] BEFEHL [ARGUMENTE]\n"
        "  --data DIR   Datenverzeichnis (sonst $LORIVANE_DATA oder ~/.local/share/lorivane/)\n"
        "  --box N      Serverbox 0..9 (sonst die zuletzt aktive)\n"
        "  --help       diese Hilfe\n"
        "  --version    Versionsnummer\n"
        "Befehle:\n"
        "  info                Datenverzeichnis und aktive Box zeigen\n"
        "  boards              Bretter: Nummer, Name, Nachrichten, neue, Haltezeit, letzte\n"
        "  list BRETT          Nachrichten eines Bretts (Nummer oder genauer Name)\n"
        "  show BRETT N        Nachricht N, wie die Leseansicht sie zeigt\n"
        "  show --raw BRETT N  gespeicherte Kopfzeilen und der Text unverändert (auf einem\n"
        "                      Terminal ohne Steuerzeichen)\n"
        "  search [--subject MUSTER] [--sender MUSTER] [--body TEXT] [--board BRETT]\n"
        "                      Nachrichten aller Bretter (oder eines) suchen: MUSTER wie\n"
        "                      im Suchdialog (*TEXT*, TEXT*, *TEXT, TEXT; sonst *), TEXT\n"
        "                      im Nachrichtentext ohne Unterschied der Groß-/Kleinschreibung;\n"
        "                      je Treffer eine Zeile: Kennung des Bretts, Brett, Nummer,\n"
        "                      Absender, Betreff. Status 0 mit und ohne Treffer, 2: falsche\n"
        "                      Argumente oder unbekanntes Brett\n"
        "  import DATEI [--delete]  Puffer einsortieren (danach löschen)\n"
        "  check [--repair]    Bretter und Nachrichtendateien prüfen (Status 1:\n"
        "                      Unstimmigkeiten); --repair: wie beim Programmstart\n"
        "                      wiederherstellen, dann prüfen\n"
        "  compose --to EMPFÄNGER [--to ...] --subject BETREFF [--text DATEI|-] [--empty]\n"
        "          [--ref MESSAGE-ID]\n"
        "                      Nachricht schreiben (in die ausgehenden Nachrichten); der\n"
        "                      Text kommt aus DATEI, mit - oder ohne --text von der\n"
        "                      Standardeingabe (nicht von einem Terminal); ein leerer Text\n"
        "                      nur mit --empty\n"
        "  compose --to EMPFÄNGER [--to ...] --binary DATEI [--subject BESCHREIBUNG]\n"
        "          [--ref MESSAGE-ID]\n"
        "                      DATEI als Binärnachricht schicken; Betreff ist der\n"
        "                      Dateiname, BESCHREIBUNG steht daneben (auch --comment)\n"
        "  outgoing            Ausgangspuffer des nächsten Netzanrufs schreiben\n"
        "  call [BOXNAME]      Netzanruf (Statuszeilen auf stdout); im Sysopmodus der\n"
        "                      Datenaustausch über Dateien. Status 1: fehlgeschlagen\n"
        "  box [--name BOX] [--domain DOMAIN] [--point POINT] [--user NAME]\n"
        "      [--number NUMMER] [--port PORT] [--janus|--janus2] [--password-stdin]\n"
        "      [--capi|--comport] [--own-number NUMMER]\n"
        "                      Anrufeinstellungen der Box zeigen oder setzen;\n"
        "                      PORT: TCP, TELNET (Nummer host:port), COM1..COM9 oder ein\n"
        "                      Gerät (/dev/..., zeichenorientiert)\n"
        "  settings [NAME [WERT|--stdin]]\n"
        "                      alle Einstellungen zeigen (NAME<TAB>WERT), eine zeigen oder\n"
        "                      setzen; Paßwörter (boxPassword, programPassword) nur mit --stdin\n"
        "  demo [--port N]     Beispielbretter einsortieren (zum Ansehen); Box 0 ruft\n"
        "                      die Testbox auf 127.0.0.1:N an (sonst deren Standardport)\n"
        "  maps list|help|clearpm|holdon|holdoff  Befehl an den Listenserver (Maps)\n"
        "  maps order NAME... [--create]  Bretter bestellen (--create: direkt anlegen)\n"
        "  maps cancel NAME...  Bretter abbestellen\n"
        "  pgp request ADRESSE  Public-Key von ADRESSE anfordern\n"
        "  pgp decrypt BRETT N  Nachricht N entschlüsselt ausgeben\n"
        "  pgp check BRETT N    Signatur von Nachricht N prüfen (Status 0: gültig)\n"
        "      [--passphrase-stdin]  Passphrase aus der Standardeingabe (sonst gpg-agent)\n"
        "  archive BRETT N [ARCHIVBRETT]  Nachricht archivieren (sonst ins Hauptarchiv)\n"
        "  extract BRETT N DATEI  Nachrichtentext in eine Datei auslagern\n"
        "  newboard NAME [--hold TAGE] [--comment TEXT]  Brett anlegen\n"
        "  editboard BRETT [--hold TAGE] [--comment TEXT] [--name NAME]  Brett ändern\n"
        "  delete BRETT N...   Nachrichten löschen (gehaltene bleiben)\n"
        "  crunch [BRETT]      abgelaufene Nachrichten löschen (eines oder alle Bretter)\n"
        "  deleteboard BRETT [--unsubscribe]  Brett löschen (und abbestellen)\n",
        out);
}

int info(lv::App& app) {
    lv::printTerminalText(stdout, "Datenverzeichnis: " + app.dataPath + "\n");
    lv::printTerminalText(stdout, "Box: " + std::to_string(app.settings.activeBox) + " " +
                                      app.settings.point.boxName + "\n");
    return 0;
}

// Messages the command generated (key requests, receipts, key answers) took message ids:
// the counter is saved so that no later message takes one again.
int keepMessageCounter(lv::App& app, decltype(lv::Settings::midCounter) before, int status) {
    if (app.settings.settings.midCounter != before &&
        !lv::saveSettings(app.settings, app.dataPath)) {
        std::fprintf(stderr, "lorivane-cli: Einstellungen konnten nicht gespeichert werden\n");
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    lv::CliOptions options;
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        }
        if (a == "--version") {
            std::puts("lorivane-cli " LORIVANE_VERSION_TEXT);
            return 0;
        }
        // An empty value is no value: "--data ''" would fall back to the default.
        if ((a == "--data" || a == "--box") && (i + 1 >= argc || argv[i + 1][0] == '\0')) {
            std::fprintf(stderr, "lorivane-cli: %s braucht einen Wert\n", argv[i]);
            return 2;
        }
        if (a == "--data") {
            options.dataDir = argv[++i];
        } else if (a == "--box") {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 0 || n > 9) {
                std::fprintf(stderr, "lorivane-cli: --box erwartet 0..9\n");
                return 2;
            }
            options.box = static_cast<int>(n);
        } else {
            words.emplace_back(a);
        }
    }
    if (words.empty()) {
        usage(stderr);
        return 2;
    }
    lv::addHelperProgramsToPath();
    lv::ConsoleUi ui;
    lv::SteadyClock clock;
    lv::App app(ui, clock);
    const std::string& command = words[0];
    if (command == "info") {
        return lv::openCliApp(app, options, false) ? info(app) : 1;
    }
    if (command == "pgp" || command == "maps") {
        if (!lv::openCliApp(app, options, true)) {
            return 1;
        }
        const auto counter = app.settings.settings.midCounter;
        const std::vector<std::string> args(words.begin() + 1, words.end());
        return keepMessageCounter(
            app, counter, command == "pgp" ? lv::cliPgp(app, args) : lv::cliMaps(app, args));
    }
    if (command == "settings") {
        // Only setting a value needs the data directory to itself.
        return lv::openCliApp(app, options, words.size() > 2)
                   ? lv::cliSettings(app, std::vector<std::string>(words.begin() + 1, words.end()))
                   : 1;
    }
    if (command == "compose" || command == "outgoing" || command == "call" || command == "demo" ||
        command == "box") {
        if (!lv::openCliApp(app, options, true)) {
            return 1;
        }
        if (command == "compose") {
            return lv::cliCompose(app, std::vector<std::string>(words.begin() + 1, words.end()));
        }
        if (command == "outgoing") {
            return lv::cliOutgoing(app);
        }
        if (command == "box") {
            return lv::cliBox(app, std::vector<std::string>(words.begin() + 1, words.end()));
        }
        if (command == "call") {
            std::string box;
            for (size_t i = 1; i < words.size(); ++i) {
                box += (i > 1 ? " " : "") + words[i];
            }
            return lv::cliCall(app, box);
        }
        return lv::cliDemo(app, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    if (lv::isBoardCommand(command)) {
        if (!lv::openCliApp(app, options, true)) {
            return 1;
        }
        return lv::cliBoardCommand(app, command,
                                   std::vector<std::string>(words.begin() + 1, words.end()));
    }
    if (command == "search") {
        if (!lv::openCliApp(app, options, false)) {
            return 1;
        }
        lv::StoreCliContext ctx(ui, clock);
        ctx.dataPath = app.dataPath;
        ctx.boxNumber = app.settings.activeBox;
        return lv::cliSearch(ctx, std::vector<std::string>(words.begin() + 1, words.end()));
    }
    bool known = command == "boards" || (command == "list" && words.size() == 2) ||
                 (command == "show" && words.size() == 3) ||
                 (command == "show" && words.size() == 4 && words[1] == "--raw") ||
                 (command == "check" &&
                  (words.size() == 1 || (words.size() == 2 && words[1] == "--repair"))) ||
                 (command == "import" &&
                  (words.size() == 2 || (words.size() == 3 && words[2] == "--delete")));
    if (!known) {
        std::fprintf(stderr, "lorivane-cli: unbekannter Befehl oder falsche Argumente: %s\n",
                     command.c_str());
        usage(stderr);
        return 2;
    }
    // Only import and the repair change the store; reading needs no lock. The holder of
    // the lock puts right what an interruption left as it opens the store.
    if (!lv::openCliApp(app, options,
                        command == "import" || (command == "check" && words.size() == 2))) {
        return 1;
    }
    lv::StoreCliContext ctx(ui, clock);
    ctx.dataPath = app.dataPath;
    ctx.boxNumber = app.settings.activeBox;
    ctx.referenceDate = app.settings.point.referenceDate;
    ctx.settings = lv::sortSettingsFor(app);
    if (command == "boards") {
        return lv::cliBoards(ctx);
    }
    if (command == "check") {
        return lv::cliCheck(ctx);
    }
    if (command == "list") {
        return lv::cliList(ctx, words[1]);
    }
    if (command == "show" && words.size() == 4) {
        return lv::cliShow(ctx, words[2], words[3]);
    }
    if (command == "show") {
        return lv::cliShowView(ctx, words[1], words[2], CLI_VIEW_WIDTH);
    }
    // The sort of the App, so that receipts and key answers go out as after F3.
    lv::SortContext sort(ui, clock, app.boards);
    lv::prepareSort(app, sort);
    const auto counter = app.settings.settings.midCounter;
    return keepMessageCounter(app, counter, lv::cliImport(ctx, sort, words[1], words.size() == 3));
}
