// SPDX-License-Identifier: GPL-3.0-or-later
// IndexRecord: 40 bytes of numbers and text offsets, then the eleven texts.

#include <algorithm>
#include <cstring>

#include "store/append_batch.h"
#include "store/messages.h"
#include "store/record_bytes.h"

namespace lv {

using store::get16;
using store::get32;
using store::put16;
using store::put32;

namespace {

// Packs a message's numbers and texts into one index record and reads such records back. Writing
// starts from views of the texts: when they fit MAX_INDEX_RECORD and hold no separator byte they
// are copied straight to the output, otherwise owned copies are blanked, then shortened, then
// written. Reading finds a single text through the offset table; the full decoder checks that
// table first and then uses the same single-text readers. Both directions rest on one rule: a byte
// that ends or marks a text does not occur inside it.
constexpr char RECIPIENT_END = 0x01;
constexpr char TEXT_END = 0x00;
// Comes to 0x08, one past the marker of the last extra field, so field 7 ends at the next marker
// just as field 3 ends at marker 4.
constexpr char EXTRA_END_MARKER = static_cast<char>(EXTRA_FIELD_COUNT + 1);

// Bytes `from` .. `to` become blanks.
std::string blanked(std::string_view text, unsigned char from, unsigned char to) {
    std::string out(text);
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= from && b <= to) {
            c = ' ';
        }
    }
    return out;
}

// The texts of a record in slot order, as views.
struct TextViews : IndexRecordTexts {
    // The 0x01 behind each recipient is counted here, the 0x00 that closes the list in
    // encodedLength.
    std::size_t recipientsLength() const {
        std::size_t n = 0;
        for (const auto& r : recipients) {
            n += r.size() + 1;
        }
        return n;
    }

    // Must agree with writeRecord byte for byte, since that sizes the output by it and then writes
    // without bounds checks. A record with no recipients and only empty texts takes 40 + 1 + 9 + 7
    // + 2 = 59 bytes.
    std::size_t encodedLength() const {
        std::size_t n = INDEX_HEADER_SIZE + recipientsLength() + 1;
        for (const auto& t : plain) {
            n += t.size() + 1;
        }
        for (const auto& t : extra) {
            n += t.size() + 1;
        }
        return n + 2;  // closing marker 0x08 and the terminator
    }

    // No byte that would break the layout.
    bool clean() const {
        auto holds = [](std::string_view text, unsigned char last) {
            for (const char c : text) {
                // Without the cast, bytes from 0x80 up would be negative where char is signed and
                // would count as separators.
                if (static_cast<unsigned char>(c) <= last) {
                    return true;
                }
            }
            return false;
        };
        for (const auto& r : recipients) {
            if (holds(r, 0x01)) {
                return false;
            }
        }
        for (const auto& t : plain) {
            // Only 0x00 ends a plain text, so 0x01 to 0x08 may stay in it.
            if (t.find(TEXT_END) != std::string_view::npos) {
                return false;
            }
        }
        for (const auto& t : extra) {
            if (holds(t, EXTRA_END_MARKER)) {
                return false;
            }
        }
        return true;
    }
};

TextViews viewsOf(const IndexRecord& r) {
    // The plain texts must stand in the order of slots 1 to 9, because writeRecord derives the
    // slot number from the position.
    return {{r.recipients,
             {r.sender, r.messageId, r.reference, r.subject, r.date, r.description, r.replyTo,
              r.discussion, r.route},
             {r.extra[0], r.extra[1], r.extra[2], r.extra[3], r.extra[4], r.extra[5], r.extra[6]}}};
}

// Owned copies of the texts, for blanking and shortening.
struct RecordTexts {
    std::vector<std::string> recipients;
    std::array<std::string, 9> plain;  // slots 1..9
    std::array<std::string, EXTRA_FIELD_COUNT> extra;

    std::string& route() { return plain[SLOT_ROUTE - 1]; }

    TextViews views() const {
        // Built anew on each call, since views taken before a text was cut no longer match it.
        TextViews v{{recipients, {}, {}}};
        for (int i = 0; i < 9; ++i) {
            v.plain[i] = plain[i];
        }
        for (int k = 0; k < EXTRA_FIELD_COUNT; ++k) {
            v.extra[k] = extra[k];
        }
        return v;
    }
    std::size_t recipientsLength() const { return views().recipientsLength(); }
    std::size_t encodedLength() const { return views().encodedLength(); }
};

// Shortens the texts until the record fits MAX_INDEX_RECORD: the route and the
// recipients list first (they grow with the way a message travels), then the longest
// of all texts.
void fitRecord(RecordTexts& t) {
    // Each turn cuts the route when it is at least as long as the recipients list, and otherwise
    // drops the last recipient. With 300 bytes too many, a route of 500 and a list of 200, the
    // route shrinks to 200 and the loop ends. A sole recipient is not dropped; the route gives way
    // instead.
    while (t.encodedLength() > MAX_INDEX_RECORD) {
        const std::size_t over = t.encodedLength() - MAX_INDEX_RECORD;
        std::string& route = t.route();
        if (!route.empty() && route.size() >= t.recipientsLength()) {
            route.resize(route.size() - std::min(over, route.size()));
        } else if (t.recipients.size() > 1) {
            t.recipients.pop_back();
        } else if (!route.empty()) {
            route.resize(route.size() - std::min(over, route.size()));
        } else {
            break;
        }
    }
    // Entered only with the route empty and at most one recipient left. Everything but the texts
    // then takes at most 60 bytes, so the longest text cannot be empty here.
    while (t.encodedLength() > MAX_INDEX_RECORD) {
        const std::size_t over = t.encodedLength() - MAX_INDEX_RECORD;
        std::vector<std::string*> all;
        for (auto& r : t.recipients) {
            all.push_back(&r);
        }
        for (auto& s : t.plain) {
            all.push_back(&s);
        }
        for (auto& s : t.extra) {
            all.push_back(&s);
        }
        std::sort(all.begin(), all.end(),
                  [](const std::string* a, const std::string* b) { return a->size() > b->size(); });
        const std::size_t second = all.size() > 1 ? all[1]->size() : 0;
        // Brings the longest text down to the second longest, but takes no more than needed. With
        // 100 bytes too many and lengths of 9000 and 8950, the first turn cuts 50; after that the
        // two are equal, and the minimum of 1 keeps the loop moving.
        const std::size_t cut = std::min(over, std::max<std::size_t>(1, all[0]->size() - second));
        all[0]->resize(all[0]->size() - cut);
    }
}

// Appends the record to `out`; offsets inside the record count from its first byte. The
// whole length is known first, so the texts are copied into place without regrowing.
void writeRecord(std::string& out, const IndexRecordNumbers& record, const TextViews& t) {
    const std::size_t base = out.size();
    // Growing may move the bytes of `out`, so the texts must not be views into it.
    out.resize(base + t.encodedLength());
    put32(out, base + RECORD_BODY_OFFSET, record.bodyOffset);
    put32(out, base + RECORD_BODY_LENGTH, record.bodyLength);
    put32(out, base + RECORD_ARRIVAL, record.arrival);
    put16(out, base + RECORD_FLAGS, record.flags);
    put32(out, base + RECORD_COMMENT_LENGTH, record.commentLength);
    std::size_t at = base + INDEX_HEADER_SIZE;
    auto startSlot = [&](int slot) {
        // Text offsets count from the end of the fixed part, so slot 0 stores 0. With the single
        // recipient AB the list takes four bytes (A, B, 0x01, 0x00) and the sender's offset is 4.
        // The record limit keeps the value within 16 bits.
        put16(out, base + RECORD_TEXT_OFFSETS + 2 * slot,
              static_cast<std::uint16_t>(at - base - INDEX_HEADER_SIZE));
    };
    auto put = [&](std::string_view text) {
        // An empty view may carry a null pointer, which memcpy must not get even for zero bytes.
        if (!text.empty()) {
            std::memcpy(out.data() + at, text.data(), text.size());
            at += text.size();
        }
    };
    auto putByte = [&](char byte) { out[at++] = byte; };
    startSlot(SLOT_RECIPIENTS);
    for (const auto& r : t.recipients) {
        put(r);
        putByte(RECIPIENT_END);
    }
    putByte(TEXT_END);
    for (int i = 0; i < 9; ++i) {
        startSlot(i + 1);
        put(t.plain[i]);
        putByte(TEXT_END);
    }
    startSlot(SLOT_EXTRA);
    for (int k = 0; k < EXTRA_FIELD_COUNT; ++k) {
        // Written for an empty field too, so that the field before it finds its end.
        putByte(static_cast<char>(k + 1));
        put(t.extra[k]);
    }
    putByte(EXTRA_END_MARKER);
    putByte(TEXT_END);
}

}  // namespace

std::size_t appendIndexRecord(std::string& out, const IndexRecordNumbers& numbers,
                              const IndexRecordTexts& texts) {
    const std::size_t before = out.size();
    const TextViews views{texts};
    if (views.encodedLength() <= MAX_INDEX_RECORD && views.clean()) {
        writeRecord(out, numbers, views);
        return out.size() - before;
    }
    RecordTexts t;
    for (const auto& r : views.recipients) {
        t.recipients.push_back(blanked(r, 0x00, 0x01));
    }
    for (int i = 0; i < 9; ++i) {
        t.plain[i] = blanked(views.plain[i], 0x00, 0x00);
    }
    for (int k = 0; k < EXTRA_FIELD_COUNT; ++k) {
        t.extra[k] = blanked(views.extra[k], 0x00, EXTRA_FIELD_COUNT + 1);
    }
    // Blanking swaps byte for byte and leaves the lengths alone, so the order of the two steps
    // does not change how much is cut.
    fitRecord(t);
    writeRecord(out, numbers, t.views());
    return out.size() - before;
}

std::size_t appendIndexRecord(std::string& out, const IndexRecord& record) {
    return appendIndexRecord(
        out,
        {record.bodyOffset, record.bodyLength, record.arrival, record.flags, record.commentLength},
        viewsOf(record));
}

std::string encodeIndexRecord(const IndexRecord& record) {
    std::string out;
    appendIndexRecord(out, record);
    return out;
}

std::string_view recordSlotText(std::string_view record, int slot) {
    if (slot < 0 || slot >= TEXT_SLOT_COUNT || record.size() < INDEX_HEADER_SIZE) {
        return {};
    }
    const std::size_t start = INDEX_HEADER_SIZE + get16(record, RECORD_TEXT_OFFSETS + 2 * slot);
    // An offset at or past the end yields an empty text instead of a read outside the record.
    if (start >= record.size()) {
        return {};
    }
    std::string_view text = record.substr(start);
    // Without a closing 0x00, find returns npos and the text runs to the end of the record. The
    // result points into the bytes of `record` and is valid only as long as they are.
    return text.substr(0, text.find(TEXT_END));
}

std::string_view recordExtraText(std::string_view record, int k) {
    if (k < 1 || k > EXTRA_FIELD_COUNT) {
        return {};
    }
    const std::string_view block = recordSlotText(record, SLOT_EXTRA);
    // The first byte equal to k is the marker itself, because the writer blanks 0x00 to 0x08
    // inside the extra texts.
    const std::size_t marker = block.find(static_cast<char>(k));
    if (marker == std::string_view::npos) {
        return {};
    }
    const std::string_view rest = block.substr(marker + 1);
    return rest.substr(0, rest.find(static_cast<char>(k + 1)));
}

bool decodeIndexRecord(std::string_view bytes, IndexRecord& out) {
    if (bytes.size() < INDEX_HEADER_SIZE) {
        return false;
    }
    for (int slot = 0; slot < TEXT_SLOT_COUNT; ++slot) {
        // An offset equal to the size passes here and is later read as an empty text.
        if (INDEX_HEADER_SIZE + get16(bytes, RECORD_TEXT_OFFSETS + 2 * slot) > bytes.size()) {
            return false;
        }
    }
    IndexRecord r;
    r.bodyOffset = get32(bytes, RECORD_BODY_OFFSET);
    r.bodyLength = get32(bytes, RECORD_BODY_LENGTH);
    r.arrival = get32(bytes, RECORD_ARRIVAL);
    r.flags = get16(bytes, RECORD_FLAGS);
    r.commentLength = get32(bytes, RECORD_COMMENT_LENGTH);
    std::string_view recipients = recordSlotText(bytes, SLOT_RECIPIENTS);
    // An empty recipient before a 0x01 is kept, and so is a last one that lacks its 0x01.
    while (!recipients.empty()) {
        const std::size_t end = recipients.find(RECIPIENT_END);
        r.recipients.emplace_back(recipients.substr(0, end));
        if (end == std::string_view::npos) {
            break;
        }
        recipients.remove_prefix(end + 1);
    }
    // Same order as in viewsOf: entry i belongs to slot i + 1.
    std::string* plain[9] = {&r.sender,      &r.messageId, &r.reference,  &r.subject, &r.date,
                             &r.description, &r.replyTo,   &r.discussion, &r.route};
    for (int i = 0; i < 9; ++i) {
        *plain[i] = std::string(recordSlotText(bytes, i + 1));
    }
    for (int k = 1; k <= EXTRA_FIELD_COUNT; ++k) {
        r.extra[k - 1] = std::string(recordExtraText(bytes, k));
    }
    out = std::move(r);
    return true;
}

std::string messageDirectory(const std::string& dataPath, int boxNumber) {
    // No separator is added, so dataPath must end in one: "data/" and box 2 give "data/msgs2/".
    return dataPath + "msgs" + std::to_string(boxNumber) + "/";
}

std::string indexFilePath(const std::string& messageDir, std::uint32_t boardId) {
    return messageDir + std::to_string(boardId) + ".inx";
}

std::string bodyFilePath(const std::string& messageDir, std::uint32_t boardId) {
    return messageDir + std::to_string(boardId) + ".dat";
}

}  // namespace lv
