// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The protected forms of the two secrets of the settings: the program password (only
// compared, so kept as a salted slow hash) and the box password (sent at login, so
// sealed with a key of its own). Neither is ever printed or logged.

#include <string>
#include <string_view>

namespace lv {

struct Settings;

// The obscuring of glori.dat: the character at 1-based position i is XORed with the
// low 8 bits of k * i. Applying it twice gives the text back.
inline constexpr unsigned PASSWORD_OBSCURE_MULTIPLIER = 7;
std::string obscurePassword(std::string_view text);

// A stored program password is a hash when it begins with this prefix. glori.dat
// holds the hash as it is; the L characters of an earlier version hold the password
// obscured, and those can never begin with this prefix: the second character would
// have to come from a lower-case 'o', and earlier versions upper-cased every password.
inline constexpr std::string_view PASSWORD_HASH_PREFIX = "$argon2";
bool isPasswordHash(std::string_view stored);

bool hasProgramPassword(const Settings& settings);
// Passwords compare without regard to letter case: the entry is upper-cased (a-z,
// U+00E0..U+00FE) and compared with the hash, or with a password of the earlier form.
// With no password set only the empty entry matches.
bool checkProgramPassword(const Settings& settings, std::string_view entered);
// Stores the hash of the upper-cased text; an empty text removes the password. False
// (nothing changed) when hashing failed.
bool setProgramPassword(Settings& settings, std::string_view text);
// Replaces a password of the earlier form by its hash; false when hashing failed.
bool hashEarlierProgramPassword(Settings& settings);
// The value that the L characters of glori.dat carry: a hash, or an earlier obscured
// password (un-obscured here; CP1252 unless it is valid UTF-8).
std::string programPasswordFromFile(std::string_view stored);

// The box password's line 4 of lori<n>.dat: SEALED_PASSWORD_MARKER followed by the
// Base64 of nonce and secretbox, under the key in BOX_KEY_FILE of the data directory
// (32 bytes as hex, mode 0600, created on first need).
inline constexpr std::string_view SEALED_PASSWORD_MARKER = "$lvseal1$";
inline constexpr const char* BOX_KEY_FILE = "lorivane.key";
// An empty password stays an empty line. False when the key could not be read or made.
bool sealBoxPassword(const std::string& dataPath, std::string_view password, std::string& line);
// A sealed line opened with the key; empty when it cannot be opened (key lost or
// changed, damaged line). Any other line is the plain password of an earlier version.
std::string openBoxPassword(const std::string& dataPath, std::string_view line);

}  // namespace lv
