#include "cli/box_command.h"

#include <map>
#include <string_view>

#include "cli/cli_app.h"
#include "netcall/janus_login.h"
#include "platform/terminal_text.h"
#include "settings/call_defaults.h"
#include "settings/com_port.h"
#include "settings/settings.h"
#include "store/boards.h"

namespace lv {

namespace {

constexpr int BOX_OK = 0;
constexpr int BOX_SAVE_FAILED = 1;
constexpr int BOX_BAD_ARGUMENTS = 2;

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
    const auto line = [out](const char* key, const std::string& value) {
        printTerminalText(out, std::string(key) + ":\t" + value + "\n");
    };
    line("Box", p.boxName);
    line("Domain", p.domain);
    line("Point", p.pointName);
    line("User", p.userName);
    line("Nummer", p.phoneNumber);
    line("Port", p.comPort);
    line("Login", p.loginFormat == LOGIN_FORMAT_JANUS2 ? "Janus2" : "Janus");
    line("Packer", p.packCommand);
    line("Passwort", p.boxPassword.empty() ? "leer" : "gesetzt");
    line("CAPI", (p.modemFlags & MODEM_USE_CAPI) != 0 ? "ja" : "nein");
    line("Eigene Nummer", p.ownIsdnNumber);
}

}  // namespace

int cliBox(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err) {
    PointData& p = app.settings.point;
    PointData changed = p;
    bool passwordFromInput = false;
    // The choice of each pair as given, to refuse a command line that asks for both.
    std::string login, line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--janus" || a == "--janus2" || a == "--capi" || a == "--comport") {
            std::string& choice = a == "--janus" || a == "--janus2" ? login : line;
            if (!choice.empty() && choice != a) {
                std::fprintf(err, "lorivane-cli box: %s und %s schließen sich aus\n",
                             choice.c_str(), a.c_str());
                return BOX_BAD_ARGUMENTS;
            }
            choice = a;
        }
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
        const std::string& value = args[++i];
        if (a == "--port" && !namesComPort(value)) {
            std::fprintf(err, "lorivane-cli box: --port erwartet %s, nicht \"%s\"\n",
                         std::string(COM_PORT_CHOICES).c_str(), value.c_str());
            return BOX_BAD_ARGUMENTS;
        }
        // The settings file is line based: no control byte may end a value early.
        changed.*(option->second) = blankControlBytes(value);
    }
    if (passwordFromInput &&
        (!readInputLine(in, changed.boxPassword) || changed.boxPassword.empty())) {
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
