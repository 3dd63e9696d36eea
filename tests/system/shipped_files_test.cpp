// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"
#include "system/shipped_files.h"

namespace lv {
namespace {

namespace fs = std::filesystem;

// Builds three installation layouts in a temporary directory and checks which directory is
// reported for a program started from each. The empty lv-lha files serve as the thing to be found,
// so their content plays no part.
TEST(ShippedFiles, FoundFromTheProgramsOwnDirectory) {
    test::TempDir tmp;
    const std::string root = tmp.path();
    // A package layout, a setup installation (flat) and a build tree.
    fs::create_directories(root + "usr/bin");
    fs::create_directories(root + "usr/lib/lorivane");
    test::writeFile(root + "usr/lib/lorivane/lv-lha", "");
    fs::create_directories(root + "opt/lorivane");
    test::writeFile(root + "opt/lorivane/lv-lha", "");
    fs::create_directories(root + "build/tools/packers");
    test::writeFile(root + "build/tools/packers/lv-lha", "");
    fs::create_directories(root + "elsewhere");
    struct Row {
        const char* name;
        std::string programDir;
        std::string buildDir;
        std::string expected;
    };
    // The build directory exists in the first two rows as well, which shows that an installed
    // place goes before it. In the package row "usr/bin/" joined with "../lib/lorivane/" comes
    // back without the "..", as "usr/lib/lorivane/". With nothing found the result is empty.
    const Row rows[] = {
        {"package", root + "usr/bin/", root + "build/tools/packers", root + "usr/lib/lorivane/"},
        {"setup installation", root + "opt/lorivane/", root + "build/tools/packers",
         root + "opt/lorivane/"},
        {"build tree", root + "elsewhere/", root + "build/tools/packers",
         root + "build/tools/packers/"},
        {"nowhere", root + "elsewhere/", root + "gone", ""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(shippedDirectory(r.programDir, "../lib/lorivane/", PACKER_ADAPTER, r.buildDir),
                  r.expected)
            << r.name;
    }
}

}  // namespace
}  // namespace lv
