// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_app.h"

#include <cstdio>

#include "app/box.h"
#include "app/data_directory.h"
#include "app/options.h"
#include "platform/file_mask.h"
#include "system/services.h"

namespace lv {

// Opens the data directory for a command and reads its standard input. The order in openCliApp
// matters: file privacy comes before the first file, a reader returns before anything is created,
// and a writer holds the lock before it creates defaults and loads settings and boards.
bool openCliApp(App& app, const CliOptions& options, bool exclusive) {
    // Before the first file: what the data directory holds is the user's private mail.
    keepCreatedFilesPrivate();
    app.batch = true;
    app.dataPath = resolveDataPath(options.dataDir);
    app.templateDir = app.dataPath + "dat/";
    if (!dataDirectoryIsPrivate(app)) {
        return false;
    }
    int box = options.box >= 0 && options.box <= 9 ? options.box : readActiveBox(app.dataPath);
    if (!exclusive) {
        // A reader creates nothing: a data directory not there yet reads as empty.
        selectBox(app, box);
        loadBoards(app);
        return true;
    }
    if (!ensureDirectory(app.ui, app.dataPath)) {
        return false;
    }
    if (!app.lock.acquire(app.dataPath)) {
        std::fprintf(stderr, "lorivane-cli: Lorivane arbeitet schon mit dem Datenverzeichnis %s\n",
                     app.dataPath.c_str());
        return false;
    }
    createMissingDefaults(app);
    activateBox(app, box);
    loadBoards(app);
    return true;
}

bool readInputLine(std::FILE* in, std::string& line) {
    line.clear();
    int c = std::fgetc(in);
    // Only an input that ends before its first byte counts as no line; a lone LF gives true with
    // an empty line.
    if (c == EOF) {
        return false;
    }
    for (; c != EOF && c != '\n'; c = std::fgetc(in)) {
        line += static_cast<char>(c);
    }
    // One CR at most is removed, also from a last line that ends without LF.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return true;
}

std::string readAllInput(std::FILE* in) {
    std::string bytes;
    char buffer[4096];
    // Appending by count keeps zero bytes, so binary buffers pass through whole.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        bytes.append(buffer, n);
    }
    return bytes;
}

}  // namespace lv
