// SPDX-License-Identifier: GPL-3.0-or-later
// The installer's inst.dat on any bytes: a list either reads whole or not at all (with a
// reason), every source is a plain name below the directory setup installs from, and
// every target resolves inside one of the three places, also as the system reads the
// path (up to its first NUL byte).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "setup/install_list.h"

namespace {

using lv::fuzz::check;

// No empty, "." or ".." level, and no level that ends the path early.
bool plainLevels(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view level =
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
        if (level.empty() || level == "." || level == ".." ||
            level.find('\0') != std::string_view::npos) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        start = slash + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<lv::InstallRecord> records;
    std::string error;
    const bool ok = lv::parseInstallList(text, records, error);
    check(ok == error.empty());
    check(ok || records.empty());
    const lv::InstallPlaces places{"/opt/lorivane/", "/usr/lib/lorivane/", "/etc/lorivane/"};
    for (const lv::InstallRecord& r : records) {
        check(plainLevels(r.source));
        const std::string target = lv::resolveTarget(r.target, places);
        if (target.empty()) {
            continue;
        }
        bool inside = false;
        for (const std::string* dir : {&places.installDir, &places.systemDir, &places.configDir}) {
            inside = inside || (target.starts_with(*dir) &&
                                plainLevels(std::string_view(target).substr(dir->size())));
        }
        check(inside);
    }
    return 0;
}
