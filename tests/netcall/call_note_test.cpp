// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "netcall/call_note.h"
#include "support/temp_dir.h"

namespace lv {
namespace {

// Checks that a call note comes back as it was written, is gone after deletion, and is refused as
// a whole when its text is damaged. The damaged rows bypass writeCallNote() and put their bytes
// straight into the note file.
TEST(CallNote, ReadsBackWhatWasWritten) {
    test::TempDir dir;
    EXPECT_FALSE(readCallNote(dir.path()).has_value());
    ASSERT_TRUE(writeCallNote(dir.path(), {true, "resume3/", {"A.ZIP", "B-1.ZIP"}}));
    const std::optional<CallNote> note = readCallNote(dir.path());
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->sorting);
    EXPECT_EQ(note->resumeDirName, "resume3/");
    EXPECT_EQ(note->complete, (std::vector<std::string>{"A.ZIP", "B-1.ZIP"}));
    deleteCallNote(dir.path());
    EXPECT_FALSE(readCallNote(dir.path()).has_value());
}

struct DamagedNoteRow {
    const char* name;
    const char* bytes;
};

// Notes that are not taken: a file the note would name as complete could be sorted
// twice or sent outside the data directory.
const DamagedNoteRow DAMAGED_NOTE_ROWS[] = {
    {"CutShort", "EMPFANG\nresume0/\nA.ZIP\n"},
    {"CutInTheEndLine", "EMPFANG\nresume0/\nA.ZIP\n*EN"},
    {"UnknownPhase", "FERTIG\nresume0/\n*ENDE*\n"},
    {"ResumeDirOutside", "EMPFANG\n../resume0/\n*ENDE*\n"},
    {"ResumeDirWithoutSlash", "EMPFANG\nresume0\n*ENDE*\n"},
    {"FileWithAPath", "SORTIEREN\nresume0/\nunsortiert/A.ZIP\n*ENDE*\n"},
    {"Empty", ""},
};

// GoogleTest finds this by the type of its argument, so it has to stay in the namespace of
// DamagedNoteRow.
void PrintTo(const DamagedNoteRow& row, std::ostream* os) {
    *os << row.name;
}

struct DamagedNote : ::testing::TestWithParam<DamagedNoteRow> {};

// The rows with a wrong phase, directory or file name do end in *ENDE*, so their refusal cannot
// come from a missing end line.
TEST_P(DamagedNote, IsNotTaken) {
    test::TempDir dir;
    test::writeFile(dir.path() + CALL_NOTE_NAME, GetParam().bytes);
    EXPECT_FALSE(readCallNote(dir.path()).has_value());
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedNote, ::testing::ValuesIn(DAMAGED_NOTE_ROWS),
                         [](const ::testing::TestParamInfo<DamagedNoteRow>& info) {
                             // Becomes part of the test name, so row names must be unique and hold
                             // only letters and digits.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lv
