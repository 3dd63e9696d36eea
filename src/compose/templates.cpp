// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/templates.h"

#include <chrono>
#include <ctime>

#include "compose/random.h"
#include "compose/support_files.h"
#include "platform/encoding.h"
#include "settings/line_reader.h"
#include "system/services.h"
#include "zconnect/day_number.h"

namespace lv {
namespace {

// Fills template texts with the values of a message and appends signatures, cookies and origin
// lines to text.txt. A TemplateSource is built first, from the compose state or from the values
// the sorter passes; expandTemplateLine then looks up each variable in it through value().
// Template files pass through templateLines, which delivers UTF-8 lines, and the results leave
// through appendTextLines. The date helpers share the fixed layout DD.MM.YYYY hh:mm:ss and pick
// its parts by position.
std::string firstWord(std::string_view s) {
    return std::string(s.substr(0, s.find(' ')));
}

std::string afterFirstBlank(std::string_view s) {
    const std::size_t b = s.find(' ');
    return b == std::string_view::npos ? std::string() : std::string(s.substr(b + 1));
}

std::string value(std::string_view code, const TemplateSource& s) {
    const std::string name = fullNameOf(s.sender);
    if (code == "ABS")
        return s.sortingMode || name.empty() ? s.sender : name;
    // Without a full name the part before '@' stands in for the first name; a sender lacking both
    // gives nothing.
    if (code == "VOR") {
        if (s.sortingMode)
            return {};
        if (!name.empty())
            return firstWord(name);
        const std::size_t at = s.sender.find('@');
        return at == std::string::npos ? std::string() : s.sender.substr(0, at);
    }
    if (code == "NAC")
        return s.sortingMode ? std::string() : afterFirstBlank(name);
    if (code == "MID")
        return s.messageId;
    if (code == "EMP")
        return s.sortingMode ? s.ownAddress : std::string();
    if (code == "WOC")
        return weekdayOfDate(s.date);
    if (code == "DAT")
        return s.date.substr(0, 10);
    // The time starts at offset 11, behind the ten date characters and a blank. The size check is
    // needed because substr throws when the offset lies beyond the end.
    if (code == "TIM")
        return s.date.size() > 11 ? s.date.substr(11, 8) : std::string();
    if (code == "BET")
        return s.subject;
    if (code == "VER")
        return s.version;
    return {};
}

std::string nowDisplayDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y %H:%M:%S", &local);
    return buf;
}

std::string textPath(const App& app) {
    return app.dataPath + "text.txt";
}

}  // namespace

// Searches for the first " (" but the last ')', so brackets inside the name survive: "x (Max
// (Jr))" gives "Max (Jr)". Without a closing bracket the rest of the text is the name.
std::string fullNameOf(std::string_view sender) {
    const std::size_t open = sender.find(" (");
    if (open == std::string_view::npos)
        return {};
    std::string_view rest = sender.substr(open + 2);
    const std::size_t close = rest.rfind(')');
    return std::string(close == std::string_view::npos ? rest : rest.substr(0, close));
}

std::string addressOf(std::string_view sender) {
    return std::string(sender.substr(0, sender.find(" (")));
}

TemplateSource composeTemplateSource(const App& app) {
    TemplateSource s;
    s.sender = app.compose.answeredSender;
    s.messageId = app.compose.answeredMid;
    s.subject = app.compose.subject;
    s.date = app.compose.answeredDate;
    s.version = app.versionText;
    return s;
}

TemplateSource sortingTemplateSource(const App& app, std::string_view sender,
                                     std::string_view messageId, std::string_view subject) {
    TemplateSource s;
    s.sortingMode = true;
    s.sender = sender;
    s.messageId = messageId;
    s.subject = subject;
    s.date = nowDisplayDate();
    const PointData& p = app.settings.point;
    // The domain follows the box name directly, so any dot between them has to be part of the
    // domain setting.
    s.ownAddress = p.userName + "@" + p.boxName + p.domain;
    s.version = app.versionText;
    return s;
}

std::string expandTemplateLine(std::string_view line, const TemplateSource& source,
                               std::size_t limit) {
    std::string out;
    // The limit is tested before each step only, so one long value can still overshoot it; the
    // resize after the loop cuts that off.
    for (std::size_t i = 0; i < line.size() && out.size() < limit; ++i) {
        if (line[i] != '$') {
            out += line[i];
            continue;
        }
        // Fewer than three characters after the '$' make no variable: a line ending in "$AB" loses
        // these three characters and gets no value.
        const std::string_view code = line.substr(i + 1, 3);
        if (code.size() == 3)
            out += value(code, source);
        // Skips the code; the loop's own step passes the '$'. Inserted values are never scanned
        // again, so a '$' in a received subject stays plain text.
        i += code.size();
    }
    if (out.size() > limit)
        out.resize(limit);
    return out;
}

std::string weekdayOfDate(std::string_view date) {
    const int n = dayNumber(date);
    if (n < 0)
        return {};
    // Only a date of the calendar has a weekday: 31.02. has none.
    const auto num = [&](std::size_t at, std::size_t len) {
        // std::stoi throws on text without a number and substr on a date that is too short, so
        // this may run only after dayNumber has accepted the date.
        return std::stoi(std::string(date.substr(at, len)));
    };
    const std::chrono::year_month_day ymd{std::chrono::year(num(6, 4)),
                                          std::chrono::month(static_cast<unsigned>(num(3, 2))),
                                          std::chrono::day(static_cast<unsigned>(num(0, 2)))};
    if (!ymd.ok())
        return {};
    return std::string(weekdayName(n));
}

std::string edaAsDisplayDate(std::string_view eda) {
    if (eda.size() < 14)
        return {};
    std::string out;
    // For example "19970304123456" becomes "04.03.1997 12:34:56"; whatever follows the 14 digits
    // is ignored.
    out.append(eda.substr(6, 2)).append(".").append(eda.substr(4, 2)).append(".");
    out.append(eda.substr(0, 4)).append(" ").append(eda.substr(8, 2)).append(":");
    out.append(eda.substr(10, 2)).append(":").append(eda.substr(12, 2));
    return out;
}

std::string mailingListAddress(std::string_view boardName) {
    const std::size_t lt = boardName.find('<');
    if (lt == std::string_view::npos || boardName.find('@') == std::string_view::npos)
        return {};
    std::string_view rest = boardName.substr(lt + 1);
    // Without a '>' the search gives npos, and substr then takes everything to the end.
    return std::string(rest.substr(0, rest.find('>')));
}

std::vector<std::string> templateLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!fileExistsLong(path))
        return lines;
    // This changes the file on disk, so it has to come before the read and after the check that
    // the file exists.
    ensureTrailingNewline(path);
    std::string bytes;
    if (!readWorkFile(path, bytes))
        return lines;
    const std::string text = localTextToUtf8(bytes);
    std::size_t pos = 0;
    std::string line;
    while (readLine(text, pos, line)) lines.push_back(line);
    return lines;
}

void appendTextLines(App& app, const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out.append(l).append("\r\n");
    appendWorkFile(textPath(app), out);
}

void appendSignature(App& app) {
    const std::vector<std::string> signature =
        templateLines(app.templateDir + signatureFileName(app.settings.activeBox));
    // An empty list can mean a missing or an empty file. Only the missing one ends here, and then
    // no cookie is added either; an empty signature file still gives the "--" line.
    if (signature.empty() &&
        !fileExistsLong(app.templateDir + signatureFileName(app.settings.activeBox)))
        return;
    std::vector<std::string> out{"", "--"};
    out.insert(out.end(), signature.begin(), signature.end());
    const std::vector<std::string> cookies = templateLines(app.templateDir + "cookies.txt");
    if (fileExistsLong(app.templateDir + "cookies.txt")) {
        // Cookies are blocks of lines separated by empty lines, so there is one more block than
        // empty lines: A, "", B, "", C gives 3. Two empty lines in a row or one at the end make an
        // empty block, and picking it adds no cookie text.
        int count = 1;
        for (const std::string& l : cookies) count += l.empty() ? 1 : 0;
        const int k = randomBelow(count);
        const TemplateSource source = composeTemplateSource(app);
        out.push_back("");
        int index = 0;
        for (const std::string& l : cookies) {
            if (l.empty()) {
                ++index;
                continue;
            }
            // index counts the empty lines passed so far and is thus the number of the current
            // block; only lines of the picked block are expanded.
            if (index == k)
                out.push_back(expandTemplateLine(l, source));
        }
    }
    appendTextLines(app, out);
}

void appendOriginText(App& app, bool privateMessage) {
    const std::vector<std::string> lines =
        templateLines(app.templateDir + (privateMessage ? "porigin.txt" : "oorigin.txt"));
    const TemplateSource source = composeTemplateSource(app);
    std::vector<std::string> out;
    for (const std::string& l : lines) out.push_back(expandTemplateLine(l, source));
    // A missing or empty origin file leaves text.txt untouched.
    if (!out.empty())
        appendTextLines(app, out);
}

}  // namespace lv
