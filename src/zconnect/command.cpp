// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/command.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lv {

namespace fs = std::filesystem;

namespace {

// What an entry of an unpacked archive costs at least: one block of the file system.
constexpr std::int64_t kEntryBytes = 4096;

// The shipped unpack templates that flattened an archive's folders, with their successors.
struct EarlierUnpackTemplate {
    std::string_view earlier;
    std::string_view current;
};
// The successors are taken from kPackers by index, so a change in the order of that table must be
// followed here.
constexpr EarlierUnpackTemplate kEarlierUnpackTemplates[] = {
    {"unzip -o -j -qq $A -d", kPackers[0].unpackCommand},
    {"arj e -y $A", kPackers[2].unpackCommand},
};

// Calls `visit` with every entry below `dir`, not descending into links. An unpacker may
// give a folder the mode the archive says, even none: every folder is opened to its owner
// before it is entered, so that nothing below it escapes the count or the clean-up.
template <typename Visit>
void walkBelow(const std::string& dir, Visit visit) {
    // Errors go into codes instead of exceptions: a folder that cannot be opened at the start
    // gives no visits, and a failing step ends the walk with what was visited so far.
    std::error_code error;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, error);
    for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        // symlink_status looks at the link itself, so the target of a link never has its mode
        // changed. The mode must be set before the increment, because that is the step that enters
        // the folder.
        if (it->symlink_status(typeError).type() == fs::file_type::directory)
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, typeError);
        visit(*it);
    }
}

}  // namespace

// Only an exact match is replaced, so a template the user has changed in any way comes back as
// given. The result is then a view of the caller's own text and must not outlive it.
std::string_view currentUnpackTemplate(std::string_view unpackCommand) {
    for (const EarlierUnpackTemplate& t : kEarlierUnpackTemplates) {
        if (unpackCommand == t.earlier)
            return t.current;
    }
    return unpackCommand;
}

// The quotes keep a value with spaces together: a b becomes "a b". An empty value adds nothing,
// not even a pair of quotes. When the result is false, `command` is as it was before.
bool appendCommandWord(std::string& command, std::string_view value) {
    if (value.empty())
        return true;
    if (value.find('"') != std::string_view::npos)
        return false;
    command += '"';
    command += value;
    command += '"';
    return true;
}

// The template is read once and inserted values are not scanned again, so a '$' in a file name
// stays as it is. With the archive x.arj, arj e -y $A becomes arj e -y "x.arj".
bool substituteCommand(std::string_view commandTemplate, std::string_view archive,
                       std::string_view file, std::string& command) {
    std::string result;
    for (std::size_t i = 0; i < commandTemplate.size(); ++i) {
        const char c = commandTemplate[i];
        if (c != '$') {
            result += c;
            continue;
        }
        if (i + 1 >= commandTemplate.size())
            break;
        // The character after '$' is consumed whatever it is, so an unknown letter vanishes with
        // its '$', and "$$" yields nothing.
        const char what = commandTemplate[++i];
        bool ok = true;
        if (what == 'A' || what == 'a')
            ok = appendCommandWord(result, archive);
        if (what == 'F' || what == 'f')
            ok = appendCommandWord(result, file);
        if (!ok) {
            command.clear();
            return false;
        }
    }
    command = std::move(result);
    return true;
}

// Looks at the top level only and returns bare names. A folder that cannot be opened gives an
// empty list.
std::vector<std::string> listDirectoryFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(dir, error);
    if (error)
        return names;
    for (const auto& entry : it) {
        // A link in an unpacked archive could point anywhere; only real files are buffers.
        std::error_code typeError;
        // is_regular_file follows links and is true for a link to a file, hence the second test.
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // The order in which a directory is iterated is unspecified; sorting gives callers the same
    // order each time.
    std::sort(names.begin(), names.end());
    return names;
}

// The names are relative to `dir`, such as sub/a.txt for a file in a subfolder. Links are left
// out, even those that lead to a regular file.
std::vector<std::string> listFilesBelow(const std::string& dir) {
    std::vector<std::string> names;
    walkBelow(dir, [&](const fs::directory_entry& entry) {
        std::error_code error;
        if (entry.symlink_status(error).type() == fs::file_type::regular)
            names.push_back(entry.path().lexically_relative(dir).string());
    });
    std::sort(names.begin(), names.end());
    return names;
}

std::int64_t bytesBelow(const std::string& dir) {
    std::int64_t total = 0;
    walkBelow(dir, [&](const fs::directory_entry& entry) {
        std::error_code error;
        std::int64_t bytes = 0;
        if (entry.symlink_status(error).type() == fs::file_type::regular) {
            const std::uintmax_t size = entry.file_size(error);
            bytes = error ? 0 : static_cast<std::int64_t>(size);
        }
        // Folders, links and files of unreadable size count as one block too: files of 100 and
        // 10000 bytes in one subfolder give 4096 + 10000 + 4096 = 18192.
        total += std::max(bytes, kEntryBytes);
    });
    return total;
}

void emptyDirectory(const std::string& dir) {
    // The visitor does nothing; the walk is made for its side effect of opening every folder it
    // reaches to its owner, without which remove_all could fail inside them.
    walkBelow(dir, [](const fs::directory_entry&) {});
    std::error_code error;
    // Collected first, because it is unspecified whether an iterator notices entries removed while
    // it runs. `dir` itself stays.
    std::vector<fs::path> doomed;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        doomed.push_back(it->path());
    for (const fs::path& path : doomed) fs::remove_all(path, error);
}

void clearDirectory(const std::string& dir, bool removeDir) {
    std::error_code error;
    std::vector<std::filesystem::path> doomed;
    std::filesystem::directory_iterator it(dir, error);
    if (error)
        return;
    for (const auto& entry : it) {
        std::error_code typeError;
        // is_directory follows links, so a link to a folder has to be recognised first to be
        // removed like a file. Real subfolders are left alone.
        if (entry.is_symlink(typeError) || !entry.is_directory(typeError)) {
            doomed.push_back(entry.path());
        }
    }
    for (const auto& path : doomed) std::filesystem::remove(path, error);
    if (!removeDir)
        return;
    std::string path = dir;
    if (!path.empty() && path.back() == '/')
        path.pop_back();
    // Removes an empty folder only: if a subfolder is still there, the call fails and `dir` stays.
    std::filesystem::remove(path, error);
}

}  // namespace lv
