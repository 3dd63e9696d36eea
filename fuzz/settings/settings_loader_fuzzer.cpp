// SPDX-License-Identifier: GPL-3.0-or-later
// The settings loader on arbitrary glori.dat and lori0.dat: the input up to the first
// "\0LORI\0" is glori.dat, the rest lori0.dat (without the separator both get the whole
// input). Counts stay within the lists, a damaged file is copied before the save, and
// what is saved loads back whole and unchanged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "settings/settings.h"

namespace {

using lv::fuzz::check;
using lv::fuzz::readBytes;
using lv::fuzz::scratchDirectory;
using lv::fuzz::writeBytes;

void checkCounts(const lv::Settings& s) {
    check(s.emailCount >= 0 && s.emailCount <= lv::EMAIL_LIST_CAPACITY);
    check(s.filterCount >= 0 && s.filterCount <= lv::FILTER_LIST_CAPACITY);
    check(s.emailAddress.size() == lv::EMAIL_LIST_CAPACITY);
    check(s.filterEntry.size() == lv::FILTER_LIST_CAPACITY);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lv;
    const std::string& dir = scratchDirectory();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view SEPARATOR("\0LORI\0", 6);
    const std::size_t split = input.find(SEPARATOR);
    const std::string_view global =
        split == std::string_view::npos ? input : input.substr(0, split);
    const std::string_view point =
        split == std::string_view::npos ? input : input.substr(split + SEPARATOR.size());
    std::remove((dir + "glori.dat.bak").c_str());
    std::remove((dir + "lori0.dat.bak").c_str());
    writeBytes(dir + "glori.dat", global);
    writeBytes(dir + "lori0.dat", point);

    SettingsFiles files;
    const SettingsLoadResult loaded = loadSettings(files, dir);
    checkCounts(files.settings);
    check(loaded.global != FileLoad::Missing && loaded.point != FileLoad::Missing);
    // Hashing an earlier-form password costs 64 MiB and a tenth of a second per run.
    if (!isPasswordHash(files.settings.programPassword)) {
        files.settings.programPassword.clear();
    }

    check(saveSettings(files, dir));
    if (loaded.global == FileLoad::Damaged) {
        check(readBytes(dir + "glori.dat.bak") == global);
    }
    if (loaded.point == FileLoad::Damaged) {
        check(readBytes(dir + "lori0.dat.bak") == point);
    }

    // Saving makes the values fit the line format (line ends inside values become
    // blanks); from then on a save and a load change nothing.
    SettingsFiles second;
    const SettingsLoadResult reloaded = loadSettings(second, dir);
    check(reloaded.global == FileLoad::Loaded && reloaded.point == FileLoad::Loaded);
    check(second.settings.emailCount == files.settings.emailCount);
    check(second.settings.filterCount == files.settings.filterCount);
    check(second.point.boxPassword == files.point.boxPassword);
    check(saveSettings(second, dir));
    SettingsFiles third;
    const SettingsLoadResult again = loadSettings(third, dir);
    check(again.global == FileLoad::Loaded && again.point == FileLoad::Loaded);
    check(third.settings == second.settings);
    check(third.point == second.point);
    check(third.reserved == second.reserved && third.pointReserved == second.pointReserved);
    return 0;
}
