// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/pgp_commands.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "compose/pgp_status.h"
#include "compose/support_files.h"
#include "settings/line_reader.h"
#include "system/services.h"

namespace lv {
namespace {

// The pass phrase dialog; false when it was cancelled or left empty.
bool askPassphrase(Ui& ui, std::string& passphrase) {
    DialogForm d;
    d.title = "PGP-Passphrase";
    d.width = 300;
    d.height = 90;
    d.controls = {makeControl(ControlKind::Label, 0, "Passphrase", 10, 12, 80, 20),
                  makeControl(ControlKind::Password, PASSPHRASE_FIELD, "", 95, 10, 195, 22),
                  makeControl(ControlKind::DefaultButton, PASSPHRASE_OK, "&OK", 130, 45, 75, 25),
                  makeControl(ControlKind::Button, PASSPHRASE_CANCEL, "&Abbruch", 215, 45, 75, 25)};
    const int h = ui.openDialog(d);
    bool ok = false;
    // Events other than the two buttons and closing are passed over. Closing leaves `ok` false,
    // like the cancel button.
    for (;;) {
        const DialogEvent e = ui.waitDialogEvent(h);
        if (e.kind == DialogEventKind::Button &&
            (e.id == PASSPHRASE_OK || e.id == PASSPHRASE_CANCEL)) {
            ok = e.id == PASSPHRASE_OK;
            break;
        }
        if (e.kind == DialogEventKind::Close)
            break;
    }
    // Read while the dialog still exists, and on cancelling too, so the caller has to wipe the
    // string whatever is returned.
    passphrase = ui.controlText(h, PASSPHRASE_FIELD);
    ui.closeDialog(h);
    return ok && !passphrase.empty();
}

// The command with the pass phrase on the adapter's standard input (a pipe filled and
// closed before it starts; a dialog's text fits the pipe's buffer many times over).
int runWithPassphrase(App& app, const std::string& command, const std::string& passphrase,
                      int output) {
    int feed[2];
    if (pipe2(feed, O_CLOEXEC) != 0)
        return -1;
    std::string line = passphrase + "\n";
    // A short write counts as failure: the command is then not started and -1 is returned, the
    // same status as for a program that could not be started.
    const bool written =
        ::write(feed[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
    // This copy is overwritten as soon as it is in the pipe; the caller's string is the caller's
    // to wipe.
    std::fill(line.begin(), line.end(), '\0');
    ::close(feed[1]);
    int status = -1;
    if (written) {
        ProgramStreams streams;
        streams.input = feed[0];
        streams.output = output;
        // Tells the adapter to read the pass phrase from descriptor 0, its standard input, where
        // the pipe's read end is.
        streams.environment = {std::string(PGP_PASSPHRASE_FD) + "=0"};
        status = runAndWait(app.ui, app.clock, command, true, app.dataPath, streams);
    }
    ::close(feed[0]);
    return status;
}

}  // namespace

// Adds the slash only when it is missing: "/opt/pgp" and "/opt/pgp/" both lead to "/opt/pgp/pgp".
std::string pgpProgram(const Settings& settings) {
    if (settings.pgpDirectory.empty())
        return {};
    std::string dir = settings.pgpDirectory;
    if (dir.back() != '/')
        dir += '/';
    return commandWord(dir + "pgp");
}

std::string pgpGenerateKeysCommand(const Settings& s) {
    return pgpProgram(s) + " -kg";
}

std::string pgpListKeysCommand(const Settings& s) {
    return pgpProgram(s) + " -kv";
}

std::string pgpListKeyCommand(const Settings& s, std::string_view address) {
    return pgpProgram(s) + " -kv " + commandWord(std::string(address));
}

// -b keeps the signature apart from the text, -s signs and -a makes armour.
std::string pgpSignCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " -bsa " + commandWord(dataPath + "text.txt");
}

std::string pgpEncryptCommand(const Settings& s, const std::string& dataPath,
                              std::string_view recipient, bool sign) {
    // -eas encrypts and signs, -ea only encrypts. -u names the user's own key in both cases.
    return pgpProgram(s) + (sign ? " -eas " : " -ea ") + commandWord(dataPath + "text.txt") +
           " \"" + std::string(recipient) + "\" -u\"" + s.pgpId + "\"";
}

std::string pgpExportKeyCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " -kxa \"" + s.pgpId + "\" " + commandWord(dataPath + "mykey.asc");
}

// No output name is given; decryptMessage expects the plain text in "text", the input name without
// its ending.
std::string pgpDecryptCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " " + commandWord(dataPath + "text.asc");
}

// The order matters: first the signature, then the text it belongs to. checkSignature writes both
// files before running this.
std::string pgpCheckCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " " + commandWord(dataPath + "text.asc") + " " +
           commandWord(dataPath + "text.txt");
}

std::string pgpAddKeyCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " -ka " + commandWord(dataPath + "text.asc");
}

int runPgp(App& app, const std::string& command, int output) {
    ProgramStreams streams;
    streams.output = output;
    // The first run goes without a pass phrase, so nothing is asked when the agent already holds
    // it.
    int status = runAndWait(app.ui, app.clock, command, true, app.dataPath, streams);
    // A pass phrase given beforehand is tried once and its status is final; a wrong one does not
    // lead to the dialog.
    if (status == PGP_EXIT_PASSPHRASE && !app.compose.pgpPassphrase.empty())
        return runWithPassphrase(app, command, app.compose.pgpPassphrase, output);
    // Goes on only while the adapter still wants a pass phrase; any other status ends the loop.
    // After three wrong entries, or on cancelling, the caller gets PGP_EXIT_PASSPHRASE.
    for (int tries = 0; status == PGP_EXIT_PASSPHRASE && !app.batch && tries < PGP_PASSPHRASE_TRIES;
         ++tries) {
        std::string passphrase;
        const bool given = askPassphrase(app.ui, passphrase);
        if (given)
            status = runWithPassphrase(app, command, passphrase, output);
        // Wiped in each round, before the test that may leave the loop.
        std::fill(passphrase.begin(), passphrase.end(), '\0');
        if (!given)
            break;
    }
    return status;
}

int runPgpEncrypt(App& app, std::string_view recipient, bool sign) {
    const std::string command =
        pgpEncryptCommand(app.settings.settings, app.dataPath, recipient, sign);
    int status = runPgp(app, command);
    // The second run goes through runPgp again, so a signing command may ask for the pass phrase
    // once more. When the user declines, PGP_EXIT_UNCERTIFIED is returned.
    if (status == PGP_EXIT_UNCERTIFIED && !app.batch &&
        app.ui.askYesNo("Schlüssel von " + std::string(recipient) +
                            " ist nicht beglaubigt. Trotzdem verschlüsseln?",
                        "PGP", Icon::Question))
        status = runPgp(app, command + " " + std::string(PGP_ACCEPT_UNCERTIFIED));
    return status;
}

std::string pgpFailureText(int status) {
    switch (status) {
        case -1:
            return "PGP konnte nicht gestartet werden";
        // Success is a failure text here because callers ask after the expected result did not
        // appear, as decryptMessage does when the plain file is missing.
        case PGP_EXIT_OK:
            return "PGP hat keinen Text hinterlassen";
        case PGP_EXIT_PASSPHRASE:
            return "Passphrase fehlt oder ist falsch";
        case PGP_EXIT_UNCERTIFIED:
            return "Schlüssel des Empfängers ist nicht beglaubigt";
        default:
            return "PGP meldet Fehler " + std::to_string(status);
    }
}

bool readArmourText(const std::string& path, std::string_view beginLine, std::size_t compared,
                    std::string& text) {
    std::string bytes;
    if (!readWorkFile(path, bytes))
        return false;
    std::size_t pos = 0;
    std::string line;
    // Comparing a part lets the end of the line differ: 22 characters of the message line reach to
    // "-----BEGIN PGP MESSAGE". A shorter line does not match.
    if (!readLine(bytes, pos, line) ||
        line.compare(0, compared, beginLine.substr(0, compared)) != 0)
        return false;
    readLine(bytes, pos, line);  // the version line
    std::string collected;
    while (readLine(bytes, pos, line)) {
        // In armour a line beginning with '=' is the checksum. It is not kept, and buildArmour
        // writes none. The empty line after the version line adds nothing to the joined text.
        if (!line.empty() && line[0] == '=')
            break;
        collected += line;
    }
    text = std::move(collected);
    return true;
}

std::string buildArmour(std::string_view text, std::string_view beginLine,
                        std::string_view endLine) {
    std::string out;
    out.append(beginLine).append("\r\nVersion: 2.6\r\n\r\n");
    // substr stops at the end of the text, so 150 characters give lines of 64, 64 and 22. An empty
    // text gives no line at all.
    for (std::size_t i = 0; i < text.size(); i += PGP_ARMOUR_LINE)
        out.append(text.substr(i, PGP_ARMOUR_LINE)).append("\r\n");
    out.append(endLine).append("\r\n");
    return out;
}

void generateKeysCommand(App& app) {
    // Calls runAndWait directly, not runPgp: there is no pass phrase dialog, and the exit status
    // is dropped.
    runAndWait(app.ui, app.clock, pgpGenerateKeysCommand(app.settings.settings), false,
               app.dataPath);
}

void listKeysCommand(App& app) {
    runAndWait(app.ui, app.clock, pgpListKeysCommand(app.settings.settings), false, app.dataPath);
}

}  // namespace lv
