// SPDX-License-Identifier: GPL-3.0-or-later
// The note beside a partial download (resume<n>/<name>.info) on any bytes, as a kill may
// leave it: a note that reads back, written again, reads back the same.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "netcall/partial_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string& dir = lv::fuzz::scratchDirectory();
    lv::fuzz::writeBytes(dir + std::string("f.dat") + lv::ANNOUNCEMENT_SUFFIX,
                         std::string_view(reinterpret_cast<const char*>(bytes), size));
    const std::optional<lv::Announcement> note = lv::announcementOf(dir, "f.dat");
    if (!note) {
        return 0;
    }
    lv::fuzz::check(lv::noteAnnouncement(dir, "f.dat", *note));
    lv::fuzz::check(lv::announcementOf(dir, "f.dat") == note);
    lv::dropAnnouncement(dir, "f.dat");
    return 0;
}
