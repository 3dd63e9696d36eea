// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_voice.h"

#include <string>

namespace lv {

namespace {

// One command per process: main names it once, before the command runs.
std::string& commandName() {
    static std::string name;
    return name;
}

}  // namespace

void setCliCommandName(std::string_view name) {
    commandName() = name;
}

int cliComplain(std::FILE* err, std::string_view text, int status) {
    const std::string& command = commandName();
    std::fprintf(err, "lorivane-cli: %s%s%.*s\n", command.c_str(), command.empty() ? "" : ": ",
                 static_cast<int>(text.size()), text.data());
    return status;
}

}  // namespace lv
