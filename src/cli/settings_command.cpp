#include "cli/settings_command.h"

#include "cli/cli_app.h"
#include "platform/terminal_text.h"
#include "settings/settings_fields.h"

namespace lv {

namespace {

constexpr int SETTINGS_OK = 0;
constexpr int SETTINGS_SAVE_FAILED = 1;
constexpr int SETTINGS_BAD_ARGUMENTS = 2;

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
            return "eine ganze Zahl (Bitfeld) von -2147483648 bis 4294967295";
        default:
            return "ein Text";
    }
}

void print(const SettingsFiles& files, const SettingsField& field, std::FILE* out) {
    printTerminalText(out, std::string(field.name) + "\t" + fieldValueText(files, field) + "\n");
}

}  // namespace

int cliSettings(App& app, const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
                std::FILE* err) {
    if (args.empty()) {
        for (const SettingsField& field : SETTINGS_FIELDS) {
            print(app.settings, field, out);
        }
        return SETTINGS_OK;
    }
    const SettingsField* field = findSettingsField(args[0]);
    if (field == nullptr) {
        std::fprintf(err, "lorivane-cli settings: unbekannte Einstellung %s\n", args[0].c_str());
        return SETTINGS_BAD_ARGUMENTS;
    }
    if (args.size() == 1) {
        print(app.settings, *field, out);
        return SETTINGS_OK;
    }
    if (args.size() > 2) {
        std::fprintf(err, "lorivane-cli settings: zu viele Angaben für %s\n", args[0].c_str());
        return SETTINGS_BAD_ARGUMENTS;
    }
    std::string value = args[1];
    if (value == "--stdin") {
        if (!readInputLine(in, value)) {
            std::fprintf(err, "lorivane-cli settings: keine Zeile auf der Eingabe\n");
            return SETTINGS_BAD_ARGUMENTS;
        }
    } else if (field->kind == FieldKind::Secret) {
        // On the command line other users could read it.
        std::fprintf(err, "lorivane-cli settings: %s nur mit --stdin\n", args[0].c_str());
        return SETTINGS_BAD_ARGUMENTS;
    }
    switch (setFieldFromText(app.settings, app.dataPath, *field, value)) {
        case FieldSet::BadValue:
            std::fprintf(err, "lorivane-cli settings: %s erwartet %s, nicht \"%s\"\n",
                         args[0].c_str(),
                         field->expects.empty() ? kindText(field->kind)
                                                : std::string(field->expects).c_str(),
                         value.c_str());
            return SETTINGS_BAD_ARGUMENTS;
        case FieldSet::PasswordNotHashed:
            std::fprintf(err, "lorivane-cli settings: Paßwort konnte nicht gesetzt werden\n");
            return SETTINGS_SAVE_FAILED;
        case FieldSet::NotSaved:
            std::fprintf(err, "lorivane-cli settings: Einstellungen nicht gespeichert\n");
            return SETTINGS_SAVE_FAILED;
        default:
            break;
    }
    print(app.settings, *field, out);
    return SETTINGS_OK;
}

}  // namespace lv
