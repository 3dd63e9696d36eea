// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console/console_ui.h"

#include <string>

#include "platform/terminal_text.h"

namespace lv {

namespace {

// A notice may quote what a message's sender wrote: one line, no control characters.
std::string oneLine(std::string_view text) {
    // The loop works on what terminalText returns, so a '|' or line break still in that result
    // becomes a blank too, and the length stays as it is.
    std::string s = terminalText(text);
    for (char& c : s) {
        if (c == '|' || c == '\r' || c == '\n') {
            c = ' ';
        }
    }
    return s;
}

}  // namespace

void ConsoleUi::messageBox(std::string_view text, std::string_view title, Icon icon) {
    // Only a notice with Icon::None can be dropped here; one with another icon is printed whatever
    // confirmations_ says.
    if (!confirmations_ && icon == Icon::None) {
        return;
    }
    // A string_view need not end in a zero byte, so the title is printed by its length. The
    // temporary from oneLine lives until fprintf returns.
    std::fprintf(notices_, "%s%.*s: %s\n", prefix_.c_str(), static_cast<int>(title.size()),
                 title.data(), oneLine(text).c_str());
}

bool ConsoleUi::askYesNo(std::string_view text, std::string_view title, Icon) {
    // The answer is printed with the question, so the log of an unattended run shows what was
    // decided.
    std::fprintf(notices_, "%s%.*s: %s -> Nein\n", prefix_.c_str(), static_cast<int>(title.size()),
                 title.data(), oneLine(text).c_str());
    return false;
}

int ConsoleUi::choose(const ChoiceBox& box) {
    std::fprintf(notices_, "%s%.*s: %s [%.*s] -> %d\n", prefix_.c_str(),
                 static_cast<int>(box.title.size()), box.title.data(), oneLine(box.text).c_str(),
                 static_cast<int>(box.buttons.size()), box.buttons.data(), box.defaultIndex);
    return box.defaultIndex;
}

int ConsoleUi::openDialog(const DialogForm& form) {
    // Handles count up from 0 and are not reused, so texts left by an earlier dialog cannot show
    // up in a later one.
    int handle = dialogs_++;
    for (const Control& c : form.controls) {
        texts_[{handle, c.id}] = c.text;
    }
    return handle;
}

void ConsoleUi::setControlText(int dialog, int id, std::string_view text) {
    texts_[{dialog, id}] = text;
}

std::string ConsoleUi::controlText(int dialog, int id) {
    // Looks up with find because operator[] would add an empty entry for each unknown control.
    auto it = texts_.find({dialog, id});
    return it == texts_.end() ? std::string() : it->second;
}

void ConsoleUi::closeStatusWindow() {
    if (statusLineOpen_) {
        // Ends a line that statusPrint left open; with the flag cleared, a second call adds no
        // further line break.
        std::fputc('\n', status_);
        statusLineOpen_ = false;
    }
    std::fflush(status_);
}

void ConsoleUi::statusPrint(std::string_view text, bool endLine) {
    printTerminalText(status_, text);
    if (endLine) {
        std::fputc('\n', status_);
    }
    statusLineOpen_ = !endLine;
    // Without the flush, a partial line could sit in the stream's buffer until much later.
    std::fflush(status_);
}

}  // namespace lv
