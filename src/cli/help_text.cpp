// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/help_text.h"

#include <string_view>
#include <vector>

#include "cli/cli_voice.h"

namespace lv {

namespace {

// Renders the command table as German terminal help or as a manual page in either language. The
// terminal functions fill their texts through wrapped(), while writeCliManPage leaves the filling
// to roff and only escapes the texts with roff(). Both draw on cliSynopsis, optionText,
// exitStatuses and the usage texts, so a change to one of these shows in both. Text passes through
// put() straight to the stream, so the order of the calls is the order of the output.
constexpr std::size_t HELP_WIDTH = 79;

// The pointer returned belongs to `text`; callers compare its first character with '\0' to see
// whether a text is empty, so neither language may be a null pointer.
const char* pick(const CliText& text, bool english) {
    return english ? text.en : text.de;
}

// Name and placeholder are joined by one blank, such as "--port N"; an option without a value
// stays a bare name, with no blank at its end.
std::string optionText(const CliOption& option, bool english) {
    std::string text = option.name;
    const std::string value = pick(option.value, english);
    if (!value.empty())
        text += " " + value;
    return text;
}

// `text` filled into lines of HELP_WIDTH, the first starting with `indent` blanks, the
// others with `hanging` (the default: as many).
std::string wrapped(std::string_view text, std::size_t indent, std::size_t hanging = 0) {
    // Zero stands for "same as `indent`", so lines that start at the margin after an indented
    // first line cannot be asked for.
    if (hanging == 0)
        hanging = indent;
    std::string result, line(indent, ' ');
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view word = text.substr(start, end - start);
        // A line ending in a blank holds only its indent so far, and a word is then placed without
        // a check: a word longer than the width gets a line of its own, uncut. Otherwise the blank
        // between the words counts too: with 70 characters in the line a word of 8 still fits (70
        // + 1 + 8 = 79), one of 9 starts a new line. Sizes are bytes, so an umlaut, two bytes in
        // UTF-8, counts double.
        if (!line.empty() && line.back() != ' ' && line.size() + 1 + word.size() > HELP_WIDTH) {
            result += line + "\n";
            line.assign(hanging, ' ');
        }
        // The indent already separates the first word from the margin; only a word after another
        // word needs a blank.
        if (!line.empty() && line.back() != ' ')
            line += ' ';
        line += word;
        // After the last word `end` is the text's size, so `start` passes it and the loop ends.
        start = end + 1;
    }
    // A line of nothing but indent is dropped, so an empty text yields an empty string and no
    // blank line.
    if (!line.empty() && line.back() != ' ')
        result += line + "\n";
    return result;
}

// One exit status and its meaning in both languages, for the terminal help and the manual page
// alike.
struct StatusLine {
    int status;
    CliText text;
};

// The list is built on the first call and kept until the program ends, so callers may hold the
// reference. Each number must stay a single digit and each German text non-empty, because the
// terminal help cuts the indent of the wrapped text by a fixed amount.
const std::vector<StatusLine>& exitStatuses() {
    static const std::vector<StatusLine> lines = {
        {0, {"erledigt.", "done."}},
        {1,
         {"der Vorgang ist fehlgeschlagen: ein Anruf, eine Datei, die nicht gelesen oder "
          "geschrieben werden konnte, eine ungültige Unterschrift, ein Datenverzeichnis, mit "
          "dem schon ein anderes Programm arbeitet.",
          "the operation failed: a call, a file that could not be read or written, a bad "
          "signature, a data directory another program works on."}},
        {2,
         {"die Befehlszeile ist falsch: ein unbekannter Befehl oder eine unbekannte Angabe, "
          "ein fehlendes oder überzähliges Argument, eine Zahl, die keine ist, ein Brett oder "
          "eine Nachricht, die es nicht gibt, ein Wert, den der Befehl ablehnt (ein Name, den "
          "ein anderes Brett hat, eine Haltezeit außerhalb des Bereichs), ein lesender Befehl "
          "ohne Datenverzeichnis. Es wurde nichts geändert.",
          "the command line is wrong: an unknown command or option, a missing or extra "
          "argument, a number that is not one, a board or message that does not exist, a "
          "value the command refuses (a name another board has, a hold time out of range), "
          "a reading command without a data directory. Nothing was changed."}},
        {3,
         {"nur pgp check: die Unterschrift ist nicht prüfbar (kein Schlüssel, kein "
          "PGP-Verzeichnis, nicht unterschrieben).",
          "pgp check only: the signature cannot be checked (no key, no PGP directory, not "
          "signed)."}},
    };
    return lines;
}

constexpr CliText USAGE{"lorivane-cli [ANGABEN] BEFEHL [ARGUMENTE] [ANGABEN]",
                        "lorivane-cli [OPTIONS] COMMAND [ARGUMENTS] [OPTIONS]"};
constexpr CliText OPTION_FORMS{
    "Angaben stehen vor oder nach den Argumenten; ein Wert folgt als nächstes Wort oder nach "
    "einem Gleichheitszeichen (--data=VERZEICHNIS); -- beendet die Angaben, was folgt, sind "
    "Argumente. Ein BRETT ist die ID, die boards zeigt, oder der genaue Name des Bretts. "
    "Fehler stehen auf der Standardfehlerausgabe als \"lorivane-cli: BEFEHL: TEXT\".",
    "Options stand before or after the arguments; a value follows as the next word or after "
    "an equals sign (--data=DIRECTORY); -- ends the options, what follows are arguments. A "
    "BOARD is the id that boards shows or the board's exact name. Errors go to standard "
    "error as \"lorivane-cli: COMMAND: TEXT\"."};

// A text for roff: a leading dot or quote would be a request, a backslash an escape, and
// a minus is a hyphen unless escaped.
std::string roff(std::string_view text) {
    // Works character by character, so "lorivane-cli" becomes "lorivane\-cli" and a backslash
    // becomes "\e". The result is for text lines and macro arguments; running a finished request
    // through it would disable its leading dot.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // "\&" is a character of no width that keeps the dot or quote from being the first on the
    // line. Only the start of the whole text is looked at, so in a text of several lines the later
    // ones must not begin with a dot or a single quote.
    if (!out.empty() && (out[0] == '.' || out[0] == '\''))
        out.insert(0, "\\&");
    return out;
}

// fputs adds no line end of its own, so each caller supplies it.
void put(std::FILE* out, const std::string& text) {
    std::fputs(text.c_str(), out);
}

}  // namespace

// Options are put in brackets after the operands, and a repeatable one gets dots behind the
// bracket: a command "demo" with the option "--port" and the value "N" gives "demo [--port N]", or
// "demo [--port N]..." if it could be repeated. The text is plain; the manual page still has to
// escape it.
std::string cliSynopsis(const CliCommand& command, bool english) {
    std::string text = command.name;
    const std::string operands = pick(command.operands, english);
    if (!operands.empty())
        text += " " + operands;
    for (const CliOption& option : command.options)
        text += " [" + optionText(option, english) + (option.repeatable ? "]..." : "]");
    return text;
}

// Takes everything from the tables, so a new command or general option appears here without a
// change. `out` is standard error when the program was called without a command.
void printCliHelp(std::FILE* out) {
    put(out, std::string("Aufruf: ") + USAGE.de + "\n");
    put(out, wrapped(OPTION_FORMS.de, 0));
    put(out, "Allgemeine Angaben:\n");
    for (const CliOption& option : cliGlobalOptions()) {
        put(out, "  " + optionText(option, false) + "\n");
        put(out, wrapped(option.text.de, 6));
    }
    put(out, "Befehle (help BEFEHL zeigt Angaben, Ausgabe und Exit-Status eines Befehls):\n");
    for (const CliCommand& command : cliCommands()) {
        // Continued lines of a long synopsis hang at 4, between the synopsis at 2 and the
        // description at 6, so the three can be told apart.
        put(out, wrapped(cliSynopsis(command, false), 2, 4));
        put(out, wrapped(command.text.de, 6));
    }
    put(out, "Exit-Status:\n");
    // wrapped() indents by 4, and substr(3) leaves one of these blanks. Two blanks, the digit and
    // that one blank make 4 columns again, so the first line is flush with the following ones: "
    // 0 erledigt." A status of two digits would shift it.
    for (const StatusLine& line : exitStatuses())
        put(out, "  " + std::to_string(line.status) + wrapped(line.text.de, 4).substr(3));
}

// Sections without content are left out with their heading. The command's own remarks on its
// status come last, after the general list they add to.
void printCommandHelp(std::FILE* out, const CliCommand& command) {
    put(out, wrapped("Aufruf: lorivane-cli " + cliSynopsis(command, false), 0, 4));
    put(out, wrapped(command.text.de, 2));
    if (!command.options.empty()) {
        put(out, "Angaben:\n");
        for (const CliOption& option : command.options) {
            put(out, "  " + optionText(option, false) + "\n");
            put(out, wrapped(option.text.de, 6));
        }
    }
    if (*command.output.de != '\0') {
        put(out, "Ausgabe:\n");
        put(out, wrapped(command.output.de, 2));
    }
    put(out, "Exit-Status:\n");
    for (const StatusLine& line : exitStatuses()) {
        // The status for signatures that cannot be checked concerns a single command, so the
        // general list stops short of it here; printCliHelp and the manual page show it.
        if (line.status < CLI_CANNOT_CHECK)
            put(out, "  " + std::to_string(line.status) + wrapped(line.text.de, 4).substr(3));
    }
    if (*command.status.de != '\0')
        put(out, wrapped(command.status.de, 2));
}

// Writes the page from top to bottom in one pass. The helpers below end each piece with a line
// end, which roff needs because a request counts only at the start of a line.
void writeCliManPage(std::FILE* out, bool english) {
    // Headings are written without escaping, so they must be free of backslashes and hyphens that
    // matter; "EXIT-STATUS" gets by as it is.
    const auto section = [&](const char* de, const char* en) {
        put(out, std::string(".SH ") + (english ? en : de) + "\n");
    };
    const auto paragraph = [&](std::string_view text) { put(out, roff(text) + "\n"); };
    // ".TP" takes the next line as the tag and the text after it as the indented body, so the tag
    // must stay on one line.
    const auto item = [&](const std::string& tag, std::string_view text) {
        put(out, ".TP\n.B " + roff(tag) + "\n");
        paragraph(text);
    };
    // This line bypasses roff(), hence the hyphen escaped by hand. The version is joined to its
    // neighbours by the compiler, so LORIVANE_VERSION_TEXT has to be a string literal.
    put(out, std::string(".TH LORIVANE\\-CLI 1 \"\" \"Lorivane " LORIVANE_VERSION_TEXT "\" \"") +
                 (english ? "User Commands" : "Benutzerbefehle") + "\"\n");
    section("NAME", "NAME");
    // The form "name - description" on one line is what the manual page index reads for whatis and
    // apropos.
    paragraph(english ? "lorivane-cli - Lorivane without a window, for scripts"
                      : "lorivane-cli - Lorivane ohne Fenster, für Skripte");
    section("ÜBERSICHT", "SYNOPSIS");
    put(out, ".B " + roff(pick(USAGE, english)) + "\n");
    section("BESCHREIBUNG", "DESCRIPTION");
    paragraph(english ? "lorivane-cli works on the same data as lorivane(1), without a window "
                        "and without questions: it shows boards and messages, sorts buffers, "
                        "writes messages, calls the box and sets up the box. Only one program "
                        "at a time works on a data directory; the commands that only read "
                        "share it. Output is UTF-8, in German."
                      : "lorivane-cli arbeitet auf denselben Daten wie lorivane(1), ohne "
                        "Fenster und ohne Rückfragen: Bretter und Nachrichten zeigen, Puffer "
                        "einsortieren, Nachrichten schreiben, die Box anrufen und einrichten. "
                        "Nur ein Programm arbeitet zur selben Zeit auf einem "
                        "Datenverzeichnis; die Befehle, die nur lesen, teilen es sich. Die "
                        "Ausgabe ist UTF-8, auf Deutsch.");
    // Without a paragraph request roff would fill the next text into the same paragraph, since a
    // line end alone does not separate them.
    put(out, ".PP\n");
    paragraph(pick(OPTION_FORMS, english));
    put(out, ".PP\n");
    paragraph(english ? "The lines of the tab-separated output have the columns named for "
                        "each command, without a header; tabs and line ends inside a value "
                        "are replaced by blanks."
                      : "Die Zeilen der Ausgabe haben die bei jedem Befehl genannten Spalten, "
                        "durch Tabulatoren getrennt, ohne Kopfzeile; Tabulatoren und "
                        "Zeilenenden in einem Wert werden zu Leerzeichen.");
    section("ALLGEMEINE ANGABEN", "OPTIONS");
    for (const CliOption& option : cliGlobalOptions())
        item(optionText(option, english), pick(option.text, english));
    section("BEFEHLE", "COMMANDS");
    for (const CliCommand& command : cliCommands()) {
        item(cliSynopsis(command, english), pick(command.text, english));
        for (const CliOption& option : command.options) {
            // ".RS" moves the option's item inside the command's and ".RE" moves back. Each option
            // has its own pair, so the indent is level again for the next option and for the
            // output text below.
            put(out, ".RS\n");
            item(optionText(option, english), pick(option.text, english));
            put(out, ".RE\n");
        }
        if (*pick(command.output, english) != '\0') {
            // ".IP" without a tag starts a new paragraph at the item's indent, so the text still
            // belongs to the command above instead of returning to the margin.
            put(out, ".IP\n");
            paragraph(std::string(english ? "Output: " : "Ausgabe: ") +
                      pick(command.output, english));
        }
        if (*pick(command.status, english) != '\0') {
            put(out, ".IP\n");
            paragraph(std::string(english ? "Exit status " : "Exit-Status ") +
                      pick(command.status, english));
        }
    }
    section("EXIT-STATUS", "EXIT STATUS");
    // All statuses are listed here, including the one that printCommandHelp leaves out.
    for (const StatusLine& line : exitStatuses())
        item(std::to_string(line.status), pick(line.text, english));
    section("UMGEBUNG", "ENVIRONMENT");
    item("LORIVANE_DATA", english ? "the data directory when --data is not given."
                                  : "das Datenverzeichnis, wenn --data fehlt.");
    item("XDG_DATA_HOME", english
                              ? "without LORIVANE_DATA the data directory is "
                                "$XDG_DATA_HOME/lorivane/ (without it ~/.local/share/lorivane/)."
                              : "ohne LORIVANE_DATA ist das Datenverzeichnis "
                                "$XDG_DATA_HOME/lorivane/ (ohne sie ~/.local/share/lorivane/).");
    item("XDG_RUNTIME_DIR, TMPDIR",
         english ? "where temporary files of the programs it starts go."
                 : "wohin Zwischendateien der gestarteten Programme kommen.");
    item("LORIVANE_CAPI_LIB",
         english ? "the CAPI 2.0 library for ISDN calls (otherwise libcapi20.so.3)."
                 : "die CAPI-2.0-Bibliothek für ISDN-Anrufe (sonst libcapi20.so.3).");
    item("LORIVANE_CAPI_TRACE",
         english ? "when set, the CAPI messages of a call are written to the protocol."
                 : "wenn gesetzt, kommen die CAPI-Nachrichten eines Anrufs ins Protokoll.");
    section("DATEIEN", "FILES");
    item("~/.local/share/lorivane/",
         english ? "the default data directory." : "das Datenverzeichnis ohne Angabe.");
    item("glori.dat", english ? "the settings of all boxes, in the data directory."
                              : "die Einstellungen aller Boxen, im Datenverzeichnis.");
    item("lori0.dat ... lori9.dat",
         english ? "the settings of the boxes 0 to 9." : "die Einstellungen der Boxen 0 bis 9.");
    item("lorivane.lpo", english ? "the number of the active box." : "die Nummer der aktiven Box.");
    item("lorb0.dat ... lorb9.dat",
         english ? "the board lists of the boxes 0 to 9." : "die Brettlisten der Boxen 0 bis 9.");
    item("msgs0/ ... msgs9/",
         english ? "the boards' message files (ID.inx, ID.dat; ID is the board's id)."
                 : "die Nachrichtendateien der Bretter (ID.inx, ID.dat; ID ist die des Bretts).");
    item("lvlog.txt",
         english ? "the protocol of calls and faults." : "das Protokoll der Anrufe und Fehler.");
    section("BEISPIELE", "EXAMPLES");
    // `lines` is shown as it stands: ".nf" stops the filling, so line ends and leading blanks
    // survive, and ".fi" turns it on again for the next paragraph. roff() guards only the first
    // character, so no later line of an example may start with a dot or a single quote.
    const auto example = [&](const char* de, const char* en, const char* lines) {
        paragraph(english ? en : de);
        put(out, ".PP\n.nf\n.RS\n" + roff(lines) + "\n.RE\n.fi\n.PP\n");
    };
    example("Jede Nacht um drei die Box anrufen (crontab):",
            "Call the box every night at three (crontab):",
            "0 3 * * * lorivane-cli call >>\"$HOME/anruf.log\" 2>&1");
    example("Einen Puffer einsortieren und die neuen Nachrichten des Postfachs als JSON zeigen:",
            "Sort a buffer and show the new messages of the mailbox as JSON:",
            "lorivane-cli import --delete puffer.zip &&\n"
            "  lorivane-cli list 0 --json | python3 -c 'import json, sys\n"
            "for m in json.load(sys.stdin):\n"
            "    if m[\"new\"]: print(m[\"sender\"], m[\"subject\"])'");
    example("Eine Nachricht aus einer Pipe schreiben:", "Compose a message from a pipe:",
            "df -h | lorivane-cli compose --to sysop@box.de --subject Plattenplatz");
    section("SIEHE AUCH", "SEE ALSO");
    // ".BR" sets its arguments alternately in bold and roman, the name bold and the section plain.
    // The requests are written raw, so the hyphen is escaped by hand.
    put(out, ".BR lorivane (1),\n.BR lorivane\\-testbox (1)\n");
}

}  // namespace lv
