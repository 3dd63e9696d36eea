// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/password.h"

#include <sodium.h>

#include <vector>

#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace lv {

namespace {

// Keeps the program password as a one-way hash that can only be checked, and the box password as
// an authenticated secretbox that can be opened again with the key file in the data directory.
// Sealing makes that key when it cannot be read, while opening only reads it, so a lost key gives
// an empty password and no new key. The program password is upper-cased both before hashing and
// before checking, and the two must stay in step. Library setup may be asked for repeatedly, since
// sodium_init returns 1 once it has been done.
bool sodiumReady() {
    return sodium_init() >= 0;
}

// Two hex digits for each byte: a key of 32 bytes takes 64 characters.
constexpr std::size_t BOX_KEY_HEX_LENGTH = 2 * crypto_secretbox_KEYBYTES;

// Succeeds only when the first line has the full length and decodes to a whole key. After a
// failure the key buffer may be partly written and must not be used.
bool readBoxKey(const std::string& path, unsigned char* key) {
    std::string bytes;
    std::string line;
    std::size_t pos = 0;
    if (!readWholeFile(path, bytes) || !readLine(bytes, pos, line) ||
        line.size() != BOX_KEY_HEX_LENGTH) {
        return false;
    }
    std::size_t length = 0;
    return sodium_hex2bin(key, crypto_secretbox_KEYBYTES, line.data(), line.size(), nullptr,
                          &length, nullptr) == 0 &&
           length == crypto_secretbox_KEYBYTES;
}

// A key file that is missing or damaged is (re)made: a damaged key opens nothing.
bool readOrMakeBoxKey(const std::string& dataPath, unsigned char* key) {
    const std::string path = dataPath + BOX_KEY_FILE;
    if (readBoxKey(path, key)) {
        return true;
    }
    crypto_secretbox_keygen(key);
    // One byte more than the digits, for the NUL that sodium_bin2hex writes and that
    // std::string(hex) needs to find the end.
    char hex[BOX_KEY_HEX_LENGTH + 1];
    sodium_bin2hex(hex, sizeof hex, key, crypto_secretbox_KEYBYTES);
    // The result is held in ok so that the hex buffer is cleared after a failed write too.
    bool ok = replaceFileAtomically(path, std::string(hex) + "\r\n");
    sodium_memzero(hex, sizeof hex);
    return ok;
}

}  // namespace

std::string obscurePassword(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Positions count from 1. An 'A' (0x41) at position 1 is XORed with 7 and becomes 'F'
        // (0x46); at position 37 the product 259 is cut to the mask 3.
        const unsigned mask = (PASSWORD_OBSCURE_MULTIPLIER * static_cast<unsigned>(i + 1)) & 0xFF;
        out[i] = static_cast<char>(static_cast<unsigned char>(out[i]) ^ mask);
    }
    return out;
}

bool isPasswordHash(std::string_view stored) {
    return stored.starts_with(PASSWORD_HASH_PREFIX);
}

bool hasProgramPassword(const Settings& settings) {
    return !settings.programPassword.empty();
}

bool checkProgramPassword(const Settings& settings, std::string_view entered) {
    const std::string entry = upperCaseUtf8(entered);
    const std::string& stored = settings.programPassword;
    if (isPasswordHash(stored)) {
        // When the library cannot be set up, the entry is refused.
        return sodiumReady() &&
               crypto_pwhash_str_verify(stored.c_str(), entry.data(), entry.size()) == 0;
    }
    const std::string earlier = upperCaseUtf8(stored);
    // The sizes must be equal first, because sodium_memcmp reads entry.size() bytes from both
    // sides.
    return earlier.size() == entry.size() &&
           sodium_memcmp(earlier.data(), entry.data(), entry.size()) == 0;
}

bool setProgramPassword(Settings& settings, std::string_view text) {
    if (text.empty()) {
        settings.programPassword.clear();
        return true;
    }
    const std::string entry = upperCaseUtf8(text);
    char hash[crypto_pwhash_STRBYTES];
    // The resulting string carries its own salt and cost limits, so changing the limits here
    // leaves stored hashes checkable. The setting is assigned only after success.
    if (!sodiumReady() ||
        crypto_pwhash_str(hash, entry.data(), entry.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return false;
    }
    settings.programPassword = hash;
    return true;
}

bool hashEarlierProgramPassword(Settings& settings) {
    // A hash must not be hashed again, or the password behind it would no longer match.
    if (settings.programPassword.empty() || isPasswordHash(settings.programPassword)) {
        return true;
    }
    // The argument is a view of the very string being replaced; this works because
    // setProgramPassword copies it into entry before assigning the hash.
    return setProgramPassword(settings, settings.programPassword);
}

std::string programPasswordFromFile(std::string_view stored) {
    // The XOR applies to the bytes as they stand in the file, so it has to be undone before the
    // conversion to UTF-8 can change their number.
    return isPasswordHash(stored) ? std::string(stored) : localTextToUtf8(obscurePassword(stored));
}

bool sealBoxPassword(const std::string& dataPath, std::string_view password, std::string& line) {
    line.clear();
    if (password.empty()) {
        return true;
    }
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!sodiumReady() || !readOrMakeBoxKey(dataPath, key)) {
        return false;
    }
    // Nonce, then MAC, then as many bytes as the password has: 8 characters give 24 + 16 + 8 = 48
    // bytes, which become 64 Base64 characters.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES +
                                      password.size());
    // A nonce must not repeat under the same key, so each sealing draws a new one; the same
    // password therefore gives a different line each time.
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(password.data()), password.size(),
                          sealed.data(), key);
    sodium_memzero(key, sizeof key);
    std::string text(sodium_base64_encoded_len(sealed.size(), sodium_base64_VARIANT_ORIGINAL),
                     '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1);  // the terminating NUL
    line = std::string(SEALED_PASSWORD_MARKER) + text;
    return true;
}

std::string openBoxPassword(const std::string& dataPath, std::string_view line) {
    if (!line.starts_with(SEALED_PASSWORD_MARKER)) {
        return std::string(line);
    }
    line.remove_prefix(SEALED_PASSWORD_MARKER.size());
    if (line.empty()) {
        return {};
    }
    // Base64 decodes to fewer bytes than it has characters, so the length of the line is room
    // enough.
    std::vector<unsigned char> sealed(line.size());
    std::size_t length = 0;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!sodiumReady() ||
        sodium_base642bin(sealed.data(), sealed.size(), line.data(), line.size(), nullptr, &length,
                          nullptr, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        length < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES ||
        !readBoxKey(dataPath + BOX_KEY_FILE, key)) {
        return {};
    }
    // The check above guarantees at least 40 bytes; without it this subtraction and the next could
    // wrap around to a huge size.
    const std::size_t boxLength = length - crypto_secretbox_NONCEBYTES;
    std::string password(boxLength - crypto_secretbox_MACBYTES, '\0');
    bool ok = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(password.data()),
                                         sealed.data() + crypto_secretbox_NONCEBYTES, boxLength,
                                         sealed.data(), key) == 0;
    sodium_memzero(key, sizeof key);
    // Opening fails when the MAC does not match, as with another key or altered bytes.
    return ok ? password : std::string();
}

}  // namespace lv
