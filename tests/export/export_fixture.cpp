// SPDX-License-Identifier: GPL-3.0-or-later
#include "export_fixture.h"

#include <gtest/gtest.h>

namespace lv::test {
namespace {

// Runs the command line program and a Python reader as child processes and turns their text output
// into values the tests compare. Calls to the program go through cli, which puts the data
// directory in front; the constructor sets up the box before a test can import or export. The
// reader's lines carry values in hex, so blanks and line breaks inside a value cannot break the
// line format.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

std::string zcMessage(const std::vector<std::string>& lines, const std::string& body) {
    std::string m;
    for (const std::string& l : lines) m += l + "\r\n";
    // LEN counts the bytes of the body as given: "x\r\n" gives LEN: 3.
    return m + "LEN: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ReadMessage::operator[](const std::string& field) const {
    const auto it = fields.find(field);
    return it == fields.end() || it->second.empty() ? "" : it->second.front();
}

ExportStore::ExportStore() {
    const CliOutcome box =
        cli({"box", "--name", "BOXP", "--point", "PUNKT", "--user", "PIA", "--domain", ".zer"});
    EXPECT_EQ(box.status, 0) << box.err;
}

CliOutcome ExportStore::cli(std::vector<std::string> args) const {
    CliProcess p;
    args.insert(args.begin(), {"--data", dataDir()});
    p.args = std::move(args);
    return runCli(p);
}

CliOutcome ExportStore::exportTo(const std::vector<std::string>& args) const {
    std::vector<std::string> all{"export"};
    all.insert(all.end(), args.begin(), args.end());
    return cli(all);
}

int ExportStore::import(const std::string& buffer) {
    // Lies beside the targets and stays there; the next import overwrites it.
    const std::string path = outDir() + "eingang.puf";
    writeFile(path, buffer);
    const CliOutcome r = cli({"import", path});
    EXPECT_EQ(r.status, 0) << r.err;
    // The number starts 10 characters on, the length of the label; -1 tells the caller that the
    // label was missing.
    const std::size_t at = r.out.find("abgelegt: ");
    return at == std::string::npos ? -1 : std::stoi(r.out.substr(at + 10));
}

std::vector<ReadMessage> readExport(const std::string& format, const std::string& path,
                                    const std::string& partsDir) {
    CliProcess p;
    p.program = "/usr/bin/env";
    p.args = {"python3", std::string(LV_SOURCE_DIR) + "/tests/export/read_export.py", format, path};
    if (!partsDir.empty())
        p.args.push_back(partsDir);
    const CliOutcome r = runCli(p);
    EXPECT_EQ(r.status, 0) << r.err;
    // The last entry is the one being filled: an "end" line closes it and opens another. Two "end"
    // lines leave three entries, and the empty third is dropped after the loop.
    std::vector<ReadMessage> messages(1);
    std::size_t pos = 0;
    while (pos < r.out.size()) {
        std::size_t end = r.out.find('\n', pos);
        if (end == std::string::npos)
            end = r.out.size();
        const std::string line = r.out.substr(pos, end - pos);
        pos = end + 1;
        if (line == "end") {
            messages.emplace_back();
            continue;
        }
        // A line without a blank is a field with an empty value, so has() still finds it.
        const std::size_t blank = line.find(' ');
        messages.back().fields[line.substr(0, blank)].push_back(
            blank == std::string::npos ? "" : fromHex(line.substr(blank + 1)));
    }
    messages.pop_back();
    return messages;
}

}  // namespace lv::test
