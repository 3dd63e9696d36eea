// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/uucode.h"

#include <charconv>

#include "compose/support_files.h"
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// Converts files to UUencoded text and back, and decodes Base64 parts. The conversions work on
// strings alone: uuencodeText builds the whole block, while decodeAttachmentText scans a body line
// by line and, once it finds a start, hands the data lines to the decoder for that format.
// uuencodeIntoText and decodeAttachment put dialogs and file access around them. The name found in
// a message is the sender's choice, so decodeAttachment passes it through safeAttachmentName
// before building a path from it.
constexpr std::string_view CRLF = "\r\n";

char uuChar(unsigned v) {
    return static_cast<char>((v & 63u) + 32u);
}

unsigned uuValue(char c) {
    // The mask maps both the blank (32) and the backquote (96) to 0, so either way of writing a
    // zero is read. It also keeps characters outside the UU range within 0 to 63.
    return (static_cast<unsigned>(static_cast<unsigned char>(c)) - 32u) & 63u;
}

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // Padding '=' and foreign characters count as zero bits; decodeBase64Line later drops the
    // bytes that padding stands for.
    return 0;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// The leading decimal number of `s` (after blanks), 0 when there is none.
long leadingNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    long v = 0;
    const char* first = s.data() + i;
    // On no digits or a number too large for long, from_chars leaves v as it is, so both cases
    // give 0.
    std::from_chars(first, s.data() + s.size(), v);
    return v;
}

// Length of a full data line whose count character announces n bytes.
std::size_t uuLineLength(std::size_t n) {
    // Each started group of three bytes takes four characters, plus one for the count: 45 bytes
    // give 1 + 4 * 15 = 61, and 37 bytes give 53.
    return 1 + 4 * ((n + 2) / 3);
}

bool uuEnd(std::string_view line) {
    // Treating an empty line as the end also guarantees decodeUuLine a line with at least its
    // count character.
    if (line.empty() || line == " " || line == "``")
        return true;
    if (upperCase(line.substr(0, 3)) != "END")
        return false;
    // A last data line of 37 bytes starts with the count character "E" and may go on with
    // "ND": a line of exactly the announced length is data, not the end.
    const std::size_t n = uuValue(line[0]);
    return n == 0 || line.size() != uuLineLength(n);
}

void decodeUuLine(std::string_view line, std::string& out) {
    const std::size_t n = uuValue(line[0]);
    std::size_t produced = 0;
    for (std::size_t i = 1; i < line.size() && produced < n; i += 4) {
        unsigned v[4] = {0, 0, 0, 0};
        const std::size_t have = std::min<std::size_t>(4, line.size() - i);
        for (std::size_t k = 0; k < have; ++k) v[k] = uuValue(line[i + k]);
        const char bytes[3] = {static_cast<char>(v[0] << 2 | v[1] >> 4),
                               static_cast<char>(v[1] << 4 | v[2] >> 2),
                               static_cast<char>(v[2] << 6 | v[3])};
        // A line shorter than its count gives only the bytes its characters carry.
        const std::size_t carried = have - 1;
        // A full group always yields three bytes, so the count in n cuts off the filler: with n =
        // 1 only the first byte of the group is kept. Two characters carry one byte, three carry
        // two, and a single one carries none.
        for (std::size_t k = 0; k < carried && produced < n; ++k, ++produced) out += bytes[k];
    }
}

// Returns false after the line that ends the data.
bool decodeBase64Line(std::string_view line, std::string& out) {
    const std::string_view used = line.substr(0, BASE64_LINE_CHARS);
    std::string bytes;
    // Only complete groups of four are decoded; one to three characters left over at the end are
    // ignored.
    for (std::size_t i = 0; i + 4 <= used.size(); i += 4) {
        const unsigned v = static_cast<unsigned>(base64Value(used[i])) << 18 |
                           static_cast<unsigned>(base64Value(used[i + 1])) << 12 |
                           static_cast<unsigned>(base64Value(used[i + 2])) << 6 |
                           static_cast<unsigned>(base64Value(used[i + 3]));
        bytes += static_cast<char>(v >> 16);
        bytes += static_cast<char>(v >> 8);
        bytes += static_cast<char>(v);
    }
    const bool two = line.size() >= 2 && line.substr(line.size() - 2) == "==";
    const bool last = !line.empty() && line.back() == '=';
    // Each '=' stands for one byte that was only filler: "TQ==" decodes to 'M' and two zero bytes,
    // of which the last two are dropped.
    const std::size_t drop = two ? 2 : last ? 1 : 0;
    // A line such as "==" holds no complete group, so there may be fewer bytes than to drop; the
    // check keeps the unsigned subtraction from wrapping.
    bytes.resize(bytes.size() >= drop ? bytes.size() - drop : 0);
    out += bytes;
    return !last;
}

}  // namespace

std::string uuencodeText(std::string_view name, std::string_view data) {
    std::string out;
    out.append(CRLF).append("begin 666 ").append(name).append(CRLF);
    for (std::size_t pos = 0; pos < data.size(); pos += UU_LINE_BYTES) {
        const std::string_view chunk = data.substr(pos, UU_LINE_BYTES);
        // The count tells the reader how many bytes are real. With 46 bytes the first line starts
        // with 'M' (45 + 32) and the second with '!' (1 + 32), followed by one group whose last
        // two bytes are zero filler.
        out += uuChar(static_cast<unsigned>(chunk.size()));
        for (std::size_t i = 0; i < chunk.size(); i += 3) {
            unsigned b[3] = {0, 0, 0};
            for (std::size_t k = 0; k < 3 && i + k < chunk.size(); ++k)
                b[k] = static_cast<unsigned char>(chunk[i + k]);
            out += uuChar(b[0] >> 2);
            out += uuChar((b[0] & 3u) << 4 | b[1] >> 4);
            out += uuChar((b[1] & 15u) << 2 | b[2] >> 6);
            out += uuChar(b[2] & 63u);
        }
        out.append(CRLF);
    }
    out.append("end").append(CRLF);
    return out;
}

DecodedAttachment decodeAttachmentText(std::string_view body) {
    DecodedAttachment result;
    std::size_t pos = 0;
    std::string line;
    while (readLine(body, pos, line)) {
        const std::string upper = upperCase(line);
        // Requiring a number other than 0 after "BEGIN " keeps ordinary sentences starting with
        // that word from being taken for a file.
        if (startsWith(upper, "BEGIN ") && leadingNumber(std::string_view(upper).substr(6)) != 0) {
            result.kind = DecodedAttachment::Kind::Uu;
            // The name is read from offset 10, behind "BEGIN ", a three-digit mode and a blank:
            // "BEGIN 666 A.TXT" gives "A.TXT".
            result.name = upper.size() > 10 ? upper.substr(10) : std::string();
            while (readLine(body, pos, line) && !uuEnd(line)) decodeUuLine(line, result.data);
            // Reached as well when the body stops without an end line; the data decoded up to
            // there is kept.
            return result;
        }
        if (upper.find("CONTENT-TRANSFER-ENCODING: BASE64") == std::string::npos)
            continue;
        // Looks ahead with a copy of the position, so that after a failed match the outer loop
        // still examines the following line itself.
        std::size_t probe = pos;
        std::string next;
        if (!readLine(body, probe, next))
            continue;
        const std::string nextUpper = upperCase(next);
        // The file name counts only on the line directly after the encoding line.
        const std::size_t at = nextUpper.find("FILENAME=");
        if (at == std::string::npos)
            continue;
        std::string name = nextUpper.substr(at + 9);
        if (!name.empty() && name.front() == '"')
            name.erase(0, 1);
        if (!name.empty() && name.back() == '"')
            name.pop_back();
        // The part's header ends at the first empty line.
        bool headerEnded = false;
        std::size_t dataPos = pos;
        std::string skip;
        while (readLine(body, dataPos, skip)) {
            if (skip.empty()) {
                headerEnded = true;
                break;
            }
        }
        // Without an empty line there is no data part; the search goes on right after the encoding
        // line, because pos has not moved.
        if (!headerEnded)
            continue;
        result.kind = DecodedAttachment::Kind::Base64;
        result.name = name;
        // A '-' is not in the Base64 alphabet used here, so a line starting with it, such as a
        // MIME boundary, ends the data even without padding.
        while (readLine(body, dataPos, line) && !line.empty() && line[0] != '-') {
            if (!decodeBase64Line(line, result.data))
                break;
        }
        return result;
    }
    return result;
}

std::string safeAttachmentName(std::string_view name) {
    // Both separators count, whatever system the sender used: "..\DIR\A B.TXT" is cut to "A B.TXT"
    // and becomes "A_B.TXT".
    const std::size_t cut = name.find_last_of("/\\");
    if (cut != std::string_view::npos)
        name.remove_prefix(cut + 1);
    std::string out;
    // Works byte by byte, so an umlaut in UTF-8 turns into two underscores.
    for (char c : name) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        out += keep ? c : '_';
    }
    // Names such as ".." consist of dots alone and vanish completely here, which leads to the
    // fallback name.
    const std::size_t first = out.find_first_not_of('.');
    out.erase(0, first == std::string::npos ? out.size() : first);
    return out.empty() ? std::string("DATEI") : out;
}

void uuencodeIntoText(App& app) {
    const std::string path = app.ui.chooseOpenFile("Datei wählen", "Alle Files", "*.*",
                                                   app.settings.settings.importPath);
    if (path.empty() || !fileExistsLong(path))
        return;
    const std::size_t slash = path.rfind('/');
    // Only the last path component goes into the begin line, so the sender's directories do not
    // appear in the message.
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string data;
    if (!readWorkFile(path, data))
        return;
    appendWorkFile(app.dataPath + "text.txt", uuencodeText(name, data));
}

std::string decodeAttachment(App& app, bool silent) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Sie müssen eine Nachricht lesen!");
        return {};
    }
    std::string body;
    readMessageBody(app.messageList, app.currentMessage, body);
    const std::string asc = app.dataPath + "text.asc";
    writeWorkFile(asc, body);
    deleteFileLong(app.dataPath + "text");
    const DecodedAttachment found = decodeAttachmentText(body);
    std::string target;
    if (found.kind == DecodedAttachment::Kind::None) {
        showMessage(app.ui, "Nachricht ist weder mit UUENCODE noch BASE64 kodiert");
    } else {
        const std::string name = safeAttachmentName(found.name);
        if (silent) {
            std::string dir = app.dataPath + DECODED_DIRECTORY;
            // If the directory cannot be provided, target stays empty, and neither write branch
            // below runs.
            if (ensureDirectory(app.ui, dir))
                target = dir + name;
        } else {
            std::string proposal = name;
            // Only UU files are proposed in the binary export directory; a Base64 file is proposed
            // by its bare name.
            if (found.kind == DecodedAttachment::Kind::Uu) {
                std::string exportDir = app.settings.settings.binaryExportPath;
                if (!exportDir.empty() && exportDir.back() != '/')
                    exportDir += '/';
                proposal = exportDir + name;
            }
            target = app.ui.chooseSaveFile("Datei speichern", "Alle Files", "*.*", proposal);
        }
        // A file saved where the user chose is the user's, not part of the store.
        if (!target.empty() && silent && !writeWorkFile(target, found.data)) {
            // Removes a partly written file, so that a returned path stands for a completed write.
            deleteFileLong(target);
            target.clear();
        } else if (!target.empty() && !silent) {
            const UserFileResult written = writeUserFile(target, found.data);
            if (written != UserFileResult::Written) {
                showMessage(app.ui, userFileFailureText(written, localTextToUtf8(target)));
                target.clear();
            }
        }
    }
    // The working copy of the body goes away on every path that wrote it, whether or not a file
    // was found or saved.
    deleteFileLong(asc);
    return target;
}

}  // namespace lv
