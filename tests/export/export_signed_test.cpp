// SPDX-License-Identifier: GPL-3.0-or-later
// A signed message exported keeps the bytes its signature covers: plain gpg checks the
// exported text part against the exported signature and says good.

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

#include "export_fixture.h"

namespace lv::test {
namespace {

// Signs two bodies with a throwaway gpg key, imports them as messages with a PGP-SIG header,
// exports them in both formats and lets gpg verify the parts that come out. The key lives in a
// temporary home that all gpg calls of the test share, so it has to be made before the first
// signature. The exported bytes are also compared directly with the signed ones, which tells a
// changed text from a damaged signature.
struct Gpg {
    TempDir home;
    CliOutcome run(std::vector<std::string> args) const {
        CliProcess p;
        p.program = "/usr/bin/env";
        // The common options go in front of the caller's command. Batch mode and the empty
        // passphrase let gpg make and use the key without a prompt.
        args.insert(args.begin(), {"gpg", "--batch", "--yes", "--passphrase", ""});
        p.args = std::move(args);
        p.env["GNUPGHOME"] = home.path();
        return runCli(p);
    }
    // A destructor body runs before the members are destroyed, so the agent is told to stop while
    // its home directory still exists.
    ~Gpg() {
        CliProcess p;
        p.program = "/usr/bin/env";
        p.args = {"gpgconf", "--kill", "gpg-agent"};
        p.env["GNUPGHOME"] = home.path();
        runCli(p);
    }
};

// The encoded length counts a closing NUL, which pop_back() removes: 64 bytes give 88 characters,
// from a buffer of 89. The result has no line breaks and so fits one header line.
std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back();
    return out;
}

TEST(ExportSigned, GpgVerifiesTheExportedPartAgainstTheExportedSignature) {
    Gpg gpg;
    ASSERT_EQ(
        gpg.run({"--quick-gen-key", "Anna <anna@box.zer>", "ed25519", "sign", "never"}).status, 0);
    ExportStore store;
    const struct {
        const char* name;
        std::string body;  // as signed and received
        const char* charsetHeader;
        const char* charset;  // the label of the exported part
    } rows[] = {
        {"Cp437",
         "Gr\x81\xE1"
         "e\r\nFrom the start of a line\r\n\r\nzwei Leerzeilen:\r\n\r\n",
         "", "ibm437"},
        {"Iso1",
         "Gr\xFC\xDF"
         "e ohne Zeilenende",
         "CHARSET: ISO1", "iso-8859-1"},
    };
    std::string buffer;
    int n = 0;
    for (const auto& r : rows) {
        const std::string file = store.outDir() + r.name + ".txt";
        writeFile(file, r.body);
        ASSERT_EQ(
            gpg.run({"-u", "anna@box.zer", "--detach-sign", "-o", file + ".sig", file}).status, 0);
        std::vector<std::string> header{"MID: sig" + std::to_string(++n) + "@box.zer",
                                        "EDA: 20240523141500W+1",
                                        "EMP: /SIGNIERT",
                                        "ABS: anna@box.zer",
                                        std::string("BET: ") + r.name,
                                        "PGP-SIG: " + base64(readFile(file + ".sig"))};
        // An empty charsetHeader means no CHARSET line at all; that row expects the label ibm437.
        if (*r.charsetHeader != '\0')
            header.emplace_back(r.charsetHeader);
        buffer += zcMessage(header, r.body);
    }
    ASSERT_EQ(store.import(buffer), 2);
    const struct {
        const char* format;
        const char* option;
        std::string target;
    } targets[] = {{"maildir", "--maildir", store.outDir() + "mail"},
                   {"mbox", "--mbox", store.outDir() + "signiert.mbox"}};
    for (const auto& t : targets) {
        SCOPED_TRACE(t.format);
        ASSERT_EQ(store.exportTo({t.option, t.target}).status, 0);
        // A new directory for each target, so that parts left by the Maildir pass cannot be
        // verified in place of the mbox ones.
        TempDir parts;
        const std::vector<ReadMessage> read = readExport(t.format, t.target, parts.path());
        ASSERT_EQ(read.size(), 2u);
        for (std::size_t i = 0; i < read.size(); ++i) {
            // The subject carries the row name, so the right row is found in whatever order the
            // messages are read.
            const auto& r = rows[read[i]["subject"] == "Cp437" ? 0 : 1];
            SCOPED_TRACE(r.name);
            EXPECT_EQ(read[i]["signed-bytes"], r.body);
            EXPECT_EQ(read[i]["signed-charset"], r.charset);
            // Part files are numbered from 1 in the order of read, hence i + 1.
            const std::string stem = parts.path() + std::to_string(i + 1);
            const CliOutcome verify =
                gpg.run({"--status-fd", "1", "--verify", stem + ".asc", stem + ".txt"});
            EXPECT_EQ(verify.status, 0) << verify.err;
            // --status-fd 1 sends the status lines to standard output, and unlike gpg's messages
            // they do not depend on the language.
            EXPECT_NE(verify.out.find("[GNUPG:] GOODSIG"), std::string::npos) << verify.out;
        }
    }
}

}  // namespace
}  // namespace lv::test
