// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/box_command.h"

#include <map>
#include <string_view>

#include "cli/cli_app.h"
#include "cli/cli_voice.h"
#include "cli/json_output.h"
#include "netcall/janus_login.h"
#include "platform/terminal_text.h"
#include "settings/call_defaults.h"
#include "settings/com_port.h"
#include "settings/settings.h"
#include "store/boards.h"

namespace lv {

namespace {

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

void show(const PointData& p, std::FILE* out, bool json) {
    // Anything but the Janus2 value is shown as Janus, which matches --janus storing 0 in cliBox.
    const bool janus2 = p.loginFormat == LOGIN_FORMAT_JANUS2;
    const bool capi = (p.modemFlags & MODEM_USE_CAPI) != 0;
    if (json) {
        printCliJson(out, {{"box", p.boxName},
                           {"domain", p.domain},
                           {"point", p.pointName},
                           {"user", p.userName},
                           {"number", p.phoneNumber},
                           {"port", p.comPort},
                           {"login", janus2 ? "Janus2" : "Janus"},
                           {"packer", p.packCommand},
                           {"passwordSet", !p.boxPassword.empty()},
                           {"capi", capi},
                           {"ownNumber", p.ownIsdnNumber}});
        // The two forms never mix on `out`: with JSON the lines below are not reached.
        return;
    }
    // One setting a line: a TAB or line end inside a value would break the columns.
    const auto line = [out](const char* key, const std::string& value) {
        printTerminalText(out, std::string(key) + ":\t" + blankControlBytes(value) + "\n");
    };
    line("Box", p.boxName);
    line("Domain", p.domain);
    line("Point", p.pointName);
    line("User", p.userName);
    line("Nummer", p.phoneNumber);
    line("Port", p.comPort);
    line("Login", janus2 ? "Janus2" : "Janus");
    line("Packer", p.packCommand);
    line("Paßwort", p.boxPassword.empty() ? "leer" : "gesetzt");
    line("CAPI", capi ? "ja" : "nein");
    line("Eigene Nummer", p.ownIsdnNumber);
}

}  // namespace

int cliBox(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err, bool json) {
    PointData& p = app.settings.point;
    // Options are collected in this copy, so each refusal below can return at once with the App's
    // settings untouched.
    PointData changed = p;
    bool passwordFromInput = false;
    // The choice of each pair as given, to refuse a command line that asks for both.
    std::string login, line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--janus" || a == "--janus2" || a == "--capi" || a == "--comport") {
            // Two independent pairs share this check: the login choice and the line choice.
            // "--janus2 --capi" therefore passes, as each fills a string of its own.
            std::string& choice = a == "--janus" || a == "--janus2" ? login : line;
            // Giving the same choice twice is harmless; "--janus --janus2" is refused because
            // `login` already holds the other word.
            if (!choice.empty() && choice != a) {
                return cliComplain(err, choice + " und " + a + " schließen sich aus", CLI_USAGE);
            }
            choice = a;
        }
        if (a == "--janus" || a == "--janus2") {
            changed.loginFormat = a == "--janus2" ? LOGIN_FORMAT_JANUS2 : 0;
            continue;
        }
        // "CAPI 2.0 statt COMPORT verwenden"
        if (a == "--capi" || a == "--comport") {
            // Sets or clears the CAPI bit alone; the other modem flags keep what the settings
            // held.
            changed.modemFlags = a == "--capi" ? changed.modemFlags | MODEM_USE_CAPI
                                               : changed.modemFlags & ~MODEM_USE_CAPI;
            continue;
        }
        if (a == "--password-stdin") {
            passwordFromInput = true;
            continue;
        }
        // parseCliCommandWords has split "--name=X" into two words by now, so the bare option name
        // is looked up here.
        auto option = TEXT_OPTIONS.find(a);
        if (option == TEXT_OPTIONS.end())
            return cliComplain(err, "unbekannte Angabe " + a, CLI_USAGE);
        if (i + 1 >= args.size())
            return cliComplain(err, a + " braucht einen Wert", CLI_USAGE);
        // Stepping `i` here makes the loop pass over the value, so a value such as "--capi" is
        // stored as text and not read as an option.
        const std::string& value = args[++i];
        if (a == "--port" && !namesComPort(value))
            return cliComplain(
                err,
                "--port erwartet " + std::string(COM_PORT_CHOICES) + ", nicht \"" + value + "\"",
                CLI_USAGE);
        // The settings file is line based: no control byte may end a value early.
        changed.*(option->second) = blankControlBytes(value);
    }
    // The input is read only when asked for, and after the whole command line was accepted.
    // readInputLine also succeeds on an empty line, so emptiness is tested separately: a password
    // cannot be cleared this way.
    if (passwordFromInput &&
        (!readInputLine(in, changed.boxPassword) || changed.boxPassword.empty()))
        return cliComplain(err, "kein Paßwort auf der Eingabe", CLI_USAGE);
    // `args` never holds --json, which the parser keeps in run.json, so "box --json" is still a
    // plain display and saves nothing.
    if (!args.empty()) {
        // The defaults go into the copy before it replaces the settings, so what is saved and what
        // is shown below include them.
        fillCallDefaults(changed);
        p = changed;
        if (!saveSettings(app.settings, app.dataPath))
            return cliComplain(err, "Einstellungen nicht gespeichert", CLI_FAILED);
    }
    // `p` refers to the App's settings, so after a change this prints the new values.
    show(p, out, json);
    return CLI_OK;
}

}  // namespace lv
