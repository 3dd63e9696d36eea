// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Template texts of replies and receipts: the variables ($ABS, $VOR, ...), signatures,
// cookies and origin texts appended to text.txt.

#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

namespace lv {

// Where the variables take their values. All texts UTF-8.
struct TemplateSource {
    bool sortingMode = false;  // an automatic receipt written by the sorter
    std::string sender;        // ABS of the answered (or sorted) message
    std::string messageId;
    std::string subject;
    // DD.MM.YYYY hh:mm:ss: the answered message's date, or now in sorting mode.
    std::string date;
    std::string ownAddress;  // $EMP in sorting mode
    std::string version;
};

// The values for a reply from the compose state (answeredSender, answeredMid,
// answeredDate, subject).
TemplateSource composeTemplateSource(const App& app);
// The values for a receipt the sorter writes about `header`-like values, dated now.
TemplateSource sortingTemplateSource(const App& app, std::string_view sender,
                                     std::string_view messageId, std::string_view subject);

// Replaces each "$" and the three characters after it by the variable's value (nothing
// for an unknown code); everything else is copied. The result is cut at `limit` bytes
// (values may come from a received message and be repeated by the template at will).
std::string expandTemplateLine(std::string_view line, const TemplateSource& source,
                               std::size_t limit = std::string::npos);

// German weekday name of a DD.MM.YYYY date; empty when the date cannot be read.
std::string weekdayOfDate(std::string_view date);

// EDA "YYYYMMDDhhmmss..." as "DD.MM.YYYY hh:mm:ss"; empty when too short.
std::string edaAsDisplayDate(std::string_view eda);

// The full name of "addr (Name)", empty when there is none.
std::string fullNameOf(std::string_view sender);
// The address part: the text before " (".
std::string addressOf(std::string_view sender);

// For a board name holding both '<' and '@': the text after '<' up to the next '>' (or the
// end); otherwise empty.
std::string mailingListAddress(std::string_view boardName);

// Signature of the active box and a random cookie, appended to text.txt.
void appendSignature(App& app);
// porigin.txt / oorigin.txt, expanded, appended to text.txt.
void appendOriginText(App& app, bool privateMessage);

// The lines of a template file (UTF-8, or CP1252 from an earlier installation); a final
// line end is added to the file first. Empty when the file is missing.
std::vector<std::string> templateLines(const std::string& path);

// Appends lines with CR LF to text.txt.
void appendTextLines(App& app, const std::vector<std::string>& lines);

}  // namespace lv
