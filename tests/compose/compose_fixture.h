// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh App on a temporary data directory, box 0 active, with a point configured and
// one user board, for the composing tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "platform/clock.h"
#include "platform/scripted/scripted_ui.h"
#include "store/messages.h"
#include "support/temp_dir.h"

namespace lv::test {

class ComposeTest : public ::testing::Test {
  protected:
    ComposeTest();

    // Every record of the outgoing board, decoded.
    std::vector<IndexRecord> outgoingRecords();
    // Records of the board with this name (empty when there is no such board).
    std::vector<IndexRecord> boardRecords(const std::string& name);
    std::string bodyOf(const std::string& boardName, const IndexRecord& r);
    std::string file(const std::string& name) { return dir.path() + name; }
    // Points pgpDirectory at the built adapter.
    void useAdapter();

    TempDir dir;
    ScriptedUi ui;
    VirtualClock clock;
    App app{ui, clock};
};

// One ZConnect message: the header lines, a LEN line for the body, the empty line, the
// body.
std::string zconnectMessage(const std::vector<std::string>& lines, const std::string& body);

// Writes `script` as the executable `pgp` in `directory` (created when missing): a
// stand-in adapter for tests that look at what the program hands to PGP.
void installAdapterStandIn(const std::string& directory, const char* script);

// Writes two messages to `to`: "Geheim" encrypted ("Nur für Bert"), then "Unterschrieben"
// signed ("Von Anna"). The recipient's key is taken though not certified (the question is
// answered Ja). Expects both to be written.
void writeSecretAndSigned(App& app, ScriptedUi& ui, const std::string& to);

// Throwaway GnuPG homes, made once per test program, their agents stopped at its end;
// empty when gpg is missing.
// The home GNUPGHOME points at: the own key "Test User <test@box.de>" without pass
// phrase, a look-alike "Hubert <hubert@box.de>" and the public key of "Pass User
// <pass@box.de>", imported and not certified.
const std::string& testGnupgHome();
// Only "Pass User <pass@box.de>", secret key with the pass phrase TEST_PASSPHRASE.
const std::string& passphraseGnupgHome();
inline constexpr const char* TEST_PASSPHRASE = "geheim 42";

// A new GnuPG home at `path` with one key of `user` (an empty pass phrase: none), its
// agent stopped when the test program ends; empty when it could not be made.
std::string makeGnupgHome(const std::string& path, const std::string& user,
                          const std::string& passphrase);

// Runs a program to its end with `home` as GNUPGHOME; its standard output goes to
// `output` when given. Returns the exit status, -1 when it could not start.
int runInHome(const std::vector<std::string>& argv, const std::string& home,
              const std::string& output = {});

}  // namespace lv::test
