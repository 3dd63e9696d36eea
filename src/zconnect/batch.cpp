// SPDX-License-Identifier: GPL-3.0-or-later
#include "zconnect/batch.h"

#include <fstream>

#include "platform/encoding.h"
#include "system/services.h"
#include "zconnect/command.h"

namespace lv {
namespace {

// Two characters after '$' name a value.
constexpr std::size_t kBatchVariableLength = 2;

// The pointer leads into `values` and is good only as long as that object lives. Null stands for
// an unknown name, also for one cut short by the end of the line.
const std::string* batchValue(std::string_view name, const BatchValues& values) {
    const std::string upper = upperCase(name);
    if (upper == "PU")
        return &values.bufferPath;
    if (upper == "BO")
        return &values.boxName;
    if (upper == "US")
        return &values.userName;
    return nullptr;
}

}  // namespace

bool substituteBatchLine(std::string_view line, const BatchValues& values, std::string& command) {
    std::string result;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '$') {
            result += line[i];
            continue;
        }
        const std::string_view name = line.substr(i + 1, kBatchVariableLength);
        // Only the name is stepped over here, the loop's own ++i takes the '$': for "$BO x" the
        // name is "BO", i goes from 0 to 2, and the loop goes on at 3 with the space. A '$' at the
        // end of the line gives an empty name.
        i += name.size();
        const std::string* value = batchValue(name, values);
        if (value != nullptr && !appendCommandWord(result, *value)) {
            command.clear();
            return false;
        }
    }
    command = std::move(result);
    return true;
}

void runBeforeSortBatch(Ui& ui, Clock& clock, const std::string& dataPath,
                        const BatchValues& values) {
    const std::string path = dataPath + std::string(kBatchFileName);
    if (!fileExistsLong(path))
        return;
    // Done before the stream is opened, so that the loop reads the file as this call leaves it.
    ensureTrailingNewline(path);
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        // getline takes off only the LF. A CR left behind would end up in the command and make an
        // empty line look filled.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == ';')
            continue;
        std::string command;
        // A line whose value cannot be one word is passed over; the lines after it still run.
        if (!substituteBatchLine(line, values, command))
            continue;
        runAndWait(ui, clock, command, true);
    }
}

bool createBeforeSortBatch(const std::string& dataPath) {
    const std::string path = dataPath + std::string(kBatchFileName);
    if (fileExistsLong(path))
        return true;
    std::ofstream out(path, std::ios::binary);
    out << "; Diese Batchdatei wird nach dem Entpacken und VOR dem Sortieren\r\n"
           "; eines entpackten Puffers aufgerufen\r\n"
           "; Alle Programme werden synchron gestartet. Übergabeparameter:\r\n"
           "; $PU - Pfad+Name des Puffers\r\n"
           "; $BO - Boxname, von der der Puffer stammt\r\n"
           "; $US - eigener Username in der Box\r\n"
           "; "
        << std::string(70, '=') << "\r\n";
    // Closed before the state is asked for, since buffered text may fail to reach the disk only
    // now. A file that could not be opened gives false as well.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace lv
