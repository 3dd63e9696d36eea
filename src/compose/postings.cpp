// SPDX-License-Identifier: GPL-3.0-or-later
#include "compose/postings.h"

#include <algorithm>
#include <filesystem>

#include "compose/compose_dialog.h"
#include "compose/support_files.h"
#include "compose/writer.h"
#include "settings/line_reader.h"
#include "system/frame.h"
#include "system/services.h"

namespace lv {
namespace {

// Keeps predefined postings as numbered files and moves them between disk, app.compose and
// text.txt. The dialog lists the files, and readPostingFile loads the chosen one, after which it
// is either opened in the compose dialog or handed to the writer by sendPosting. writePostingFile
// and readPostingFile must agree on the layout: subject, discussion board, recipient count, one
// recipient per line, then the body. Loading a posting replaces the subject, the recipients and
// text.txt, so nothing unsaved may be waiting there.
int leadingNumber(const std::string& name) {
    long v = 0;
    for (char ch : name) {
        if (ch < '0' || ch > '9')
            break;
        // Capped after each digit, so a long run of digits stays at 2147483647 and fits the int
        // returned; "12.txt" gives 12.
        v = std::min<long>(v * 10 + (ch - '0'), 0x7FFFFFFF);
    }
    return static_cast<int>(v);
}

std::string postingPath(const App& app, int n) {
    return postingDirectory(app) + std::to_string(n) + ".txt";
}

}  // namespace

std::string postingDirectory(const App& app) {
    return app.dataPath + "werbung/";
}

std::string nextPostingFile(const App& app) {
    // Numbers freed by deletion are used again: with 0.txt and 2.txt present the result is 1.txt.
    // Nothing is created here, so the name stays free until the posting is written.
    int n = 0;
    while (fileExistsLong(postingPath(app, n))) ++n;
    return postingPath(app, n);
}

std::vector<PostingEntry> listPostings(const App& app) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a directory that does not exist yet gives an empty list
    // instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(postingDirectory(app), ec))
        if (e.is_regular_file(ec))
            names.push_back(e.path().filename().string());
    // Sorted as text, not by number: "10.txt" comes before "2.txt".
    std::sort(names.begin(), names.end());
    std::vector<PostingEntry> out;
    for (const std::string& name : names) {
        std::string bytes;
        if (!readWorkFile(postingDirectory(app) + name, bytes))
            continue;
        std::size_t pos = 0;
        std::string first;
        readLine(bytes, pos, first);
        out.push_back({leadingNumber(name), first});
    }
    return out;
}

bool writePostingFile(App& app) {
    const ComposeState& c = app.compose;
    std::string bytes =
        c.subject + "\r\n" + c.discussionIn + "\r\n" + std::to_string(c.recipient.size()) + "\r\n";
    for (const std::string& r : c.recipient) bytes.append(r).append("\r\n");
    std::string text;
    readWorkFile(app.dataPath + "text.txt", text);
    bytes += text;
    std::string dir = postingDirectory(app);
    if (!ensureDirectory(app.ui, dir) || !writeWorkFile(c.postingFile, bytes))
        return false;
    ensureTrailingNewline(c.postingFile);
    return true;
}

bool readPostingFile(App& app, const std::string& path) {
    std::string bytes;
    // Checked before the compose state is touched, so a missing or unreadable file leaves it as it
    // was.
    if (!fileExistsLong(path) || !readWorkFile(path, bytes))
        return false;
    ComposeState& c = app.compose;
    std::size_t pos = 0;
    std::string line;
    readLine(bytes, pos, c.subject);
    // Held apart from discussionIn until sendPosting copies it over.
    readLine(bytes, pos, c.postingDiscussionIn);
    readLine(bytes, pos, line);
    // A count line without leading digits gives no recipients; the loop below also stops early
    // when the file runs out of lines.
    const std::size_t count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(leadingNumber(line), 0)), MAX_COMPOSE_RECIPIENTS);
    c.recipient.clear();
    for (std::size_t i = 0; i < count && readLine(bytes, pos, line); ++i)
        c.recipient.push_back(line);
    std::string text;
    while (readLine(bytes, pos, line)) text.append(line).append("\r\n");
    return writeWorkFile(app.dataPath + "text.txt", text);
}

bool sendPosting(App& app, const std::string& path) {
    if (!readPostingFile(app, path))
        return false;
    deleteFileLong(app.dataPath + "komm.txt");
    ComposeState& c = app.compose;
    // A posting carries only subject, board, recipients and body. The other fields still hold what
    // the last message left, so they are reset here before the writer sees them.
    c.discussionIn = c.postingDiscussionIn;
    c.referenceMid.clear();
    c.receiptFlag = false;
    c.commentFieldText.clear();
    c.originalRecipient.clear();
    c.originalSender.clear();
    c.encryptFlag = false;
    c.signFlag = false;
    c.sendKeyFlag = false;
    const bool ok = writeComposedMessage(app, false) == WriteResult::Written;
    deleteFileLong(app.dataPath + "text.txt");
    return ok;
}

void postingsDialog(App& app) {
    ComposeState& c = app.compose;
    c.adEditMode = true;
    DialogForm d;
    d.title = "vordefinierte Werbungen";
    d.width = 401;
    d.height = 226;
    d.controls = {makeControl(ControlKind::List, PC_LIST, "", 20, 30, 250, 160),
                  makeControl(ControlKind::Label, PC_TITLE, "Werbungen", 20, 10, 250, 20),
                  makeControl(ControlKind::Button, PC_NEW, "Neu", 280, 30, 100, 30),
                  makeControl(ControlKind::Button, PC_EDIT, "Editieren", 280, 60, 100, 30),
                  makeControl(ControlKind::Button, PC_DELETE, "Löschen", 280, 90, 100, 30),
                  makeControl(ControlKind::Button, PC_SEND, "Absenden", 280, 120, 100, 30),
                  makeControl(ControlKind::Button, PC_CANCEL, "Abbruch", 280, 160, 100, 30)};
    const int h = app.ui.openDialog(d);
    std::vector<PostingEntry> entries;
    auto fill = [&] {
        // Rows and entries come from the same list in the same order, so a selected row number is
        // also an index into entries.
        entries = listPostings(app);
        std::vector<std::string> rows;
        for (const PostingEntry& e : entries) rows.push_back(e.title);
        app.ui.setControlRows(h, PC_LIST, rows);
    };
    // The pointer leads into entries and is valid only until the next fill(), which replaces the
    // vector.
    auto selected = [&]() -> const PostingEntry* {
        const std::vector<int> sel = app.ui.controlSelection(h, PC_LIST);
        if (sel.empty() || sel[0] < 0 || sel[0] >= static_cast<int>(entries.size()))
            return nullptr;
        return &entries[static_cast<std::size_t>(sel[0])];
    };
    fill();
    for (;;) {
        const DialogEvent e = app.ui.waitDialogEvent(h);
        if (e.kind == DialogEventKind::Close || e.kind == DialogEventKind::None ||
            (e.kind == DialogEventKind::Button && e.id == PC_CANCEL))
            break;
        const bool edit = (e.kind == DialogEventKind::Button && e.id == PC_EDIT) ||
                          (e.kind == DialogEventKind::DoubleClick && e.id == PC_LIST);
        if (e.kind == DialogEventKind::Button && e.id == PC_NEW) {
            c.recipient.clear();
            c.postingFile = nextPostingFile(app);
            // Otherwise the new posting would open with the text of the message composed last.
            deleteFileLong(app.dataPath + "text.txt");
            c.subject = "(NEU)";
            composeDialog(app, false);
            fill();
        } else if (edit) {
            const PostingEntry* p = selected();
            if (p == nullptr)
                continue;
            const std::string path = postingPath(app, p->number);
            if (!readPostingFile(app, path))
                continue;
            // Set only once the file has been read, so that the edited posting goes back to the
            // file it came from.
            c.postingFile = path;
            composeDialog(app, false);
            fill();
        } else if (e.kind == DialogEventKind::Button && e.id == PC_DELETE) {
            const PostingEntry* p = selected();
            if (p == nullptr)
                continue;
            if (app.ui.askYesNo("Wirklich löschen?", "Frage", Icon::Question))
                deleteFileLong(postingPath(app, p->number));
            fill();
        } else if (e.kind == DialogEventKind::Button && e.id == PC_SEND) {
            const PostingEntry* p = selected();
            // The file may have gone since the list was filled; then nothing is sent and no box
            // appears.
            if (p == nullptr || !fileExistsLong(postingPath(app, p->number)))
                continue;
            if (sendPosting(app, postingPath(app, p->number)))
                app.ui.messageBox("Werbung wurde in die entsprechenden Bretter verschickt",
                                  "Hinweis", Icon::Information);
            else
                showMessage(app.ui, COMPOSE_ERROR_TEXT);
        }
    }
    app.ui.closeDialog(h);
    c.adEditMode = false;
}

}  // namespace lv
