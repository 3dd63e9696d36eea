// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "platform/encoding.h"

namespace lv {
namespace {

// How a key's value is taken into HeaderFields.
enum class KeyAction { Text, Iso1, PresentFlag, CryptPgp, Number, Recipient, Status };

struct KeyRule {
    std::string_view key;
    KeyAction action;
    std::string HeaderFields::*text = nullptr;
    bool HeaderFields::*flag = nullptr;
    std::uint32_t HeaderFields::*number = nullptr;
};

using F = HeaderFields;
constexpr std::array<KeyRule, 30> kKeyRules{{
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
    {"STAT", KeyAction::Status, nullptr, &F::automatic},
}};

// How much of the next header readHeader asks the memory for ahead of time.
constexpr std::size_t kPrefetchBytes = 512;
constexpr std::size_t kCacheLine = 64;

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

// Finding a rule is one table look-up: the packed key is hashed into kRuleSlots slots
// by a multiplier under which the known keys do not collide.
constexpr int kRuleSlotBits = 7;
constexpr std::size_t kRuleSlots = std::size_t{1} << kRuleSlotBits;
constexpr std::uint64_t kNoMultiplier = 0;

constexpr std::size_t ruleSlot(const PackedKey& key, std::uint64_t multiplier) {
    return static_cast<std::size_t>(((key.low ^ (key.high * 0x9E3779B97F4A7C15ULL)) * multiplier) >>
                                    (64 - kRuleSlotBits));
}

constexpr std::uint64_t kRuleMultiplier = [] {
    std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
    for (int attempt = 0; attempt < 10000; ++attempt) {
        std::array<bool, kRuleSlots> used{};
        bool collision = false;
        for (const PackedKey& key : kPackedKeys) {
            const std::size_t slot = ruleSlot(key, multiplier);
            collision = collision || used[slot];
            used[slot] = true;
        }
        if (!collision)
            return multiplier;
        multiplier += 0x2545F4914F6CDD1EULL;  // even step, odd start: stays odd
    }
    return kNoMultiplier;
}();
static_assert(kRuleMultiplier != kNoMultiplier);

constexpr std::array<std::int8_t, kRuleSlots> kRuleBySlot = [] {
    std::array<std::int8_t, kRuleSlots> bySlot{};
    bySlot.fill(-1);
    for (std::size_t r = 0; r < kPackedKeys.size(); ++r) {
        bySlot[ruleSlot(kPackedKeys[r], kRuleMultiplier)] = static_cast<std::int8_t>(r);
    }
    return bySlot;
}();

const KeyRule* findRule(const PackedKey& key) {
    const int r = kRuleBySlot[ruleSlot(key, kRuleMultiplier)];
    if (r < 0 || !(kPackedKeys[static_cast<std::size_t>(r)] == key))
        return nullptr;
    return &kKeyRules[static_cast<std::size_t>(r)];
}

// Keys are plain ASCII, so ASCII upper-casing finds the same rules as upperCaseChar.
constexpr unsigned char upperAscii(unsigned char c) {
    return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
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

void applyValue(HeaderFields& fields, const KeyRule& rule, std::string_view value) {
    switch (rule.action) {
        case KeyAction::Text:
            fields.*(rule.text) = value;
            break;
        case KeyAction::Iso1:
            fields.*(rule.flag) = value == "ISO1";
            break;
        case KeyAction::CryptPgp:
            fields.*(rule.flag) = value == "PGP";
            break;
        case KeyAction::PresentFlag:
            fields.*(rule.flag) = true;
            break;
        case KeyAction::Number:
            fields.*(rule.number) = parseLength(value);
            if (rule.number == &F::bodyLength)
                fields.lenPresent = true;
            break;
        case KeyAction::Recipient:
            addRecipient(fields, value);
            break;
        case KeyAction::Status:
            // A message may carry several STAT lines; one that marks it automatic counts.
            if (upperCase(value) == "AUTO" || upperCase(value) == "CTL")
                fields.*(rule.flag) = true;
            break;
    }
}

// Reads the header line at `pos` (before the end) as readHeaderLine does and applies it;
// the key is packed while it is scanned, so a line is gone through once. True when it
// was the empty line that closes the header.
bool readAndApplyLine(std::string_view buffer, std::size_t& pos, HeaderFields& fields) {
    const std::size_t size = buffer.size();
    const char* const data = buffer.data();
    // The key: up to the first ':' of the line, packed and upper-cased on the way.
    PackedKey key;
    std::size_t at = pos;
    bool colon = false;
    for (; at < size; ++at) {
        const auto c = static_cast<unsigned char>(data[at]);
        if (c == ':') {
            colon = true;
            break;
        }
        if (c == '\n')
            break;
        if (at - pos < kLongestKey + 1)
            putKeyByte(key, at - pos, upperAscii(c));
    }
    const std::size_t keyLength = at - pos;
    const void* const lf = at < size ? std::memchr(data + at, '\n', size - at) : nullptr;
    const std::size_t end =
        lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - data);
    std::size_t contentEnd = end;
    if (lf != nullptr && contentEnd > pos && data[contentEnd - 1] == '\r')
        --contentEnd;
    const std::size_t lineStart = pos;
    pos = lf == nullptr ? size : end + 1;
    if (contentEnd == lineStart)
        return true;
    if (!colon || keyLength == 0 || keyLength > kLongestKey)
        return false;
    const KeyRule* rule = findRule(key);
    if (rule == nullptr)
        return false;
    std::size_t start = at + 1;
    while (start < contentEnd && static_cast<unsigned char>(data[start]) < 0x21) ++start;
    applyValue(fields, *rule, std::string_view(data + start, contentEnd - start));
    return false;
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
    while (pos < buffer.size()) {
        if (readAndApplyLine(buffer, pos, fields)) {
            end = HeaderEnd::EmptyLine;
            break;
        }
    }
    deriveDescription(fields);
    fields.recipientList.push_back('\0');
    // The next message's header most likely follows the body: asking for its first lines
    // now lets them arrive while the caller deals with this message, where reading them
    // cold would stall on every header in turn.
    if (end == HeaderEnd::EmptyLine && fields.bodyLength < buffer.size() - pos) {
        const char* next = buffer.data() + pos + fields.bodyLength;
        const std::size_t ahead = std::min(kPrefetchBytes, buffer.size() - pos - fields.bodyLength);
        for (std::size_t at = 0; at < ahead; at += kCacheLine) __builtin_prefetch(next + at);
    }
    return end;
}

}  // namespace lv
