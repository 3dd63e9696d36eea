// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/commands_extract.h"

#include "app/commands_reading.h"
#include "compose/support_files.h"
#include "compose/uucode.h"
#include "platform/encoding.h"
#include "store/extract.h"
#include "system/frame.h"
#include "system/services.h"
#include "view/browser.h"

namespace lv {

namespace {

// The extension of a file name, dot included; empty without a dot.
std::string extensionOf(std::string_view name) {
    // Only a dot after the last slash counts: "a.b/file" gives nothing, "dir/x.tar.gz" gives
    // ".gz". A leading dot counts too, so ".profile" is returned whole.
    const std::size_t slash = name.rfind('/');
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return {};
    }
    return std::string(name.substr(dot));
}

// True when a file name's type has a default application.
bool hasViewer(std::string_view ext) {
    if (ext.empty()) {
        return false;
    }
    // Two lookups in a row: the extension leads to a type name, and that type must have an open
    // command. A known type without a command counts as having no viewer.
    const std::string type = queryClassesRoot(ext);
    return !type.empty() && !queryClassesRoot(type + "\\SHELL\\OPEN\\COMMAND").empty();
}

// A name without an extension is named whole, so the notice never ends in nothing.
void showUnknownType(App& app, std::string_view name) {
    const std::string ext = extensionOf(name);
    showMessage(app.ui, "Filetyp unbekannt von: " + oemToUtf8(ext.empty() ? name : ext));
}

}  // namespace

// Settles the target path first, then prepares the bytes and writes them last, so a cancelled
// dialog costs nothing. Record numbers start at 1; one out of range gives an empty path without a
// message.
std::string extractMessage(App& app, const ExtractionRequest& request) {
    const MessageList& list = app.messageList;
    if (request.message < 1 || request.message > recordCount(list)) {
        return {};
    }
    const std::string subject = recordField(list, request.message, SLOT_SUBJECT);
    std::string target;
    switch (request.mode) {
        case ExtractMode::Interactive: {
            const Settings& s = app.settings.settings;
            const std::string dir =
                withSlash(request.binary ? s.binaryExportPath : s.asciiExportPath);
            // The only mode that asks the user; request.directory and request.name are not used
            // here.
            target = app.ui.chooseSaveFile("Datei speichern", "Alle Files", "*.*",
                                           dir + derivedExtractName(subject));
            break;
        }
        case ExtractMode::DerivedName:
            // Plain joining of strings: without the closing slash "/tmp/out" and "a.txt" would
            // become "/tmp/outa.txt".
            target =
                request.directory + uniqueFileName(request.directory, derivedExtractName(subject));
            break;
        case ExtractMode::GivenName:
            target = request.directory + uniqueFileName(request.directory, request.name);
            break;
    }
    if (target.empty()) {
        return {};
    }
    std::string bytes = extractedBody(list, request.message, request.binary);
    // Binary data would be damaged by a conversion, and GivenName keeps the bytes as they are.
    // Other text is read as Latin-1 when its record has FLAG_CHARSET_ISO1 and as OEM text
    // otherwise.
    if (!request.binary && request.mode != ExtractMode::GivenName) {
        const bool iso1 = (recordFlags(list, request.message) & FLAG_CHARSET_ISO1) != 0;
        bytes = iso1 ? latin1ToUtf8(bytes) : oemToUtf8(bytes);
    }
    if (request.workingFile) {
        if (!writeWorkFile(target, bytes)) {
            // A failed write may leave part of the file behind, which must not be taken for a
            // complete one.
            deleteFileLong(target);
            showMessage(app.ui, "Fehler beim Schreiben von " + localTextToUtf8(target));
            return {};
        }
        return target;
    }
    const UserFileResult written = writeUserFile(target, bytes);
    if (written != UserFileResult::Written) {
        showMessage(app.ui, userFileFailureText(written, localTextToUtf8(target)));
        return {};
    }
    return target;
}

// While reading, the one message goes through the save dialog, the default mode of
// ExtractionRequest. From the list, one directory is asked for and each file gets a derived name.
// The binary flag is taken from each record, so a selection may mix texts and binaries.
void extractCommand(App& app) {
    if (app.viewLevel == ViewLevel::BoardList) {
        showMessage(app.ui, "Funktioniert nur im Inhalts und Nachrichtenmodus");
        return;
    }
    const MessageList& list = app.messageList;
    if (app.viewLevel == ViewLevel::Message) {
        ExtractionRequest request;
        request.message = app.currentMessage;
        request.binary = (recordFlags(list, app.currentMessage) & FLAG_BINARY) != 0;
        extractMessage(app, request);
        return;
    }
    const std::vector<int> messages = selectedRecords(app);
    if (messages.empty()) {
        showMessage(app.ui, NO_ROWS_SELECTED);
        return;
    }
    const std::string dir =
        app.ui.chooseDirectory("Directory wählen", app.settings.settings.binaryExportPath);
    if (dir.empty()) {
        return;
    }
    int written = 0;
    for (int r : messages) {
        app.currentMessage = r;
        ExtractionRequest request;
        request.message = r;
        request.binary = (recordFlags(list, r) & FLAG_BINARY) != 0;
        request.mode = ExtractMode::DerivedName;
        request.directory = withSlash(dir);
        if (extractMessage(app, request).empty()) {
            break;  // the error was shown; the next files would meet it again
        }
        ++written;
    }
    // Also reached after a failure and then counts the files finished before it: if the third of
    // five fails, 2 is reported.
    showMessage(app.ui, std::to_string(written) +
                            (written == 1 ? " Datei ausgelagert" : " Dateien ausgelagert"));
    refreshView(app);
}

// Clearing the path makes a second call do nothing, so it can be called whether or not a file was
// shown.
void removeShownFile(App& app) {
    if (!app.shownFile.empty()) {
        deleteFileLong(app.shownFile);
        app.shownFile.clear();
    }
}

void showFileCommand(App& app) {
    if (app.viewLevel != ViewLevel::Message) {
        showMessage(app.ui, "Sie müssen die Datei lesen!");
        return;
    }
    // The previous file goes first, even when this call then ends without showing anything.
    removeShownFile(app);
    const MessageList& list = app.messageList;
    const int r = app.currentMessage;
    std::string dir = app.dataPath + DECODED_DIRECTORY;
    std::string file;
    if ((recordFlags(list, r) & FLAG_BINARY) != 0) {
        const std::string name = viewerFileName(recordField(list, r, SLOT_SUBJECT));
        // Checked before extracting, so a binary without a viewer is never written. For a text
        // message the name is known only after decoding, so that case is caught by the viewer
        // check further down, which deletes the file again.
        if (!hasViewer(extensionOf(name))) {
            showUnknownType(app, name);
            return;
        }
        if (!ensureDirectory(app.ui, dir)) {
            return;
        }
        ExtractionRequest request;
        request.message = r;
        request.binary = true;
        request.mode = ExtractMode::GivenName;
        request.directory = dir;
        request.name = name;
        request.workingFile = true;
        file = extractMessage(app, request);
    } else {
        // The decoder names what it did not find.
        file = decodeAttachment(app, true);
    }
    // Nothing was extracted or decoded, so there is no file to delete or to open.
    if (file.empty()) {
        return;
    }
    const std::vector<std::string> viewer = openCommandFor(file);
    if (viewer.empty()) {
        deleteFileLong(file);
        showUnknownType(app, file.substr(file.rfind('/') + 1));
        return;
    }
    // The viewer's whole command line, the file one argument of it; the file itself is
    // never started.
    app.shownFile = file;
    startForUser(app.ui, app.clock, viewer, dir);
}

// A 120-byte name ending in ".jpeg" keeps its first 95 bytes and the 5 of the extension, 100 in
// all. An extension over 16 bytes, dot included, is given up and the name simply cut at 100. That
// limit also keeps the subtraction of unsigned sizes from going below zero.
std::string viewerFileName(std::string_view name) {
    std::string bare = safeAttachmentName(name);
    if (bare.size() <= VIEWER_NAME_LIMIT) {
        return bare;
    }
    std::string ext = extensionOf(bare);
    if (ext.size() > VIEWER_EXTENSION_LIMIT) {
        ext.clear();
    }
    return bare.substr(0, VIEWER_NAME_LIMIT - ext.size()) + ext;
}

}  // namespace lv
