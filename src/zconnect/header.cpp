#include "zconnect/header.h"

#include <array>
#include <limits>

#include "platform/encoding.h"

namespace lv {
namespace {

// How a key's value is taken into HeaderFields.
enum class KeyAction { Text, Iso1, PresentFlag, CryptPgp, Number, Recipient };

struct KeyRule {
    std::string_view key;
    KeyAction action;
    std::string HeaderFields::*text = nullptr;
    bool HeaderFields::*flag = nullptr;
    std::uint32_t HeaderFields::*number = nullptr;
};

using F = HeaderFields;
constexpr std::array<KeyRule, 29> kKeyRules{{
    {"ABS", KeyAction::Text, &F::sender},
    {"WAB", KeyAction::Text, &F::forwarder},
    {"OEM", KeyAction::Text, &F::originalRecipient},
    {"CHARSET", KeyAction::Iso1, nullptr, &F::charsetIso1},
    {"PGP-KEY-AVAIL", KeyAction::PresentFlag, nullptr, &F::keyAvailable},
    {"PGP-SIG", KeyAction::Text, &F::pgpSignature},
    {"PGP-PUBLIC-KEY", KeyAction::Text, &F::pgpPublicKey},
    {"PGP-ID", KeyAction::Text, &F::pgpId},
    {"CRYPT", KeyAction::CryptPgp, nullptr, &F::encrypted},
    {"POST", KeyAction::Text, &F::postalAddress},
    {"ORG", KeyAction::Text, &F::organisation},
    {"TELEFON", KeyAction::Text, &F::telephone},
    {"MAILER", KeyAction::Text, &F::mailer},
    {"DISKUSSION-IN", KeyAction::Text, &F::discussionIn},
    {"ANTWORT-AN", KeyAction::Text, &F::replyTo},
    {"FILE", KeyAction::Text, &F::fileName},
    {"BET", KeyAction::Text, &F::subject},
    {"PGP", KeyAction::Text, &F::pgpCommand},
    {"BEZ", KeyAction::Text, &F::reference},
    {"EB", KeyAction::PresentFlag, nullptr, &F::receiptRequested},
    {"EMP", KeyAction::Recipient},
    {"EDA", KeyAction::Text, &F::date},
    {"LEN", KeyAction::Number, nullptr, nullptr, &F::bodyLength},
    {"MID", KeyAction::Text, &F::messageId},
    {"ROT", KeyAction::Text, &F::route},
    {"KOM", KeyAction::Number, nullptr, nullptr, &F::commentLength},
    {"TYP", KeyAction::PresentFlag, nullptr, &F::binary},
    {"ZUSAMMENFASSUNG", KeyAction::Text, &F::summary},
    {"STICHWORT", KeyAction::Text, &F::keywords},
}};

// Keys longer than the longest known one cannot match; no need to upper-case them.
constexpr std::size_t kLongestKey = 15;

// A key of up to 16 bytes packed into two words, so that finding a key costs two integer
// compares per rule instead of a text compare: every header line goes through here.
struct PackedKey {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    constexpr bool operator==(const PackedKey&) const = default;
};

constexpr void putKeyByte(PackedKey& packed, std::size_t i, unsigned char byte) {
    if (i < 8) {
        packed.low |= static_cast<std::uint64_t>(byte) << (8 * i);
    } else {
        packed.high |= static_cast<std::uint64_t>(byte) << (8 * (i - 8));
    }
}

constexpr std::array<PackedKey, kKeyRules.size()> kPackedKeys = [] {
    std::array<PackedKey, kKeyRules.size()> packed{};
    for (std::size_t r = 0; r < kKeyRules.size(); ++r) {
        for (std::size_t i = 0; i < kKeyRules[r].key.size(); ++i) {
            putKeyByte(packed[r], i, static_cast<unsigned char>(kKeyRules[r].key[i]));
        }
    }
    return packed;
}();
static_assert([] {
    for (const KeyRule& rule : kKeyRules) {
        if (rule.key.empty() || rule.key.size() > kLongestKey)
            return false;
    }
    return true;
}());

const KeyRule* findRule(std::string_view rawKey) {
    if (rawKey.empty() || rawKey.size() > kLongestKey)
        return nullptr;
    PackedKey key;
    for (std::size_t i = 0; i < rawKey.size(); ++i) {
        putKeyByte(key, i, static_cast<unsigned char>(upperCaseChar(rawKey[i])));
    }
    for (std::size_t r = 0; r < kPackedKeys.size(); ++r) {
        if (kPackedKeys[r] == key)
            return &kKeyRules[r];
    }
    return nullptr;
}

// The absolute value of the decimal number at the start of `value` (an optional sign,
// then digits up to the first other character). Saturates instead of wrapping, so an
// absurd length can never turn into a small one.
std::uint32_t parseLength(std::string_view value) {
    std::size_t i = 0;
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    std::uint64_t number = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max();
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10 + static_cast<unsigned>(value[i] - '0');
        if (number > kMax)
            return static_cast<std::uint32_t>(kMax);
    }
    return static_cast<std::uint32_t>(number);
}

void addRecipient(HeaderFields& fields, std::string_view value) {
    if (fields.recipients.size() >= kMaxRecipients)
        return;
    const std::size_t blank = value.find(' ');
    const std::string_view address = value.substr(0, blank);
    fields.recipients.emplace_back(address);
    fields.recipientList.append(address);
    fields.recipientList.push_back('\x01');
}

void applyLine(HeaderFields& fields, std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    const KeyRule* rule = findRule(line.substr(0, colon));
    if (rule == nullptr)
        return;
    std::size_t start = colon + 1;
    while (start < line.size() && static_cast<unsigned char>(line[start]) < 0x21) ++start;
    const std::string_view value = line.substr(start);
    switch (rule->action) {
        case KeyAction::Text:
            fields.*(rule->text) = value;
            break;
        case KeyAction::Iso1:
            fields.*(rule->flag) = value == "ISO1";
            break;
        case KeyAction::CryptPgp:
            fields.*(rule->flag) = value == "PGP";
            break;
        case KeyAction::PresentFlag:
            fields.*(rule->flag) = true;
            break;
        case KeyAction::Number:
            fields.*(rule->number) = parseLength(value);
            if (rule->number == &F::bodyLength)
                fields.lenPresent = true;
            break;
        case KeyAction::Recipient:
            addRecipient(fields, value);
            break;
    }
}

void deriveDescription(HeaderFields& fields) {
    if (!fields.binary)
        return;
    if (!fields.fileName.empty() && upperCase(fields.fileName) != upperCase(fields.subject)) {
        fields.description = fields.subject;
        fields.subject = fields.fileName;
    }
    if (fields.description.empty())
        fields.description = fields.summary;
    if (fields.description.empty())
        fields.description = fields.keywords;
}

}  // namespace

bool readHeaderLine(std::string_view buffer, std::size_t& pos, std::string_view& line) {
    if (pos >= buffer.size())
        return false;
    const std::size_t lf = buffer.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? buffer.size() : lf;
    std::size_t contentEnd = end;
    if (lf != std::string_view::npos && contentEnd > pos && buffer[contentEnd - 1] == '\r') {
        --contentEnd;
    }
    line = buffer.substr(pos, contentEnd - pos);
    pos = lf == std::string_view::npos ? buffer.size() : lf + 1;
    return true;
}

HeaderEnd readHeader(std::string_view buffer, std::size_t& pos, HeaderFields& fields) {
    // Copy-assigning the cleared state keeps the members' storage for the next message.
    static const HeaderFields kCleared;
    fields = kCleared;
    HeaderEnd end = HeaderEnd::EndOfData;
    std::string_view line;
    while (readHeaderLine(buffer, pos, line)) {
        if (line.empty()) {
            end = HeaderEnd::EmptyLine;
            break;
        }
        applyLine(fields, line);
    }
    deriveDescription(fields);
    fields.recipientList.push_back('\0');
    return end;
}

}  // namespace lv
