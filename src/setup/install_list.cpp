// SPDX-License-Identifier: GPL-3.0-or-later
#include "setup/install_list.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace lv {

namespace {

// Next line of `text` from `pos`, without its line end; false at the end of the text.
bool nextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    // A line end at the very end of the text starts no further line: "a\r\n" gives "a" and then
    // false. Blank lines in between do come back, as empty lines.
    if (pos >= text.size()) {
        return false;
    }
    std::size_t lf = text.find('\n', pos);
    std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
    return true;
}

bool isBlank(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t') {
            return false;
        }
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool parseFlag(std::string_view s, bool& overwrite) {
    s = trimmed(s);
    // A leading minus is skipped and the digits are only compared with '0', not converted, so no
    // length can overflow: "-1" and "10" set `overwrite`, "0" and "-00" clear it, while "", "-"
    // and "1x" fail and leave it alone.
    if (!s.empty() && s.front() == '-') {
        s.remove_prefix(1);
    }
    if (s.empty()) {
        return false;
    }
    bool nonZero = false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
        nonZero = nonZero || c != '0';
    }
    overwrite = nonZero;
    return true;
}

// A relative path with '/' separators, no empty, "." or ".." level; empty when it is not
// one. A NUL byte would end the path early for the system, after the levels were checked.
std::string plainRelative(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) {
        return {};
    }
    std::string p(path);
    // Backslashes are converted before the levels are checked, or "..\x" would pass as a single
    // level.
    for (char& c : p) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (p.empty() || p.front() == '/' || p.back() == '/') {
        return {};
    }
    std::size_t start = 0;
    // For "a/b" the levels start at 0 and 2; the next start, 4, exceeds the size 3 and ends the
    // loop.
    while (start <= p.size()) {
        std::size_t slash = p.find('/', start);
        std::size_t end = slash == std::string::npos ? p.size() : slash;
        std::string_view level(p.data() + start, end - start);
        if (level.empty() || level == "." || level == "..") {
            return {};
        }
        start = end + 1;
    }
    return p;
}

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool parseInstallList(std::string_view text, std::vector<InstallRecord>& records,
                      std::string& error) {
    records.clear();
    std::size_t pos = 0;
    std::string_view line;
    int number = 0;
    // A record is three lines: flag, source, target. Blank lines are skipped only where a flag is
    // expected; inside a record one counts as a missing name. `number` counts records, not lines,
    // for the messages.
    while (nextLine(text, pos, line)) {
        if (isBlank(line)) {
            continue;  // blank lines between or after records
        }
        ++number;
        InstallRecord r;
        std::string_view source, target;
        if (!parseFlag(line, r.overwrite)) {
            error = "Eintrag " + std::to_string(number) + ": keine Zahl in der ersten Zeile";
        } else if (!nextLine(text, pos, source) || !nextLine(text, pos, target) ||
                   trimmed(source).empty() || trimmed(target).empty()) {
            error = "Eintrag " + std::to_string(number) + " ist unvollständig";
        } else if ((r.source = plainRelative(trimmed(source))).empty()) {
            error = "Eintrag " + std::to_string(number) + ": Quelle " + std::string(source) +
                    " ist kein Name im Installationsverzeichnis";
        }
        // Text in `error` is the failure signal of the steps above, so it must be empty on entry.
        // The records read so far are dropped, so a faulty list yields none at all.
        if (!error.empty()) {
            records.clear();
            return false;
        }
        // The target is only trimmed here; resolveTarget checks its path.
        r.target = std::string(trimmed(target));
        records.push_back(std::move(r));
    }
    return true;
}

bool readInstallList(const std::string& sourceDir, std::vector<InstallRecord>& records,
                     std::string& error) {
    std::ifstream in(sourceDir + INSTALL_LIST_FILE, std::ios::binary);
    if (!in) {
        error = std::string(INSTALL_LIST_FILE) + " fehlt in " + sourceDir;
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (!parseInstallList(text.str(), records, error)) {
        error = std::string(INSTALL_LIST_FILE) + ": " + error;
        return false;
    }
    return true;
}

// An empty result means the target is refused. "@SYS\bin\a" loses its prefix and leading
// separators and becomes systemDir followed by "bin/a"; "@WIN" does the same with configDir. A
// target starting with '/' must lie in one of the three directories, and any other is placed under
// installDir. Nothing is inserted between directory and path, so the directories must end in '/'.
std::string resolveTarget(std::string_view target, const InstallPlaces& places) {
    if (startsWith(target, "@SYS") || startsWith(target, "@WIN")) {
        const std::string& dir = target[1] == 'S' ? places.systemDir : places.configDir;
        std::string_view name = target.substr(4);
        while (!name.empty() && (name.front() == '/' || name.front() == '\\')) {
            name.remove_prefix(1);
        }
        std::string rel = plainRelative(name);
        return rel.empty() ? std::string() : dir + rel;
    }
    if (!target.empty() && target.front() == '/') {
        std::string rel = plainRelative(target.substr(1));
        if (rel.empty()) {
            return {};
        }
        std::string path = "/" + rel;
        // plainRelative has refused "..", so comparing the beginning is enough to decide by name
        // whether the path lies below a directory. The path must be longer, as the directory
        // itself is no file target.
        for (const std::string* dir : {&places.installDir, &places.systemDir, &places.configDir}) {
            if (path.size() > dir->size() && startsWith(path, *dir)) {
                return path;
            }
        }
        return {};
    }
    std::string rel = plainRelative(target);
    return rel.empty() ? std::string() : places.installDir + rel;
}

}  // namespace lv
