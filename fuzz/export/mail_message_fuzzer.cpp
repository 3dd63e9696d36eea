// SPDX-License-Identifier: GPL-3.0-or-later
// A stored message of any bytes as an exported mail: the header holds only whole header
// lines within the line limit, an empty line ends it, the mbox entry has no "From " line
// but its first, and the export record's key is one line.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "export/export_record.h"
#include "export/header_text.h"
#include "export/mail_message.h"
#include "export/mbox.h"
#include "fuzz_files.h"
#include "store/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lv;
    using fuzz::check;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 3)
        return 0;
    // Two bytes of flags, then the record bytes and the body, split where the third byte says.
    IndexRecord record;
    const std::size_t split = std::min<std::size_t>(static_cast<unsigned char>(input[2]) * 16,
                                                    input.size() - 3);
    if (!decodeIndexRecord(input.substr(3, split), record))
        return 0;
    record.flags = static_cast<MessageFlags>(static_cast<unsigned char>(input[0]) |
                                             static_cast<unsigned char>(input[1]) << 8);
    const std::string_view body = input.substr(3 + split);
    const MailMessage m = mailMessage(record, body);

    const std::size_t headerEnd = m.bytes.find("\n\n");
    check(headerEnd != std::string::npos);
    std::size_t pos = 0;
    while (pos <= headerEnd) {
        const std::size_t end = m.bytes.find('\n', pos);
        const std::string_view line(m.bytes.data() + pos, end - pos);
        check(!line.empty());
        check(line.size() <= HEADER_HARD_LINE);
        check(line.find('\r') == std::string_view::npos);
        check(line.find('\0') == std::string_view::npos);
        // A field name and its colon, or a folded continuation.
        check(line[0] == ' ' || line.find(':') != std::string_view::npos);
        pos = end + 1;
    }

    const std::string entry = mboxEntry(m, {});
    check(entry.rfind("From ", 0) == 0);
    check(entry.size() >= 2 && entry.substr(entry.size() - 2) == "\n\n");
    check(entry.find("\nFrom ") == std::string::npos);

    const std::string key = exportKey("/A", record, input.substr(3, split));
    check(key.find('\n') == std::string::npos);
    return 0;
}
