// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The before-sort batch file lv.bat: a list of programs the user wants run on every
// buffer before it is sorted.

#include <string>
#include <string_view>

namespace lv {

class Ui;
class Clock;

inline constexpr std::string_view kBatchFileName = "lv.bat";

// The values a batch line may name.
struct BatchValues {
    std::string bufferPath;  // $PU
    std::string boxName;     // $BO
    std::string userName;    // $US
};

// One batch line with $PU, $BO and $US (letters in any case) replaced, each value as
// one word of the command line; a '$' with any other two characters is dropped with
// them. False when a value cannot be one word (it holds a double quote).
bool substituteBatchLine(std::string_view line, const BatchValues& values, std::string& command);

// Runs dataPath + "lv.bat" line by line: lines that are empty or begin with ';' are
// skipped, every other line is run as a program and waited for before the next line is
// read. A missing file does nothing; a read error ends the run silently.
void runBeforeSortBatch(Ui& ui, Clock& clock, const std::string& dataPath,
                        const BatchValues& values);

// Writes lv.bat with its explaining comment lines when it does not exist yet. True when
// the file exists afterwards; the caller then opens it in the editor.
bool createBeforeSortBatch(const std::string& dataPath);

}  // namespace lv
