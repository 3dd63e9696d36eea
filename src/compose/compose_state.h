// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The message being prepared: filled by the compose dialog, the reply and forward
// commands and the postings, consumed by the outgoing writer. One instance lives in App.

#include <cstdint>
#include <string>
#include <vector>

#include "store/messages.h"

namespace lv {

// A message carries at most this many recipients.
inline constexpr std::size_t MAX_COMPOSE_RECIPIENTS = 499;

// Janus2 exchange choice "Alles|Bretter|PMs|Abbruch".
enum ExchangeChoice : int {
    EXCHANGE_ALL = 0,
    EXCHANGE_BOARDS = 1,
    EXCHANGE_MAIL = 2,
    EXCHANGE_CANCEL = 3,
};

struct ComposeState {
    // Texts are UTF-8 (the local code page); the writer converts them to CP437.
    std::vector<std::string> recipient;  // boards begin with '/'
    std::string subject;
    std::string discussionIn;
    std::string commentFieldText;
    std::string fileHeaderName;
    std::string chosenFile;
    std::string referenceMid;
    std::string originalRecipient;
    std::string originalSender;
    bool encryptFlag = false;
    bool signFlag = false;
    bool sendKeyFlag = false;
    bool receiptFlag = false;
    std::uint32_t commentLength = 0;
    std::uint32_t bodyLength = 0;
    std::string pgpSignature;
    std::string publicKeyText;

    // Mode flags, each set by its caller around one operation.
    bool noRefiling = false;
    bool forwardMode = false;
    bool adEditMode = false;
    bool mapsMessageMode = false;
    bool composeCancelled = false;
    bool generatedMode = false;
    bool keyRequestMode = false;
    bool keyWithReceipt = false;
    bool keyAnswerMode = false;
    int exchangeChoice = EXCHANGE_ALL;

    // A file dropped on the main window, taken over by the next new message.
    std::string droppedFilePath;
    std::string droppedFileName;

    // Predefined postings.
    std::string postingFile;
    std::string postingDiscussionIn;

    // The answered message, the source of the template variables while composing.
    std::string answeredSender;
    std::string answeredMid;
    std::string answeredDate;  // DD.MM.YYYY hh:mm:ss
    MessageFlags answeredFlags = 0;

    // A pass phrase given before any PGP command ran (lorivane-cli --passphrase-stdin):
    // handed to the adapter on a pipe when the gpg agent does not hold it.
    std::string pgpPassphrase;

    // The message the decrypted file "text" belongs to (board id and message id).
    std::uint32_t decryptedBoardId = 0;
    std::string decryptedMid;
};

}  // namespace lv
