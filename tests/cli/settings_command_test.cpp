// SPDX-License-Identifier: GPL-3.0-or-later
// lorivane-cli settings: listing every field, setting each kind of value, refusing a bad
// one without writing, and the two passwords from standard input.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

#include "cli/cli_app.h"
#include "cli/settings_command.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "settings/password.h"
#include "settings/settings_fields.h"
#include "support/temp_dir.h"

namespace lv::test {
namespace {

// Calls the settings command directly, with temporary files in place of the three standard
// streams, and checks what it prints, returns and stores. Each run() opens a new App on the same
// data directory, so a value set in one run and read in the next has passed through the files.
// files() takes a snapshot of both settings files, to show that a refused value changed nothing.
// The accepted and refused tables together mark the limits of the value kinds.
std::string contents(std::FILE* f) {
    // The stream was written last, and C requires a repositioning before it may be read.
    std::rewind(f);
    std::string s;
    char buf[256];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        // Appending by count keeps NUL bytes and copes with a last block shorter than the buffer.
        s.append(buf, n);
    }
    return s;
}

// One run of the command on a freshly opened data directory, as a new process would.
struct CliRun {
    int status = 0;
    std::string out;
    std::string err;
};

class SettingsCommand : public ::testing::Test {
  protected:
    CliRun run(const std::vector<std::string>& args, const std::string& input = "") {
        ScriptedUi ui;
        VirtualClock clock;
        App app(ui, clock);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
        // function that returns a result.
        EXPECT_TRUE(openCliApp(app, {dir.path(), 0}, true));
        std::FILE* in = std::tmpfile();
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        std::fputs(input.c_str(), in);
        // Goes back to the start so that the command reads the input just written and not the end
        // of the file.
        std::rewind(in);
        CliRun r;
        // No argument lists every field, a name alone prints that field, and a name with a value
        // sets it.
        r.status = cliSettings(app, args, in, out, err);
        r.out = contents(out);
        r.err = contents(err);
        std::fclose(in);
        std::fclose(out);
        std::fclose(err);
        return r;
    }
    std::string files() {
        // The separator keeps the end of one file apart from the start of the other in the
        // comparison.
        return readFile(dir.path() + "glori.dat") + "|" + readFile(dir.path() + "lori0.dat");
    }
    TempDir dir;
};

TEST_F(SettingsCommand, FreshSlotListsEveryFieldWithTheCallAndMapsDefaults) {
    const std::map<std::string_view, std::string_view> maps = {
        {"mapsUserName", "MAPS"},
        {"mapsSender", "MAPS"},
        {"mapsListSubject", "LIST OTHER BRETTER"},
        {"mapsListReplySubject", "RE: LIST OTHER BRETTER"},
        {"mapsAddSubject", "ADD"},
        {"mapsDelSubject", "DEL"},
        {"mapsHelpSubject", "HILFE *"},
        {"mapsClearPmSubject", "CLEARPM"},
        {"mapsHoldOnSubject", "HOLD ON"},
        {"mapsHoldOffSubject", "HOLD OFF"},
    };
    const CliRun r = run({});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected;
    // The expected text is built in the order of SETTINGS_FIELDS, so the listing must follow the
    // table. Fields with a default of their own are tested by name before the kind is looked at;
    // otherwise a number such as baudRate would be expected as 0.
    for (const SettingsField& f : SETTINGS_FIELDS) {
        expected += std::string(f.name) + "\t";
        if (maps.contains(f.name)) {
            expected += maps.at(f.name);
        } else if (f.name == "modemInit") {
            expected += "ATZ";
        } else if (f.name == "dialCommand") {
            expected += "ATD";
        } else if (f.name == "baudRate") {
            expected += "38400";
        } else if (f.name == "comPort") {
            expected += "TCP";
        } else if (f.name == "packCommand") {
            expected += "zip -j -q $A $F";
        } else if (f.name == "unpackCommand") {
            expected += "unzip -qq $A -d";
        } else if (f.name == "packerExtension") {
            expected += ".ZIP";
        } else if (f.name == "colourBackground") {
            expected += "16777215";
        } else if (f.name == "colourQuote1") {
            expected += "16711680";
        } else if (f.name == "colourQuote2") {
            expected += "16711935";
        } else if (f.name == "colourQuote3") {
            expected += "16776960";
        } else if (f.name == "colourQuote4") {
            expected += "255";
        } else if (f.kind == FieldKind::Secret) {
            expected += "leer";
        } else if (f.kind != FieldKind::Text) {
            // A text field without a default adds nothing here, and its line is the name, a tab
            // and the line end.
            expected += "0";
        }
        expected += "\n";
    }
    EXPECT_EQ(r.out, expected);
}

TEST_F(SettingsCommand, EveryKindRoundTripsThroughTheFiles) {
    struct Row {
        const char* name;
        const char* value;
        const char* stored;
    };
    // value is what is typed, stored what is printed back. Flag fields take unsigned input but
    // print as signed 32-bit numbers: 3221225472 - 4294967296 = -1073741824, and 4294967295
    // becomes -1 in the same way. boardTreeView turns 1 into -1.
    const Row rows[] = {
        {"boxName", "Über Box", "Über Box"},
        {"realName", "M\xFCller", "Müller"},  // not UTF-8: Windows-1252, as the files read it
        {"phoneNumber", "a\tb", "a b"},       // a control byte would end the line early
        {"dialAttempts", "-32768", "-32768"},
        {"copiesOut", "32767", "32767"},
        {"baudRate", "128000", "128000"},
        {"midCounter", "-2147483648", "-2147483648"},
        {"transferProtocol", "255", "255"},
        {"loginFormat", "1", "1"},
        {"boardTreeView", "1", "-1"},
        {"generalFlags", "3221225472", "-1073741824"},  // bits 30 and 31
        {"modemFlags", "-2147483391", "-2147483391"},
        {"referenceDate", "4294967295", "-1"},
        {"winterStart", "", ""},
    };
    for (const Row& row : rows) {
        const CliRun set = run({row.name, row.value});
        EXPECT_EQ(set.status, 0) << row.name << ": " << set.err;
        EXPECT_EQ(set.out, std::string(row.name) + "\t" + row.stored + "\n");
    }
    // Reading starts after the last write, so a field overwritten by a later set would show up
    // here.
    for (const Row& row : rows) {
        EXPECT_EQ(run({row.name}).out, std::string(row.name) + "\t" + row.stored + "\n");
    }
    EXPECT_EQ(run({"boardTreeView", "0"}).out, "boardTreeView\t0\n");
}

TEST_F(SettingsCommand, BadValueOrNameExitsTwoAndWritesNothing) {
    ASSERT_EQ(run({"boxName", "Box"}).status, 0);
    // Taken after a successful set, so the snapshot already holds a stored value that a refused
    // call must leave alone.
    const std::string before = files();
    // Several rows lie one step outside the accepted range: dialAttempts ends at 32767 and -32768,
    // transferProtocol at 255 and 0, generalFlags at 4294967295 and -2147483648. Blanks, a plus
    // sign, trailing letters and hexadecimal are refused as well. A password is not taken from the
    // arguments, and the last row fails because run() supplies empty input, which is not the same
    // as an empty line.
    const std::vector<std::vector<std::string>> rows = {
        {"dialAttempts", "32768"},      {"dialAttempts", "-32769"},
        {"dialAttempts", "12x"},        {"dialAttempts", ""},
        {"dialAttempts", " 5"},         {"dialAttempts", "+5"},
        {"transferProtocol", "256"},    {"transferProtocol", "-1"},
        {"boardTreeView", "2"},         {"baudRate", "2147483648"},
        {"generalFlags", "4294967296"}, {"generalFlags", "-2147483649"},
        {"midCounter", "0x10"},         {"unbekannt", "1"},
        {"boxName", "a", "b"},          {"boxPassword", "geheim"},
        {"programPassword", "geheim"},  {"boxPassword", "--stdin"},
    };
    for (const auto& args : rows) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 2) << args[0] << " " << (args.size() > 1 ? args[1] : "");
        EXPECT_FALSE(r.err.empty());
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(files(), before) << args[0];
    }
    // The message must name the field, so that the user can tell which setting was refused.
    const CliRun named = run({"dialAttempts", "99999"});
    EXPECT_NE(named.err.find("dialAttempts"), std::string::npos) << named.err;
}

TEST_F(SettingsCommand, PasswordsComeFromStandardInputAndAreNeverPrinted) {
    // The password is the first line without its CR LF; the second line must be ignored, as the
    // comparison with "geheim" below confirms.
    const CliRun box = run({"boxPassword", "--stdin"}, "geheim\r\nrest\n");
    EXPECT_EQ(box.status, 0) << box.err;
    EXPECT_EQ(box.out, "boxPassword\tgesetzt\n");
    const CliRun program = run({"programPassword", "--stdin"}, "Zugang\n");
    EXPECT_EQ(program.out, "programPassword\tgesetzt\n");
    const std::string listed = run({}).out;
    EXPECT_EQ(listed.find("geheim"), std::string::npos);
    EXPECT_EQ(listed.find("Zugang"), std::string::npos);
    // The box password must not stand in the files as readable text, yet opening them again has to
    // give back the original.
    EXPECT_EQ(files().find("geheim"), std::string::npos);

    // run() destroys its App before returning, so the stored values are examined in one opened
    // here.
    ScriptedUi ui;
    VirtualClock clock;
    App app(ui, clock);
    ASSERT_TRUE(openCliApp(app, {dir.path(), 0}, false));
    EXPECT_EQ(app.settings.point.boxPassword, "geheim");
    // The rule of the password dialog: compared without regard to letter case.
    EXPECT_TRUE(checkProgramPassword(app.settings.settings, "zugang"));

    // An empty line clears a password, with either kind of line end.
    EXPECT_EQ(run({"programPassword", "--stdin"}, "\n").out, "programPassword\tleer\n");
    EXPECT_EQ(run({"boxPassword", "--stdin"}, "\r\n").out, "boxPassword\tleer\n");
}

}  // namespace
}  // namespace lv::test
