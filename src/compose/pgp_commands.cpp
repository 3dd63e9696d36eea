#include "compose/pgp_commands.h"

#include "compose/support_files.h"
#include "settings/line_reader.h"
#include "system/services.h"

namespace lv {

std::string pgpProgram(const Settings& settings) {
    if (settings.pgpDirectory.empty())
        return {};
    std::string dir = settings.pgpDirectory;
    if (dir.back() != '/')
        dir += '/';
    return commandWord(dir + "pgp");
}

std::string commandWord(const std::string& path) {
    if (path.find(' ') == std::string::npos)
        return path;
    return "\"" + path + "\"";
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

std::string pgpSignCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " -bsa " + commandWord(dataPath + "text.txt");
}

std::string pgpEncryptCommand(const Settings& s, const std::string& dataPath,
                              std::string_view recipient, bool sign) {
    return pgpProgram(s) + (sign ? " -eas " : " -ea ") + commandWord(dataPath + "text.txt") +
           " \"" + std::string(recipient) + "\" -u\"" + s.pgpId + "\"";
}

std::string pgpExportKeyCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " -kxa \"" + s.pgpId + "\" " + commandWord(dataPath + "mykey.asc");
}

std::string pgpDecryptCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " " + commandWord(dataPath + "text.asc");
}

std::string pgpCheckCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " " + commandWord(dataPath + "text.asc") + " " +
           commandWord(dataPath + "text.txt");
}

std::string pgpAddKeyCommand(const Settings& s, const std::string& dataPath) {
    return pgpProgram(s) + " -ka " + commandWord(dataPath + "text.asc");
}

bool runPgp(App& app, const std::string& command) {
    return runAndWait(app.ui, app.clock, command, true, app.dataPath) >= 0;
}

bool readArmourText(const std::string& path, std::string_view beginLine, std::size_t compared,
                    std::string& text) {
    std::string bytes;
    if (!readWorkFile(path, bytes))
        return false;
    std::size_t pos = 0;
    std::string line;
    if (!readLine(bytes, pos, line) ||
        line.compare(0, compared, beginLine.substr(0, compared)) != 0)
        return false;
    readLine(bytes, pos, line);  // the version line
    std::string collected;
    while (readLine(bytes, pos, line)) {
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
    for (std::size_t i = 0; i < text.size(); i += PGP_ARMOUR_LINE)
        out.append(text.substr(i, PGP_ARMOUR_LINE)).append("\r\n");
    out.append(endLine).append("\r\n");
    return out;
}

void generateKeysCommand(App& app) {
    runAndWait(app.ui, app.clock, pgpGenerateKeysCommand(app.settings.settings), false,
               app.dataPath);
}

void listKeysCommand(App& app) {
    runAndWait(app.ui, app.clock, pgpListKeysCommand(app.settings.settings), false, app.dataPath);
}

}  // namespace lv
