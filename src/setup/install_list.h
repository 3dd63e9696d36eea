// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The installer's file list inst.dat: records of three lines (overwrite flag, source,
// target), and where a target lands.

#include <string>
#include <string_view>
#include <vector>

namespace lv {

inline constexpr const char* INSTALL_LIST_FILE = "inst.dat";

struct InstallRecord {
    bool overwrite = false;  // line 1 is not 0
    std::string source;      // relative to the directory setup installs from
    std::string target;      // "@SYS" name, "@WIN" name, or a path
};

// The places a target may land in, each an absolute directory ending with '/'.
struct InstallPlaces {
    std::string installDir;
    std::string systemDir;  // "@SYS"
    std::string configDir;  // "@WIN"
};

// Reads the records of an inst.dat text (LF or CR LF). False, with the reason in `error`,
// when a record is cut short, a flag is not a number or a source is not a plain relative
// path; `records` is then empty.
bool parseInstallList(std::string_view text, std::vector<InstallRecord>& records,
                      std::string& error);

// Reads and parses `sourceDir` + inst.dat; false with the reason when it is missing or
// malformed.
bool readInstallList(const std::string& sourceDir, std::vector<InstallRecord>& records,
                     std::string& error);

// The absolute target of a record: "@SYS"/"@WIN" + name below the system or configuration
// directory, a relative path below the installation directory ('\' taken as '/'), or an
// absolute path inside one of the three places. Empty when the target names a ".." level,
// is empty, or lies outside the places.
std::string resolveTarget(std::string_view target, const InstallPlaces& places);

}  // namespace lv
