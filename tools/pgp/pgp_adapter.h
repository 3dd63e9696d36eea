// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The pgp adapter: takes the PGP 2.6 command lines the program builds and carries them
// out with GnuPG, leaving the files a PGP 2.6 run would leave (ASCII armour with the 2.6
// begin lines, the output named after the input with its extension replaced).

#include <string>
#include <string_view>
#include <vector>

namespace lv::pgp {

enum class Operation {
    Invalid,
    GenerateKeys,    // -kg
    ListKeys,        // -kv [user]
    AddKey,          // -ka file
    ExportKey,       // -kxa user file
    DetachSign,      // -bsa file
    Encrypt,         // -ea file user -uID, -eas to sign as well
    Decrypt,         // file
    CheckSignature,  // signature file, signed file
};

struct Request {
    Operation op = Operation::Invalid;
    bool sign = false;               // -eas
    bool acceptUncertified = false;  // the word PGP_ACCEPT_UNCERTIFIED anywhere
    std::string localUser;           // -u
    std::vector<std::string> files;  // the file arguments in order
    std::string user;                // the key user of -kv, -kxa, -ea
};

// Reads the words after the program name.
Request parseRequest(const std::vector<std::string>& args);

// The recipient key for encryption, from a `gpg --with-colons --list-keys` listing.
struct RecipientKey {
    bool found = false;       // a usable encryption key with a matching user id
    bool certified = false;   // that user id is valid (marginal, full or ultimate)
    std::string fingerprint;  // of its primary key
};

// Only a user id that equals `address` or contains "<address>" matches (letter case does
// not count), so that a key of "hubert@box.de" is never taken for "bert@box.de". Revoked,
// expired, disabled or invalid keys and keys that cannot encrypt are passed over; among
// the matches a certified one is preferred, else the first.
RecipientKey findRecipientKey(std::string_view colonListing, std::string_view address);

// The verdict of a signature check, from gpg's status lines. Every signature counts: the
// verdict is that of the worst one (bad, then no key, then not checkable, then good).
//   "GOOD <uid>"         PGP_EXIT_OK           every signature is good
//   "NOKEY <keyid>"      PGP_EXIT_NO_KEY       the signer's key is not on the ring
//   "UNCHECKABLE <keyid>" PGP_EXIT_UNCHECKABLE gpg cannot check its algorithm or digest
//   "BAD <uid>"          PGP_EXIT_FAILED       "BAD <keyid>" when gpg named no user, "BAD"
//                                              alone when it found no signature
// `detail` says more about a verdict of those words: PGP_DETAIL_EXPIRED_KEY for a good
// signature by a key that has expired since, PGP_DETAIL_REVOKED_KEY and
// PGP_DETAIL_EXPIRED_SIGNATURE for a bad one; the adapter prints it as a second line.
struct Verdict {
    std::string line;
    int status = 0;
    std::string detail;
};
Verdict signatureVerdict(std::string_view statusLines);

// True when gpg's status lines show it stopped for a pass phrase it did not get or that
// was wrong: a secret key's or a symmetrically encrypted message's.
bool passphraseMissing(std::string_view statusLines);

// PGP 2.6 replaces the extension: text.txt -> text.asc; text.asc -> text.
std::string withExtension(std::string_view path, std::string_view extension);

// ASCII armour of PGP 2.6: begin line, "Version: 2.6", an empty line, Base64 in lines
// of 64 characters, '=' and the CRC-24 in Base64, the end line. `kind` is "MESSAGE" or
// "PUBLIC KEY BLOCK".
std::string armour(std::string_view binary, std::string_view kind);

// The packet bytes of the first armour block in `text` (its header lines skipped, the
// checksum line optional). False when `text` holds no armour begin line.
bool dearmour(std::string_view text, std::string& binary);

// The OpenPGP CRC-24 of the bytes.
unsigned crc24(std::string_view bytes);

// The command that opens a terminal window running `argv` (the terminal program from
// $LORIVANE_TERMINAL, else x-terminal-emulator).
std::vector<std::string> terminalCommand(const std::vector<std::string>& argv);

}  // namespace lv::pgp
