// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/com_port.h"

#include <sys/stat.h>

#include <string>

namespace lv {

// Compares the fixed names exactly, with regard to letter case, and asks the file system only
// about absolute paths, so "com1" and "COM10" are both refused.
bool namesComPort(std::string_view value) {
    if (value == "TCP" || value == "TELNET") {
        return true;
    }
    if (value.size() == 4 && value.starts_with("COM") && value[3] >= '1' && value[3] <= '9') {
        return true;
    }
    struct stat st {};
    return value.starts_with('/') && stat(std::string(value).c_str(), &st) == 0 &&
           S_ISCHR(st.st_mode);
}

}  // namespace lv
