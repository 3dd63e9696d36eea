// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_table.h"

#include <algorithm>

#include "cli/command_runs.h"

namespace lv {

// Describes the commands of lorivane-cli in one table: operand placeholders, operand range,
// options, help texts in German and English, and the handler. The table is built at its first use
// and searched by name. parseCliCommandWords checks the typed words against the entry found and
// fills a CliRun, which the handler then works from. has() looks through run.args, where the
// operands are followed by the option names and their values. A rule the table cannot express,
// such as two options that exclude each other, is left to the code behind the handler.
bool CliRun::has(std::string_view option) const {
    return std::find(args.begin(), args.end(), option) != args.end();
}

namespace {

// Shared by the commands that can print JSON. The parser knows this option by its name and sets
// run.json, but only for a command that lists it; for the others --json is an unknown option with
// status 2. The empty placeholders mean that "--json=x" is refused.
const CliOption JSON{"--json",
                     {"", ""},
                     {"ein JSON-Dokument (UTF-8) statt der Zeilen ausgeben",
                      "print one JSON document (UTF-8) instead of the lines"}};

// Shared by newboard and editboard. The filled placeholder is what makes the parser demand a
// value; whether that value is a number is not checked here, and it goes on as text.
const CliOption HOLD{"--hold",
                     {"TAGE", "DAYS"},
                     {"Haltezeit in Tagen (0: für immer)", "hold time in days (0: for ever)"}};
// For newboard and editboard. compose has a --comment of its own with another meaning, which is
// why it does not use this one.
const CliOption COMMENT{
    "--comment", {"TEXT", "TEXT"}, {"Kommentar des Bretts", "the board's comment"}};

// The entries are filled by position: name, operand placeholders, fewest and most operands,
// options, what the command does, what it prints, its special exit statuses, handler. Several
// neighbours have the same type, so swapped texts or numbers would still compile. In each pair of
// texts German comes first.
std::vector<CliCommand> makeCommands() {
    std::vector<CliCommand> c;
    // A range of 0 to 0 refuses any operand. The JSON keys named in the help are the ones runInfo
    // writes, so a change there must be made here too. It opens the directory as a reader, so a
    // missing data directory ends with status 2 and is not created.
    c.push_back(
        {"info",
         {"", ""},
         0,
         0,
         {JSON},
         {"Datenverzeichnis und aktive Box zeigen.", "Show the data directory and the active box."},
         {"Zeilen \"Datenverzeichnis: PFAD\" und \"Box: N NAME\"; JSON: dataDirectory, "
          "box, boxName.",
          "Lines \"Datenverzeichnis: PATH\" and \"Box: N NAME\"; JSON: dataDirectory, "
          "box, boxName."},
         {"", ""},
         runInfo});
    // The promise that a BOARD is an id or an exact name is kept by findCliBoard, which tries the
    // id first. A position in this list is never accepted, because it would shift when a board is
    // created or deleted.
    c.push_back({"boards",
                 {"", ""},
                 0,
                 0,
                 {JSON},
                 {"Die Bretter der Box mit ihren Zählern. Die ID ist die Nummer, die der "
                  "Datenbestand dem Brett gegeben hat; sie ändert sich nicht, solange das "
                  "Brett besteht, und wird nie wieder vergeben. Jeder Befehl nimmt ein BRETT "
                  "als diese ID oder als genauen Namen.",
                  "The boards of the box with their counts. The id is the number the store "
                  "gave the board; it does not change while the board exists and is never "
                  "given again. Every command takes a BOARD as this id or as its exact name."},
                 {"Je Brett eine Zeile: ID, Name, Nachrichten, neue, Haltezeit, letzter "
                  "Eingang (TT.MM.JJJJ HH:MM:SS oder -); JSON: eine Liste von Objekten mit "
                  "id, name, messages, new, holdDays, lastArrival (null, wenn keiner).",
                  "One line per board: id, name, messages, new, hold days, last arrival "
                  "(DD.MM.YYYY HH:MM:SS or -); JSON: a list of objects with id, name, "
                  "messages, new, holdDays, lastArrival (null when none)."},
                 {"", ""},
                 runBoards});
    // The minimum of 1 is what lets runList read run.operands[0] without a test; lowering it would
    // need a test there. The maximum of 1 means that a board name with a space must arrive as one
    // quoted word.
    c.push_back({"list",
                 {"BRETT", "BOARD"},
                 1,
                 1,
                 {JSON},
                 {"Die Nachrichten eines Bretts.", "The messages of a board."},
                 {"Je Nachricht eine Zeile: Nummer, Flags (vier Hexziffern, 8000: gelesen), "
                  "Eingang, Absender, Betreff; JSON: eine Liste von Objekten mit number, flags, "
                  "new, arrival, sender, subject, messageId.",
                  "One line per message: number, flags (four hexadecimal digits, 8000: read), "
                  "arrival, sender, subject; JSON: a list of objects with number, flags, new, "
                  "arrival, sender, subject, messageId."},
                 {"", ""},
                 runList});
    // Both operands are required because runShow reads operands[0] and operands[1] directly. The
    // table accepts --raw and --json side by side; runShow refuses the pair with status 2 before
    // it opens the data directory. Either of them alone leads to cliShow, neither to the formatted
    // view in cliShowView.
    c.push_back({"show",
                 {"BRETT N", "BOARD N"},
                 2,
                 2,
                 {{"--raw",
                   {"", ""},
                   {"die gespeicherten Kopfzeilen und den Text unverändert ausgeben (auf einem "
                    "Terminal ohne Steuerzeichen)",
                    "print the stored header lines and the text unchanged (without control "
                    "characters on a terminal)"}},
                  JSON},
                 {"Nachricht N, wie die Leseansicht sie zeigt. Die Nachricht bleibt ungelesen, "
                  "wenn sie es war.",
                  "Message N as the message view shows it. An unread message stays unread."},
                 {"JSON: board, number, header (ein Objekt: je Kopfzeile ihr Text, EMP als "
                  "Liste), arrival, flags, binary, text (der Text umgewandelt wie in der "
                  "Leseansicht; null bei einer Binärnachricht).",
                  "JSON: board, number, header (an object: the text of each header line, EMP "
                  "as a list), arrival, flags, binary, text (the text converted as the message "
                  "view shows it; null for a binary message)."},
                 {"", ""},
                 runShow});
    // All criteria are options, so a bare word is an error: "search Linux" has one operand where
    // none is allowed and ends with status 2, naming Linux. The criteria reach cliSearch as name
    // and value in turn, for example --board, 5.
    c.push_back(
        {"search",
         {"", ""},
         0,
         0,
         {{"--subject",
           {"MUSTER", "PATTERN"},
           {"Betreff wie im Suchdialog: *TEXT*, TEXT*, *TEXT oder TEXT (sonst *)",
            "subject as in the search dialog: *TEXT*, TEXT*, *TEXT or TEXT (else *)"}},
          {"--sender",
           {"MUSTER", "PATTERN"},
           {"Absender, dieselben Muster", "sender, the same patterns"}},
          {"--body",
           {"TEXT", "TEXT"},
           {"TEXT im Nachrichtentext, ohne Unterschied der Groß-/Kleinschreibung",
            "TEXT in the message body, regardless of case"}},
          {"--board", {"BRETT", "BOARD"}, {"nur in diesem Brett", "in this board only"}},
          JSON},
         {"Nachrichten aller Bretter (oder eines) suchen, deren Betreff und Absender zu den "
          "Mustern passen und deren Text TEXT enthält; ohne Treffer ist der Status 0.",
          "Search the messages of all boards (or of one) whose subject and sender match the "
          "patterns and whose body holds TEXT; without a hit the status is 0."},
         {"Je Treffer eine Zeile: Kennung des Bretts, Brett, Nummer, Absender, Betreff; JSON: "
          "eine Liste von Objekten mit boardId, board, number, sender, subject.",
          "One line per hit: board id, board, number, sender, subject; JSON: a list of objects "
          "with boardId, board, number, sender, subject."},
         {"", ""},
         runSearch});
    // "-" passes as the operand because isOption wants more than two characters starting with
    // "--". The command takes the lock, and runImport saves the settings when sorting used up
    // message ids. Without JSON in its options, --json is refused here.
    c.push_back({"import",
                 {"DATEI|-", "FILE|-"},
                 1,
                 1,
                 {{"--delete",
                   {"", ""},
                   {"den Puffer danach löschen, wenn alles einsortiert ist",
                    "delete the buffer afterwards when everything was sorted"}}},
                 {"Einen Puffer einsortieren (gepackt oder nicht), mit - von der "
                  "Standardeingabe. Eine Nachricht, deren MID ein Brett schon hat, wird dort "
                  "nicht noch einmal abgelegt.",
                  "Sort a buffer (packed or not), with - from standard input. A message whose "
                  "MID a board holds already is not filed there again."},
                 {"\"Nachrichten: M, abgelegt: K, doppelt: D\".",
                  "\"Nachrichten: M, abgelegt: K, doppelt: D\" (messages, filed, duplicates)."},
                 {"1: der Puffer ist fehlerhaft oder konnte nicht entpackt werden.",
                  "1: the buffer is defective or could not be unpacked."},
                 runImport});
    // The option decides how the directory is opened, not what is checked: with --repair runCheck
    // opens it exclusively, and the repair happens during that opening. Without it the check can
    // run beside a program that holds the lock. cliCheck then does the same in both cases.
    c.push_back({"check",
                 {"", ""},
                 0,
                 0,
                 {{"--repair",
                   {"", ""},
                   {"erst wie beim Programmstart wiederherstellen, dann prüfen",
                    "first repair as at program start, then check"}}},
                 {"Die Bretter und Nachrichtendateien prüfen, ohne etwas zu ändern.",
                  "Check the boards and message files without changing anything."},
                 {"Je Unstimmigkeit eine Zeile, sonst \"keine Unstimmigkeiten\".",
                  "One line per inconsistency, otherwise \"keine Unstimmigkeiten\"."},
                 {"1: es gibt Unstimmigkeiten.", "1: there are inconsistencies."},
                 runCheck});
    // The extra true after --to marks it as repeatable. parseCliCommandWords does not read this
    // mark and passes on every occurrence in the order typed: "--to A --to B" becomes --to, A,
    // --to, B. No operands are allowed, so a subject of several words must be quoted, or its
    // second word is refused as surplus.
    c.push_back(
        {"compose",
         {"", ""},
         0,
         0,
         {{"--to",
           {"EMPFÄNGER", "RECIPIENT"},
           {"Empfänger (mehrmals möglich)", "recipient (may be repeated)"},
           true},
          {"--subject",
           {"BETREFF", "SUBJECT"},
           {"Betreff; bei --binary die Beschreibung neben dem Dateinamen",
            "subject; with --binary the description beside the file name"}},
          {"--text",
           {"DATEI|-", "FILE|-"},
           {"der Text aus DATEI, mit - von der Standardeingabe (ohne --text und "
            "--binary ebenso, aber nicht von einem Terminal)",
            "the text from FILE, with - from standard input (so also without --text "
            "and --binary, but not from a terminal)"}},
          {"--empty", {"", ""}, {"einen leeren Text zulassen", "allow an empty text"}},
          {"--binary",
           {"DATEI", "FILE"},
           {"DATEI als Binärnachricht schicken; ihr Betreff ist der Dateiname",
            "send FILE as a binary message; its subject is the file name"}},
          {"--comment",
           {"TEXT", "TEXT"},
           {"älterer Name der Beschreibung bei --binary",
            "older name of the description with --binary"}},
          {"--ref",
           {"MESSAGE-ID", "MESSAGE-ID"},
           {"die Nachricht, auf die diese antwortet", "the message this one answers"}}},
         {"Eine Nachricht schreiben und in den Ausgang legen (sie geht mit dem "
          "nächsten Netzanruf).",
          "Write a message and queue it in the outgoing board (it goes with the next "
          "call)."},
         {"\"MID: ID in den Ausgang gelegt\".", "\"MID: ID in den Ausgang gelegt\" (queued)."},
         {"", ""},
         runCompose});
    // The messages stay queued, yet runOutgoing opens the directory exclusively, because the
    // command writes buffer files. While another program holds the lock it therefore ends with
    // status 1.
    c.push_back({"outgoing",
                 {"", ""},
                 0,
                 0,
                 {JSON},
                 {"Die Ausgangspuffer des nächsten Netzanrufs schreiben; die Nachrichten "
                  "bleiben im Ausgang.",
                  "Write the outgoing buffers of the next call; the messages stay queued."},
                 {"Je Puffer eine Zeile: Pfad, Nachrichten; JSON: eine Liste von Objekten mit "
                  "file, messages.",
                  "One line per buffer: path, messages; JSON: a list of objects with file, "
                  "messages."},
                 {"", ""},
                 runOutgoing});
    // Without an operand runCall hands over an empty string, which cliCall reads as the active
    // box. A box name with a space must be one quoted word: "call MY BOX" is refused with BOX as
    // the surplus argument. An unknown box name ends with status 2, a failed call with 1.
    c.push_back({"call",
                 {"[BOXNAME]", "[BOXNAME]"},
                 0,
                 1,
                 {},
                 {"Ein Netzanruf der aktiven Box (oder der Box BOXNAME); im Sysopmodus der "
                  "Datenaustausch über Dateien.",
                  "A call of the active box (or of the box BOXNAME); in sysop mode the "
                  "exchange through files."},
                 {"Statuszeilen des Anrufs.", "The call's status lines."},
                 {"1: der Anruf ist fehlgeschlagen.", "1: the call failed."},
                 runCall});
    // The names here must agree with those cliBox handles, and so must the question whether a
    // value follows. An option added only here would reach cliBox and be refused there as unknown;
    // one added only there would be stopped by the parser. The pairs --janus/--janus2 and
    // --capi/--comport are checked in cliBox. runBox takes the lock even when the settings are
    // only shown.
    c.push_back({"box",
                 {"", ""},
                 0,
                 0,
                 {{"--name", {"BOX", "BOX"}, {"Name der Box", "the box's name"}},
                  {"--domain", {"DOMAIN", "DOMAIN"}, {"Domain der Box", "the box's domain"}},
                  {"--point", {"POINT", "POINT"}, {"Name des Points", "the point's name"}},
                  {"--user", {"NAME", "NAME"}, {"Name des Benutzers", "the user's name"}},
                  {"--number",
                   {"NUMMER", "NUMBER"},
                   {"Telefonnummer (bei TELNET host:port)", "phone number (host:port for TELNET)"}},
                  {"--port",
                   {"PORT", "PORT"},
                   {"TCP, TELNET, COM1..COM9 oder ein zeichenorientiertes Gerät (/dev/...)",
                    "TCP, TELNET, COM1..COM9 or a character device (/dev/...)"}},
                  {"--janus", {"", ""}, {"Anmeldung mit Janus", "log in with Janus"}},
                  {"--janus2", {"", ""}, {"Anmeldung mit Janus2", "log in with Janus2"}},
                  {"--capi", {"", ""}, {"ISDN über CAPI 2.0", "ISDN through CAPI 2.0"}},
                  {"--comport", {"", ""}, {"Modem am Port", "modem at the port"}},
                  {"--own-number", {"NUMMER", "NUMBER"}, {"eigene ISDN-Nummer", "own ISDN number"}},
                  {"--password-stdin",
                   {"", ""},
                   {"das Paßwort der Box aus der ersten Zeile der Standardeingabe",
                    "the box password from the first line of standard input"}},
                  JSON},
                 {"Die Anrufeinstellungen der aktiven Box zeigen oder setzen.",
                  "Show or set the call settings of the active box."},
                 {"Je Einstellung eine Zeile: Name mit Doppelpunkt, Wert (Box, Domain, Point, "
                  "User, Nummer, Port, Login, Packer, Paßwort: gesetzt oder leer, CAPI: ja "
                  "oder nein, Eigene Nummer); JSON: box, domain, point, user, number, port, "
                  "login, packer, passwordSet, capi, ownNumber.",
                  "One line per setting: name with a colon, value (Box, Domain, Point, User, "
                  "Nummer, Port, Login, Packer, Paßwort: gesetzt or leer, CAPI: ja or nein, "
                  "Eigene Nummer); JSON: box, domain, point, user, number, port, login, "
                  "packer, passwordSet, capi, ownNumber."},
                 {"", ""},
                 runBox});
    // The number of operands selects what happens: none shows everything, one shows a setting, two
    // set it. runSettings takes the lock only for two operands or --stdin, so "settings boxName"
    // works beside a running program while "settings boxName X" needs the directory to itself.
    c.push_back({"settings",
                 {"[NAME [WERT]]", "[NAME [VALUE]]"},
                 0,
                 2,
                 {{"--stdin",
                   {"", ""},
                   {"den Wert aus der ersten Zeile der Standardeingabe (für Paßwörter: "
                    "boxPassword, programPassword)",
                    "the value from the first line of standard input (for passwords: "
                    "boxPassword, programPassword)"}},
                  JSON},
                 {"Alle Einstellungen zeigen, eine zeigen oder eine setzen.",
                  "Show all settings, show one or set one."},
                 {"Je Einstellung eine Zeile: Name, Wert (ein Paßwort als gesetzt oder leer); "
                  "JSON: ein Objekt, je Name sein Wert als Text.",
                  "One line per setting: name, value (a password as gesetzt or leer); JSON: "
                  "an object, each name with its value as a text."},
                 {"", ""},
                 runSettings});
    // --port has another meaning here than in box. That is no conflict, since the parser looks an
    // option up only in the list of the command being run.
    c.push_back({"demo",
                 {"", ""},
                 0,
                 0,
                 {{"--port",
                   {"N", "N"},
                   {"Box 0 ruft die Testbox auf 127.0.0.1:N an",
                    "box 0 calls the test box at "
                    "127.0.0.1:N"}}},
                 {"Beispielbretter in ein leeres Datenverzeichnis einsortieren (zum Ansehen).",
                  "Sort sample boards into an empty data directory (to look at)."},
                 {"", ""},
                 {"", ""},
                 runDemo});
    // -1 leaves the number of operands open, for order and cancel with many names. The first
    // operand is the action, but the parser sees just a word and does not check it. "maps --create
    // order A B" reaches cliMaps as order, A, B, --create.
    c.push_back(
        {"maps",
         {"list|help|clearpm|holdon|holdoff | order NAME... | cancel NAME...",
          "list|help|clearpm|holdon|holdoff | order NAME... | cancel NAME..."},
         1,
         -1,
         {{"--create",
           {"", ""},
           {"bei order die Bretter gleich anlegen", "with order create the boards at once"}}},
         {"Einen Befehl an den Listenserver (Maps) in den Ausgang legen: Brettliste, "
          "Hilfe, Bretter bestellen oder abbestellen.",
          "Queue a command to the list server (Maps): board list, help, order or cancel "
          "boards."},
         {"", ""},
         {"", ""},
         runMaps});
    // The range of 2 to 3 covers all three forms: request with one address makes two operands,
    // decrypt and check with board and number make three. The parser checks the count alone, not
    // whether it fits the action. Status 3 is CLI_CANNOT_CHECK, which no other command uses.
    c.push_back({"pgp",
                 {"request ADRESSE | decrypt BRETT N | check BRETT N",
                  "request ADDRESS | decrypt BOARD N | check BOARD N"},
                 2,
                 3,
                 {{"--passphrase-stdin",
                   {"", ""},
                   {"die Passphrase aus der Standardeingabe (sonst gpg-agent)",
                    "the pass phrase from standard input (otherwise gpg-agent)"}}},
                 {"Einen Public-Key anfordern (in den Ausgang gelegt), eine Nachricht "
                  "entschlüsselt auf die Standardausgabe schreiben oder ihre Unterschrift "
                  "prüfen.",
                  "Request a public key (queued), write a message decrypted to standard "
                  "output or check its signature."},
                 {"", ""},
                 {"check: 0 gültige Unterschrift, 1 ungültige, 3 nicht prüfbar (kein "
                  "Schlüssel, kein PGP-Verzeichnis, nicht unterschrieben).",
                  "check: 0 good signature, 1 bad, 3 cannot be checked (no key, no PGP "
                  "directory, not signed)."},
                 runPgp});
    // From here to deleteboard the entries share runBoardCommand, which passes run.command on to
    // cliBoardCommand. The name is therefore also what selects the operation, and renaming an
    // entry here alone would break it. The third operand is optional, hence 2 to 3.
    c.push_back({"archive",
                 {"BRETT N [ARCHIVBRETT]", "BOARD N [ARCHIVEBOARD]"},
                 2,
                 3,
                 {},
                 {"Nachricht N archivieren (ins Hauptarchiv oder ins ARCHIVBRETT).",
                  "Archive message N (into the main archive or into ARCHIVEBOARD)."},
                 {"", ""},
                 {"", ""},
                 runBoardCommand});
    // The target has no default: "extract 5 3" has two operands of three and is refused with the
    // synopsis. Text on standard output must be asked for with "-".
    c.push_back({"extract",
                 {"BRETT N DATEI|-", "BOARD N FILE|-"},
                 3,
                 3,
                 {},
                 {"Den Text von Nachricht N in DATEI auslagern, mit - auf die Standardausgabe.",
                  "Write the text of message N into FILE, with - to standard output."},
                 {"Der Name der geschriebenen Datei.", "The name of the file written."},
                 {"", ""},
                 runBoardCommand});
    // The name is one operand, so "newboard A B" is refused with B as surplus. Options are passed
    // on after it: "newboard --hold 14 NEWS" becomes NEWS, --hold, 14.
    c.push_back({"newboard",
                 {"NAME", "NAME"},
                 1,
                 1,
                 {HOLD, COMMENT},
                 {"Ein Brett anlegen.", "Create a board."},
                 {"Der Name des Bretts.", "The board's name."},
                 {"", ""},
                 runBoardCommand});
    // The operand says which board, --name what it shall be called from then on. The id outlives a
    // new name, so a script that edits boards is better off addressing them by id. The parser also
    // accepts the command without any option.
    c.push_back({"editboard",
                 {"BRETT", "BOARD"},
                 1,
                 1,
                 {HOLD, COMMENT, {"--name", {"NAME", "NAME"}, {"neuer Name", "new name"}}},
                 {"Ein Brett ändern.", "Change a board."},
                 {"", ""},
                 {"", ""},
                 runBoardCommand});
    // At least one message number must follow the board. "delete 5" is refused as having too few
    // arguments and is never taken to mean the whole board, which is the task of deleteboard.
    c.push_back({"delete",
                 {"BRETT N...", "BOARD N..."},
                 2,
                 -1,
                 {},
                 {"Nachrichten löschen; gehaltene bleiben.", "Delete messages; held ones stay."},
                 {"", ""},
                 {"", ""},
                 runBoardCommand});
    // A missing operand widens the command to all boards instead of being an error, unlike in
    // delete. More than one board at a time is refused.
    c.push_back({"crunch",
                 {"[BRETT]", "[BOARD]"},
                 0,
                 1,
                 {},
                 {"Abgelaufene Nachrichten löschen (eines Bretts oder aller).",
                  "Delete expired messages (of one board or of all)."},
                 {"", ""},
                 {"", ""},
                 runBoardCommand});
    // One board for each run: a second name is refused while the words are parsed, before the
    // handler opens the data directory, so nothing has been deleted by then. --unsubscribe takes
    // no value.
    c.push_back({"deleteboard",
                 {"BRETT", "BOARD"},
                 1,
                 1,
                 {{"--unsubscribe",
                   {"", ""},
                   {"das Brett auch abbestellen", "also cancel the board's subscription"}}},
                 {"Ein Brett mit seinen Nachrichten löschen.", "Delete a board with its messages."},
                 {"", ""},
                 {"", ""},
                 runBoardCommand});
    // The operand count is unbounded, and none means all boards. That exactly one of --maildir and
    // --mbox is needed cannot be said in the table, so the parser lets through both or neither.
    // The help's example follows from names being stored in the DOS code page, where Ä is the
    // single byte 8E; in UTF-8 it would be the two bytes C3 84.
    c.push_back({"export",
                 {"[BRETT...]", "[BOARD...]"},
                 0,
                 -1,
                 {{"--maildir",
                   {"VERZEICHNIS", "DIRECTORY"},
                   {"als Maildir++, ein Ordner je Brett, das private Postfach als INBOX",
                    "as Maildir++, a folder a board, the private mailbox as INBOX"}},
                  {"--mbox",
                   {"DATEI", "FILE"},
                   {"als eine mbox-Datei (mboxrd)", "as one mbox file (mboxrd)"}}},
                 {"Bretter (ohne BRETT alle) für Mailprogramme ausgeben, mit genau einer der "
                  "beiden Angaben; ein weiterer Export ins selbe Ziel fügt nur die neuen "
                  "Nachrichten hinzu. Liest den Speicher nur, auch neben dem laufenden Programm. "
                  "Maildir-Ordner: die Ebenen des Brettnamens mit . verbunden; ., /, %, "
                  "Steuerzeichen und jedes Byte außerhalb von ASCII innerhalb einer Ebene als %XX "
                  "(die Hexziffern des gespeicherten Bytes, Ä wird %8E); das private Postfach ist "
                  "der oberste Ordner (INBOX).",
                  "Write boards (all without BOARD) for mail programs, with exactly one of the "
                  "two options; a further export into the same target adds only the new "
                  "messages. Only reads the store, also beside the running program. Maildir "
                  "folders: the levels of the board name joined by .; ., /, %, control "
                  "characters and every byte outside ASCII within a level as %XX (the hex digits "
                  "of the stored byte, Ä becomes %8E); the private mailbox is the top folder "
                  "(INBOX)."},
                 {"Eine Zeile je Brett: NAME: n neu, m schon exportiert; am Ende die Summe.",
                  "One line a board: NAME: n neu, m schon exportiert; the total at the end."},
                 {"", ""},
                 runExport});
    // runHelp opens no data directory, so help works before one exists. The operand must be a
    // command's exact name, as findCliCommand compares it; an unknown one ends with status 2.
    c.push_back({"help",
                 {"[BEFEHL]", "[COMMAND]"},
                 0,
                 1,
                 {},
                 {"Diese Hilfe, oder Aufruf, Angaben und Exit-Status eines Befehls.",
                  "This help, or the synopsis, options and exit statuses of one command."},
                 {"", ""},
                 {"", ""},
                 runHelp});
    return c;
}

}  // namespace

// Built once, at the first call, and never changed afterwards. References and pointers into the
// table, such as those findCliCommand returns, therefore stay valid while the program runs.
const std::vector<CliCommand>& cliCommands() {
    static const std::vector<CliCommand> commands = makeCommands();
    return commands;
}

// Compares whole names and case: neither "LIST" nor "li" finds list. The first match wins, so a
// second entry of the same name would never be reached. The result is null for an unknown name and
// must be tested before use, as runHelp does.
const CliCommand* findCliCommand(std::string_view name) {
    for (const CliCommand& command : cliCommands()) {
        if (command.name == name)
            return &command;
    }
    return nullptr;
}

// Descriptions only: parseCliCommandLine compares against names written out there, so an option
// added here is not accepted until it is handled there too. The range 0..9 in the text has to
// agree with the check in that function and with openCliApp.
const std::vector<CliOption>& cliGlobalOptions() {
    static const std::vector<CliOption> options = {
        {"--data",
         {"VERZEICHNIS", "DIRECTORY"},
         {"Datenverzeichnis (sonst $LORIVANE_DATA oder ~/.local/share/lorivane/)",
          "data directory (otherwise $LORIVANE_DATA or ~/.local/share/lorivane/)"}},
        {"--box",
         {"N", "N"},
         {"Serverbox 0..9 (sonst die zuletzt aktive)",
          "server box 0..9 (otherwise the last active one)"}},
        {"--help",
         {"", ""},
         {"diese Hilfe (nach einem Befehl: die des Befehls)",
          "this help (after a command: that command's)"}},
        {"--version", {"", ""}, {"Versionsnummer", "version number"}},
    };
    return options;
}

}  // namespace lv
