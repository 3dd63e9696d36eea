// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The walk over the entries of an index file, shared by the list loader and the counts.
// Internal to src/store.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "store/messages.h"
#include "store/record_bytes.h"

namespace lv::store {

inline constexpr std::size_t INDEX_LENGTH_WORD = 2;

// Calls visit(recordOffset, recordLength) for every whole entry from the start of
// `bytes` and returns how the walk ended; `end` is where it stopped (bytes.size() when
// every entry was whole).
template <class Visit>
MessageListLoad walkIndexEntries(std::string_view bytes, std::size_t& end, Visit&& visit) {
    std::size_t pos = 0;
    MessageListLoad result = MessageListLoad::Loaded;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < INDEX_LENGTH_WORD) {
            result = MessageListLoad::ReadError;
            break;
        }
        const std::uint16_t length = get16(bytes, pos);
        if (length > MAX_INDEX_RECORD) {
            result = MessageListLoad::RecordTooLong;
            break;
        }
        if (bytes.size() - pos - INDEX_LENGTH_WORD < length) {
            result = MessageListLoad::ReadError;
            break;
        }
        visit(pos + INDEX_LENGTH_WORD, length);
        pos += INDEX_LENGTH_WORD + length;
    }
    end = pos;
    return result;
}

// The box a load shows for an index that did not load whole.
void reportIndexLoad(Ui& ui, MessageListLoad result, const std::string& boardName);

}  // namespace lv::store
