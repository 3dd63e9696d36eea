/*
 * Turns packer templates into command lines and lists or empties working directories. Both
 * substitution paths build their text separately and hand it over only on success, while the
 * directory functions use error codes, so a directory that cannot be opened counts as nothing to
 * do.
 */
#include "zconnect/command.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lv {

// An empty or refused value leaves `command` untouched, so the return value alone tells the two
// apart.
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
        // The character after '$' is consumed here whatever it is, so "$$" yields nothing. With
        // archive a.zip and file "b c", the template "zip $A $F" becomes: zip "a.zip" "b c".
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

std::vector<std::string> listDirectoryFiles(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(dir, error);
    if (error)
        return names;
    for (const auto& entry : it) {
        // A link in an unpacked archive could point anywhere; only real files are buffers.
        std::error_code typeError;
        // is_regular_file follows links, so a link to a regular file passes the first test and
        // needs the second.
        if (entry.is_regular_file(typeError) && !entry.is_symlink(typeError)) {
            names.push_back(entry.path().filename().string());
        }
    }
    // Directory iteration has no defined order; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void clearDirectory(const std::string& dir, bool removeDir) {
    std::error_code error;
    // Paths are collected first because deleting entries during the iteration leaves it
    // unspecified what the iterator still visits.
    std::vector<std::filesystem::path> doomed;
    std::filesystem::directory_iterator it(dir, error);
    if (error)
        return;
    for (const auto& entry : it) {
        std::error_code typeError;
        // The link test comes first: a link to a directory also reports as a directory and would
        // otherwise be kept.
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
    // remove() deletes a directory only when it is empty, so a remaining subdirectory keeps it in
    // place.
    std::filesystem::remove(path, error);
}

}  // namespace lv
