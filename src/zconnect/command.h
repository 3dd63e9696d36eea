// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Packer command templates and the working directories of an import.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv {

// Builds a command line from a packer template: "$A"/"$a" becomes `archive`, "$F"/"$f"
// becomes `file`, a '$' with any other character is dropped with it, everything else
// is copied. Each non-empty substitution is put in double quotes so that it stays one
// word when the line is split (blanks and all); an empty one adds nothing. A value that
// holds a double quote cannot be one word: then false, and `command` is left empty.
bool substituteCommand(std::string_view commandTemplate, std::string_view archive,
                       std::string_view file, std::string& command);

// `value` as one word of a command line (see substituteCommand); false when it holds a
// double quote.
bool appendCommandWord(std::string& command, std::string_view value);

// The names of the regular files in `dir` (not links, not directories), ordered by name
// (byte-wise). Empty when the directory is missing.
std::vector<std::string> listDirectoryFiles(const std::string& dir);

// The regular files in `dir` and its subdirectories, as paths relative to `dir`, ordered
// by path (byte-wise). Links are neither listed nor followed. Empty when `dir` is missing.
std::vector<std::string> listFilesBelow(const std::string& dir);

// What the entries below `dir` take: every file's length, and at least one block of the
// file system for every entry, so that a flood of empty files counts too. Links are not
// followed.
std::int64_t bytesBelow(const std::string& dir);

// Removes everything in `dir`, subdirectories included (a link itself, never what it
// points to); `dir` stays.
void emptyDirectory(const std::string& dir);

// Deletes every file and link in `dir` (which ends with '/'); subdirectories stay. With
// `removeDir` the directory itself is removed too when it is then empty.
void clearDirectory(const std::string& dir, bool removeDir);

// A packer the program knows how to drive, with the templates that work with the
// Debian programs. The unpack step appends one blank and the target directory.
struct PackerTemplates {
    std::string_view name;
    std::string_view unpackCommand;
    std::string_view packCommand;
    std::string_view extension;
};

// zip/unzip take the target as "-d DIR", arj as a base directory after the archive;
// lha and lhasa want "w=DIR" glued to the command letter, so the shipped adapter
// lv-lha puts the directory there. Archives are unpacked with their folders, so that
// a/PUFFER and b/PUFFER stay two files, and nothing is overwritten: unzip and arj fail
// rather than write an entry over another one.
inline constexpr PackerTemplates kPackers[] = {
    {"ZIP", "unzip -qq $A -d", "zip -j -q $A $F", ".ZIP"},
    {"LHA", "lv-lha x $A", "lv-lha a $A $F", ".LZH"},
    {"ARJ", "arj x -jyc $A", "arj a -e -y $A $F", ".ARJ"},
};

// `unpackCommand` as it is run. The templates shipped before put every entry into one
// folder, so that entries of the same name overwrote each other: a setting still holding
// one is taken as the template that replaced it.
std::string_view currentUnpackTemplate(std::string_view unpackCommand);

}  // namespace lv
