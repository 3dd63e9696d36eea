// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A store filled through lorivane-cli import, exported through lorivane-cli export, and
// the export read back with Python's mailbox and email packages (read_export.py).

#include <map>
#include <string>
#include <vector>

#include "../cli/cli_process.h"
#include "support/temp_dir.h"

namespace lv::test {

// A ZConnect message: the header lines (CR LF after each), LEN, the empty line, the body.
std::string zcMessage(const std::vector<std::string>& lines, const std::string& body);

// One message as read back: every field with its values in the order they came.
struct ReadMessage {
    std::map<std::string, std::vector<std::string>> fields;
    // The first value of a field, "" when the message has none.
    std::string operator[](const std::string& field) const;
    bool has(const std::string& field) const { return fields.count(field) != 0; }
};

class ExportStore {
  public:
    // A data directory of box BOXP, point PUNKT, user PIA (address pia@punkt.boxp.zer).
    ExportStore();

    const std::string& dataDir() const { return data_.path(); }
    // A directory for targets of this test, ending with '/'.
    const std::string& outDir() const { return out_.path(); }

    // Sorts a buffer of these messages into the store; the number filed.
    int import(const std::string& buffer);
    // lorivane-cli with these arguments on the data directory.
    CliOutcome cli(std::vector<std::string> args) const;
    // `export` + args.
    CliOutcome exportTo(const std::vector<std::string>& args) const;

  private:
    TempDir data_;
    TempDir out_;
};

// Reads a Maildir (format "maildir") or an mbox file ("mbox"); with `partsDir` the
// signed parts and signatures are written there as <n>.txt and <n>.asc.
std::vector<ReadMessage> readExport(const std::string& format, const std::string& path,
                                    const std::string& partsDir = "");

}  // namespace lv::test
