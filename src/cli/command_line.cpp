// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <charconv>

#include "cli/cli_voice.h"
#include "cli/help_text.h"

namespace lv {

namespace {

// Takes the command line apart in two passes. The first claims the general options and finds the
// command; the second checks the remaining words against that command's table entry and fills the
// CliRun. Both split "--name=value" and fetch values through the same helpers. The first pass
// leaves "--" among the words, because the second needs it to know where options end.
constexpr std::string_view END_OF_OPTIONS = "--";

// The length test keeps a bare "--" from counting as an option. "-" and "-x" are no options
// either, so "-" can stand as an operand for standard input or output.
bool isOption(std::string_view word) {
    return word.size() > 2 && word.substr(0, 2) == END_OF_OPTIONS;
}

// "--name=value" as name and value; "--name" as name alone.
struct OptionWord {
    std::string name;
    std::string value;
    // Tells "--name=" (an empty value was given) from "--name" (none was given).
    bool hasValue = false;
};

// Splits at the first '=', so "--data=a=b" has the value "a=b".
OptionWord splitOption(const std::string& word) {
    const std::size_t equals = word.find('=');
    if (equals == std::string::npos)
        return {word, {}, false};
    return {word.substr(0, equals), word.substr(equals + 1), true};
}

// The value of `option`: after its '=' or the next word (which `i` then passes).
bool takeValue(const OptionWord& option, const std::vector<std::string>& words, std::size_t& i,
               std::string& value) {
    // "--name=" succeeds with an empty value; a caller that wants none must test for it, as
    // parseCliCommandLine does.
    if (option.hasValue) {
        value = option.value;
        return true;
    }
    if (i + 1 >= words.size())
        return false;
    // The next word is taken whatever it looks like, even one that starts with "--".
    value = words[++i];
    return true;
}

}  // namespace

int parseCliCommandLine(int argc, const char* const* argv, CliCommandLine& line) {
    // Skips the program name, so argc must be at least 1.
    const std::vector<std::string> words(argv + 1, argv + argc);
    bool ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Once a "--" has followed the command, even "--help" is an ordinary word. In "list --
        // --x" both "--" and "--x" are passed on.
        if (ended || (!isOption(word) && word != "-h")) {
            if (word == END_OF_OPTIONS && !line.command.empty())
                ended = true;
            if (line.command.empty() && word != END_OF_OPTIONS)
                line.command = word;
            else
                line.words.push_back(word);
            continue;
        }
        const OptionWord option = splitOption(word);
        if (option.name == "--help" || option.name == "-h") {
            line.help = true;
        } else if (option.name == "--version") {
            line.version = true;
        } else if (option.name == "--data" || option.name == "--box" ||
                   option.name == "--man-page") {
            std::string value;
            // An empty value is no value: "--data ''" would fall back to the default.
            if (!takeValue(option, words, i, value) || value.empty())
                return cliComplain(stderr, option.name + " braucht einen Wert", CLI_USAGE);
            if (option.name == "--data") {
                line.options.dataDir = value;
            } else if (option.name == "--man-page") {
                if (value != "de" && value != "en")
                    return cliComplain(stderr, "--man-page erwartet de oder en", CLI_USAGE);
                line.manPage = value;
            } else {
                int box = -1;
                const auto [end, error] =
                    std::from_chars(value.data(), value.data() + value.size(), box);
                // The whole text must be a number: "3x" parses as 3 but leaves `end` before the x
                // and is refused.
                if (error != std::errc() || end != value.data() + value.size() || box < 0 ||
                    box > 9)
                    return cliComplain(stderr, "--box erwartet 0..9", CLI_USAGE);
                line.options.box = box;
            }
        } else if (line.command.empty()) {
            return cliComplain(stderr, "unbekannte Angabe " + option.name, CLI_USAGE);
        } else {
            // Whether this option exists depends on the command, so the word goes on unsplit for
            // parseCliCommandWords to judge.
            line.words.push_back(word);
        }
    }
    return CLI_OK;
}

int parseCliCommandWords(const CliCommand& command, const std::vector<std::string>& words,
                         CliRun& run) {
    std::vector<std::string> options;
    bool ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (!ended && word == END_OF_OPTIONS) {
            ended = true;
            continue;
        }
        if (ended || !isOption(word)) {
            run.operands.push_back(word);
            continue;
        }
        const OptionWord given = splitOption(word);
        const CliOption* option = nullptr;
        for (const CliOption& o : command.options) {
            if (given.name == o.name)
                option = &o;
        }
        if (option == nullptr)
            return cliComplain(stderr, "unbekannte Angabe " + given.name, CLI_USAGE);
        // Kept out of `options` and so out of run.args: handlers pass run.json on as a flag of its
        // own.
        if (given.name == "--json") {
            if (given.hasValue)
                return cliComplain(stderr, given.name + " nimmt keinen Wert", CLI_USAGE);
            run.json = true;
            continue;
        }
        options.push_back(given.name);
        // An empty German placeholder in the table marks an option without a value. The English
        // one is not looked at, so both must be empty or filled together.
        if (*option->value.de == '\0') {
            if (given.hasValue)
                return cliComplain(stderr, given.name + " nimmt keinen Wert", CLI_USAGE);
            continue;
        }
        std::string value;
        if (!takeValue(given, words, i, value))
            return cliComplain(stderr, given.name + " braucht einen Wert", CLI_USAGE);
        options.push_back(value);
    }
    const auto count = static_cast<int>(run.operands.size());
    if (count < command.minOperands)
        return cliComplain(stderr, "zu wenige Argumente, Aufruf: " + cliSynopsis(command, false),
                           CLI_USAGE);
    // A negative maximum means no upper limit. The word named is the first surplus one: with a
    // maximum of 1 and the operands a b c, index 1 gives b.
    if (command.maxOperands >= 0 && count > command.maxOperands)
        return cliComplain(
            stderr,
            "überzähliges Argument " + run.operands[static_cast<std::size_t>(command.maxOperands)],
            CLI_USAGE);
    // Operands come first whatever order was typed: "editboard --hold 5 NEWS" becomes NEWS,
    // --hold, 5.
    run.args = run.operands;
    run.args.insert(run.args.end(), options.begin(), options.end());
    return CLI_OK;
}

}  // namespace lv
