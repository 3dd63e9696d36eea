// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the pgp adapter tells the program beyond the files it leaves: its exit statuses,
// the word that accepts an uncertified recipient key, and where it reads a pass phrase.

#include <string_view>

namespace lv {

inline constexpr int PGP_EXIT_OK = 0;
// The command failed; for a signature check: the signature is bad.
inline constexpr int PGP_EXIT_FAILED = 1;
// A signature check found no key of the signer on the key ring.
inline constexpr int PGP_EXIT_NO_KEY = 2;
// The secret key needs a pass phrase that neither the gpg agent nor the caller gave, or
// the one given was wrong.
inline constexpr int PGP_EXIT_PASSPHRASE = 3;
// The recipient's key is on the ring but not certified; run again with
// PGP_ACCEPT_UNCERTIFIED to encrypt to it all the same.
inline constexpr int PGP_EXIT_UNCERTIFIED = 4;
// A signature check found a signature gpg cannot check (an algorithm or digest it does
// not take).
inline constexpr int PGP_EXIT_UNCHECKABLE = 5;
// A program the adapter runs (gpg, the terminal window) could not be started.
inline constexpr int PGP_EXIT_NOT_STARTED = 127;
// The words do not form a PGP 2.6 command line the adapter knows.
inline constexpr int PGP_EXIT_USAGE = 64;

// The second line of a signature check's verdict, when it has one.
inline constexpr std::string_view PGP_DETAIL_EXPIRED_KEY = "EXPKEYSIG";
inline constexpr std::string_view PGP_DETAIL_REVOKED_KEY = "REVKEYSIG";
inline constexpr std::string_view PGP_DETAIL_EXPIRED_SIGNATURE = "EXPSIG";

inline constexpr std::string_view PGP_ACCEPT_UNCERTIFIED = "+uncertified";
// As with PGP 2.6: the environment variable naming the descriptor the pass phrase is
// read from (one line), so that it never appears on a command line.
inline constexpr std::string_view PGP_PASSPHRASE_FD = "PGPPASSFD";

}  // namespace lv
