// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The outgoing message writer: composed messages through out.txt and the sorter,
// generated messages straight into the outgoing board, the working files' code pages.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"
#include "zconnect/header.h"

namespace lv {

// The product name in every MAILER line.
inline constexpr std::string_view MAILER_PREFIX = "Lorivane V";
// The random part of a message id, zero-padded to this many digits so that counter and
// random part can never run together into an earlier id.
inline constexpr int MID_RANDOM_DIGITS = 5;
inline constexpr int COMPOSED_MID_RANDOM_RANGE = 30000;
inline constexpr int GENERATED_MID_RANDOM_RANGE = 100000;

// Rewrites a text file in place, line by line, with CR LF: the local text (UTF-8, or
// CP1252 when not valid UTF-8) to CP437, or CP437 to UTF-8. Nothing happens when the file
// is missing. The result replaces the file through dataPath + "temp.tmp". False on a
// write error (the file is then unchanged).
bool convertFileToOem(const std::string& dataPath, const std::string& path);
bool convertFileToAnsi(const std::string& dataPath, const std::string& path);

// Message ids: counter, random part, '@' and the point's host. `random` is taken as it is
// (tests pass fixed values); the *next* forms draw it and advance midCounter.
std::string composedMessageId(const App& app, int random);
std::string generatedMessageId(const App& app, int random);
std::string nextComposedMessageId(App& app);
std::string nextGeneratedMessageId(App& app);

// "ABS:" value: userName@boxNamedomain, then " (" + realName + ")" when set (CP437).
std::string ownSenderLine(const App& app);
// userName@boxNamedomain.
std::string ownAddress(const App& app);

enum class WriteResult {
    Written,
    EncryptionFailed,  // PGP left no encrypted text: nothing was written
    SigningFailed,     // PGP left no signature: nothing was written
    FileError,         // a working file could not be written or the sort failed
};

// Writes the compose state and text.txt / komm.txt (or chosenFile for binary) as one
// message into out.txt, hands it to the sorter in own-message mode (filed into its
// boards and, through storeOutgoingCopy, the outgoing board) and deletes out.txt.
// Resets encryptFlag, signFlag and sendKeyFlag. Unless the result is Written, text.txt
// and komm.txt are left byte for byte as they were.
WriteResult writeComposedMessage(App& app, bool binary);

// The header lines of out.txt as the compose state gives them (step 4 of the writer),
// with the message id and date text given. Exposed for tests and for lorivane-cli.
std::string composedHeader(App& app, bool binary, const std::string& messageId,
                           const std::string& dateText);

// Files the user's own message (its parsed header and body) into the outgoing board.
bool storeOutgoingCopy(App& app, const HeaderFields& header, std::string_view body);

// Stores a message the program makes up itself straight into the outgoing board. The
// body bytes are stored as given. Reads keyRequestMode, keyWithReceipt, keyAnswerMode.
bool storeGeneratedMessage(App& app, const std::string& recipient, const std::string& reference,
                           const std::string& subject, std::string_view body, bool automatic);

// Makes mykey.asc when needed and collects the own public key into publicKeyText. True
// when the PGP-ID / PGP-PUBLIC-KEY values apply (PGP directory and sendKeyFlag set).
bool appendPublicKeyHeaders(App& app);

// Releases the loaded message list when it is the outgoing board's, so that appending
// to that board's files is never overwritten by a later write-back; returns whether it
// was released (the caller loads it again).
bool releaseOutgoingList(App& app);
void reloadOutgoingList(App& app);

}  // namespace lv
