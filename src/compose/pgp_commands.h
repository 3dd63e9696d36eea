// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Command lines of the PGP 2.6 interface, run through the pgp adapter in the PGP
// directory, and the armour texts exchanged with it through files in the data directory.

#include <string>
#include <string_view>

#include "app/app.h"

namespace lv {

// The begin lines of PGP 2.6 armour and how much of them is compared.
inline constexpr std::string_view PGP_MESSAGE_BEGIN = "-----BEGIN PGP MESSAGE-----";
inline constexpr std::string_view PGP_MESSAGE_END = "-----END PGP MESSAGE-----";
inline constexpr std::size_t PGP_MESSAGE_COMPARED = 22;
inline constexpr std::string_view PGP_KEY_BEGIN = "-----BEGIN PGP PUBLIC KEY BLOCK-----";
inline constexpr std::string_view PGP_KEY_END = "-----END PGP PUBLIC KEY BLOCK-----";
inline constexpr std::size_t PGP_KEY_COMPARED = 21;
// Armour rebuilt from a stored text has lines of this many characters.
inline constexpr std::size_t PGP_ARMOUR_LINE = 64;

// pgpDirectory + "pgp": the adapter; empty when no PGP directory is set.
std::string pgpProgram(const Settings& settings);

std::string pgpGenerateKeysCommand(const Settings& s);
std::string pgpListKeysCommand(const Settings& s);
std::string pgpListKeyCommand(const Settings& s, std::string_view address);
std::string pgpSignCommand(const Settings& s, const std::string& dataPath);
std::string pgpEncryptCommand(const Settings& s, const std::string& dataPath,
                              std::string_view recipient, bool sign);
std::string pgpExportKeyCommand(const Settings& s, const std::string& dataPath);
std::string pgpDecryptCommand(const Settings& s, const std::string& dataPath);
std::string pgpCheckCommand(const Settings& s, const std::string& dataPath);
std::string pgpAddKeyCommand(const Settings& s, const std::string& dataPath);

// The controls of the pass phrase dialog.
enum PassphraseControl : int { PASSPHRASE_OK = 1, PASSPHRASE_CANCEL = 2, PASSPHRASE_FIELD = 10 };

// How often the pass phrase is asked before a PGP command is given up.
inline constexpr int PGP_PASSPHRASE_TRIES = 3;

// Runs a PGP command and waits for it; returns the adapter's exit status
// (compose/pgp_status.h), -1 when it could not be started. When the secret key wants a
// pass phrase the gpg agent does not hold, the interactive program asks it in a
// password dialog (up to PGP_PASSPHRASE_TRIES times) and runs the command again with it
// on the adapter's standard input; it never goes on a command line or into the
// protocol. In batch mode nothing is asked: the status says so, unless a pass phrase was
// given beforehand (compose.pgpPassphrase, lorivane-cli --passphrase-stdin). The adapter's
// standard output goes to `output` when it is a descriptor, else to ours.
int runPgp(App& app, const std::string& command, int output = -1);

// The encryption command for the first recipient, run through runPgp. When the
// recipient's key is not certified, asks once "Schlüssel von <recipient> ist nicht
// beglaubigt. Trotzdem verschlüsseln?" (batch mode: no) and on Ja runs it again
// accepting that key. Returns the last exit status.
int runPgpEncrypt(App& app, std::string_view recipient, bool sign);

// Why a PGP command gave no result, for the protocol: `status` as runPgp returns it.
std::string pgpFailureText(int status);

// Armour read back from PGP: when the first line of `path` begins with the first
// `compared` characters of `beginLine`, the line after it is dropped and the following
// lines up to the first one beginning with '=' are joined without separators into
// `text`. False (text untouched) when the file is missing or begins otherwise.
bool readArmourText(const std::string& path, std::string_view beginLine, std::size_t compared,
                    std::string& text);

// Armour rebuilt for PGP from a stored signature or key: begin line, "Version: 2.6", an
// empty line, the text in lines of 64 characters, the end line; CR LF line ends.
std::string buildArmour(std::string_view text, std::string_view beginLine,
                        std::string_view endLine);

// "&Keys generieren" and "&Public-Keys zeigen": the adapter opens a terminal window.
void generateKeysCommand(App& app);
void listKeysCommand(App& app);

}  // namespace lv
