// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/settings_command.h"

#include "cli/cli_app.h"
#include "cli/cli_voice.h"
#include "cli/json_output.h"
#include "platform/terminal_text.h"
#include "settings/settings_fields.h"

namespace lv {

namespace {

// Lists, shows or sets named settings, the number of arguments deciding which: none prints the
// whole field table, one prints a single field, two set it. The name is looked up before the
// arguments are counted, so an unknown name is reported first. After a successful set the field is
// read back and printed by the same function as a listing, so the output shows the value held, not
// the one typed.
const char* kindText(FieldKind kind) {
    switch (kind) {
        case FieldKind::Int16:
            return "eine ganze Zahl von -32768 bis 32767";
        case FieldKind::Int32:
            return "eine ganze Zahl von -2147483648 bis 2147483647";
        case FieldKind::Byte:
            return "eine ganze Zahl von 0 bis 255";
        case FieldKind::Boolean:
            return "0 oder 1";
        case FieldKind::Bits:
            // Spans the signed and the unsigned reading of 32 bits: -1 and 4294967295 are the same
            // bit pattern.
            return "eine ganze Zahl (Bitfeld) von -2147483648 bis 4294967295";
        // Secret fields end up here along with the other kinds not named above.
        default:
            return "ein Text";
    }
}

// The fields as NAME TAB VALUE lines (a TAB or line end inside a value would break the
// columns), or as one JSON object.
void print(const SettingsFiles& files, const std::vector<const SettingsField*>& fields,
           std::FILE* out, bool json) {
    nlohmann::json object = nlohmann::json::object();
    for (const SettingsField* field : fields) {
        const std::string value = fieldValueText(files, *field);
        // JSON keeps the value as it is, since its quoting escapes a TAB or line end; only the
        // plain line needs blanks.
        if (json)
            object[std::string(field->name)] = value;
        else
            printTerminalText(out,
                              std::string(field->name) + "\t" + blankControlBytes(value) + "\n");
    }
    if (json)
        printCliJson(out, object);
}

}  // namespace

int cliSettings(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                std::FILE* err, bool json) {
    if (args.empty()) {
        std::vector<const SettingsField*> all;
        // Pointers into the static table, so the listing follows the table's order.
        for (const SettingsField& field : SETTINGS_FIELDS) all.push_back(&field);
        print(app.settings, all, out, json);
        return CLI_OK;
    }
    const SettingsField* field = findSettingsField(args[0]);
    if (field == nullptr)
        return cliComplain(err, "unbekannte Einstellung " + args[0], CLI_USAGE);
    if (args.size() == 1) {
        print(app.settings, {field}, out, json);
        return CLI_OK;
    }
    if (args.size() > 2)
        return cliComplain(err, "zu viele Angaben für " + args[0], CLI_USAGE);
    std::string value = args[1];
    // The word itself cannot be set as a value from the command line; a line on the input can
    // still hold it.
    if (value == "--stdin") {
        if (!readInputLine(in, value))
            return cliComplain(err, "keine Zeile auf der Eingabe", CLI_USAGE);
    } else if (field->kind == FieldKind::Secret) {
        // On the command line other users could read it.
        return cliComplain(err, args[0] + " nur mit --stdin", CLI_USAGE);
    }
    // Only the default branch goes on to the printing below; the named results each return with
    // their own message. A refused 300 for a Byte field without its own `expects` text reads: NAME
    // erwartet eine ganze Zahl von 0 bis 255, nicht "300".
    switch (setFieldFromText(app.settings, app.dataPath, *field, value)) {
        case FieldSet::BadValue:
            return cliComplain(err,
                               args[0] + " erwartet " +
                                   (field->expects.empty() ? std::string(kindText(field->kind))
                                                           : std::string(field->expects)) +
                                   ", nicht \"" + value + "\"",
                               CLI_USAGE);
        case FieldSet::PasswordNotHashed:
            return cliComplain(err, "Paßwort konnte nicht gesetzt werden", CLI_FAILED);
        case FieldSet::NotSaved:
            return cliComplain(err, "Einstellungen nicht gespeichert", CLI_FAILED);
        default:
            break;
    }
    print(app.settings, {field}, out, json);
    return CLI_OK;
}

}  // namespace lv
