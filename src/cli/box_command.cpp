#include "cli/box_command.h"

#include <map>
#include <string_view>

#include "netcall/janus_login.h"
#include "settings/settings.h"
#include "store/boards.h"

namespace lv {

namespace {

constexpr int BOX_OK = 0;
constexpr int BOX_SAVE_FAILED = 1;
constexpr int BOX_BAD_ARGUMENTS = 2;

constexpr const char* ZIP_PACK = "zip -j -q $A $F";
constexpr const char* ZIP_UNPACK = "unzip -o -j -qq $A -d";
constexpr const char* ZIP_EXTENSION = ".ZIP";
constexpr std::int32_t DEFAULT_BAUD = 38400;

// The options that set a text of the point data; values are UTF-8 like the settings.
const std::map<std::string_view, std::string PointData::*> TEXT_OPTIONS = {
    {"--name", &PointData::boxName},
    {"--domain", &PointData::domain},
    {"--point", &PointData::pointName},
    {"--user", &PointData::userName},
    {"--number", &PointData::phoneNumber},
    {"--port", &PointData::comPort},
    {"--own-number", &PointData::ownIsdnNumber},
};

void show(const PointData& p, std::FILE* out) {
    std::fprintf(out, "Box:\t%s\n", p.boxName.c_str());
    std::fprintf(out, "Domain:\t%s\n", p.domain.c_str());
    std::fprintf(out, "Point:\t%s\n", p.pointName.c_str());
    std::fprintf(out, "User:\t%s\n", p.userName.c_str());
    std::fprintf(out, "Nummer:\t%s\n", p.phoneNumber.c_str());
    std::fprintf(out, "Port:\t%s\n", p.comPort.c_str());
    std::fprintf(out, "Login:\t%s\n", p.loginFormat == LOGIN_FORMAT_JANUS2 ? "Janus2" : "Janus");
    std::fprintf(out, "Packer:\t%s\n", p.packCommand.c_str());
    std::fprintf(out, "Passwort:\t%s\n", p.boxPassword.empty() ? "leer" : "gesetzt");
    std::fprintf(out, "CAPI:\t%s\n", (p.modemFlags & MODEM_USE_CAPI) != 0 ? "ja" : "nein");
    std::fprintf(out, "Eigene Nummer:\t%s\n", p.ownIsdnNumber.c_str());
}

bool readPassword(std::FILE* in, std::string& password) {
    password.clear();
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) {
        password += static_cast<char>(c);
    }
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return !password.empty();
}

// A fresh slot has neither packer nor modem commands; a call needs both.
void fillCallDefaults(PointData& p) {
    if (p.packCommand.empty()) {
        p.packCommand = ZIP_PACK;
        p.unpackCommand = ZIP_UNPACK;
        p.packerExtension = ZIP_EXTENSION;
    }
    if (p.comPort.empty()) {
        p.comPort = "TCP";
    }
    if (p.modemInit.empty()) {
        p.modemInit = "ATZ";
    }
    if (p.dialCommand.empty()) {
        p.dialCommand = "ATD";
    }
    if (p.baudRate <= 0) {
        p.baudRate = DEFAULT_BAUD;
    }
}

}  // namespace

int cliBox(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err) {
    PointData& p = app.settings.point;
    PointData changed = p;
    bool passwordFromInput = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--janus" || a == "--janus2") {
            changed.loginFormat = a == "--janus2" ? LOGIN_FORMAT_JANUS2 : 0;
            continue;
        }
        // "CAPI 2.0 statt COMPORT verwenden"
        if (a == "--capi" || a == "--comport") {
            changed.modemFlags = a == "--capi" ? changed.modemFlags | MODEM_USE_CAPI
                                               : changed.modemFlags & ~MODEM_USE_CAPI;
            continue;
        }
        if (a == "--password-stdin") {
            passwordFromInput = true;
            continue;
        }
        auto option = TEXT_OPTIONS.find(a);
        if (option == TEXT_OPTIONS.end()) {
            std::fprintf(err, "lorivane-cli box: unbekannte Angabe %s\n", a.c_str());
            return BOX_BAD_ARGUMENTS;
        }
        if (i + 1 >= args.size()) {
            std::fprintf(err, "lorivane-cli box: %s braucht einen Wert\n", a.c_str());
            return BOX_BAD_ARGUMENTS;
        }
        // The settings file is line based: no control byte may end a value early.
        changed.*(option->second) = blankControlBytes(args[++i]);
    }
    if (passwordFromInput && !readPassword(in, changed.boxPassword)) {
        std::fprintf(err, "lorivane-cli box: kein Passwort auf der Eingabe\n");
        return BOX_BAD_ARGUMENTS;
    }
    if (!args.empty()) {
        fillCallDefaults(changed);
        p = changed;
        if (!saveSettings(app.settings, app.dataPath)) {
            std::fprintf(err, "lorivane-cli box: Einstellungen nicht gespeichert\n");
            return BOX_SAVE_FAILED;
        }
    }
    show(p, out);
    return BOX_OK;
}

}  // namespace lv
