// SPDX-License-Identifier: GPL-3.0-or-later
// The call note anruf.lst on any bytes, as a kill or a power cut may leave it: a note
// that reads back names only bare files and a resume directory below the data
// directory, and written again it reads back the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "netcall/call_note.h"

namespace {

using lv::fuzz::check;

bool bare(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const std::string& dir = lv::fuzz::scratchDirectory();
    lv::fuzz::writeBytes(dir + lv::CALL_NOTE_NAME,
                         std::string_view(reinterpret_cast<const char*>(bytes), size));
    const std::optional<lv::CallNote> note = lv::readCallNote(dir);
    if (!note) {
        return 0;
    }
    const std::string& resume = note->resumeDirName;
    check(!resume.empty() && resume.back() == '/' && bare(resume.substr(0, resume.size() - 1)));
    for (const std::string& name : note->complete) {
        check(bare(name));
    }
    check(lv::writeCallNote(dir, *note));
    const std::optional<lv::CallNote> again = lv::readCallNote(dir);
    check(again && again->sorting == note->sorting && again->resumeDirName == resume &&
          again->complete == note->complete);
    lv::deleteCallNote(dir);
    return 0;
}
