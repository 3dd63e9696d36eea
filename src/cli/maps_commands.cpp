// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/maps_commands.h"

#include <array>
#include <string_view>

#include "cli/cli_voice.h"
#include "compose/maps.h"
#include "platform/encoding.h"
#include "platform/terminal_text.h"
#include "store/boards.h"

namespace lv {
namespace {

// Translates the words after "maps" into messages for the list service. Single-word commands are
// looked up in SIMPLE_WORDS; "order" and "cancel" collect board names, write them as the result
// list and then send that list. Both ways end in queued(), which turns the outcome into the exit
// status, while words that fit neither form fall through to the usage complaint at the end.
struct SimpleWord {
    std::string_view word;
    MapsCommand command;
};
constexpr std::array<SimpleWord, 5> SIMPLE_WORDS{{
    {"list", MapsCommand::BoardList},
    {"help", MapsCommand::Help},
    {"clearpm", MapsCommand::ClearPm},
    {"holdon", MapsCommand::HoldOn},
    {"holdoff", MapsCommand::HoldOff},
}};

// A command to the list service only waits for the next call: said so.
int queued(bool sent, std::FILE* out) {
    if (!sent)
        return CLI_FAILED;
    printTerminalText(out, "Maps-Befehl in den Ausgang gelegt\n");
    return CLI_OK;
}

}  // namespace

int cliMaps(App& app, const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    // A simple word with anything after it, such as "list x", is not matched here and ends in the
    // complaint.
    if (args.size() == 1) {
        for (const SimpleWord& s : SIMPLE_WORDS) {
            if (args[0] == s.word)
                return queued(sendMapsCommand(app, s.command), out);
        }
    }
    if (!args.empty() && (args[0] == "order" || args[0] == "cancel")) {
        const bool cancel = args[0] == "cancel";
        bool create = false;
        std::vector<std::string> names;
        bool blankName = false;
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--create") {
                create = true;
                continue;
            }
            // The names go into the list in the OEM code page, while the command line is UTF-8.
            names.push_back(utf8ToOem(args[i]));
            // An empty line of the list would be an order the list service cannot read.
            blankName = blankName ||
                        blankControlBytes(names.back()).find_first_not_of(' ') == std::string::npos;
        }
        // All words are checked before the first write, so a blank name among good ones leaves the
        // list and the boards as they were. "cancel" with --create is refused too.
        if (!names.empty() && !blankName && !(cancel && create)) {
            // sendResultList gets no names, so the list must have been written before it is
            // called.
            if (!writeResultList(app, names))
                return CLI_FAILED;
            if (create)
                createOrderedBoards(app, names);
            return queued(sendResultList(app, cancel, create), out);
        }
    }
    return cliComplain(err,
                       "list|help|clearpm|holdon|holdoff | order NAME... [--create] | cancel "
                       "NAME... erwartet",
                       CLI_USAGE);
}

}  // namespace lv
