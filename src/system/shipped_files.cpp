// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/shipped_files.h"
#include "system/services.h"

#include <unistd.h>

#include <filesystem>

namespace lv {

namespace {

// Locates the files shipped with the program by starting from the running executable's own path.
// Candidate directories are probed in a fixed order for a marker file, and the helper, document
// and test box lookups all build on that start directory, each falling back to a path set at build
// time.
constexpr const char* TEST_BOX_FILE = "lorivane-testbox";

}  // namespace

std::string programDirectory() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : withSlash(self.parent_path().string());
}

std::string shippedDirectory(const std::string& programDir, std::string_view installedBelow,
                             std::string_view marker, const std::string& buildDir) {
    // The installed layout is reached by climbing from the program: "/usr/bin/" plus
    // "../libexec/lorivane/" becomes "/usr/libexec/lorivane/", since lexically_normal resolves the
    // ".." without touching the disk.
    std::string candidates[] = {
        programDir.empty() ? std::string()
                           : std::filesystem::path(programDir + std::string(installedBelow))
                                 .lexically_normal()
                                 .string(),
        programDir,
        buildDir,
    };
    for (std::string& dir : candidates) {
        dir = withSlash(dir);
        std::error_code ec;
        // An empty candidate must be skipped, or the marker would be looked up relative to the
        // working directory.
        if (!dir.empty() && std::filesystem::exists(dir + std::string(marker), ec)) {
            return dir;
        }
    }
    return {};
}

std::string helperProgramDirectory() {
    return shippedDirectory(programDirectory(), "../libexec/lorivane/", PACKER_ADAPTER,
                            LV_BUILD_HELPER_DIR);
}

std::string documentDirectory() {
    return shippedDirectory(programDirectory(), "../share/doc/lorivane/", MANUAL_FILE,
                            LV_BUILD_DOCS_DIR);
}

std::string testBoxProgram() {
    const std::string own = programDirectory();
    for (const std::string& candidate : {own.empty() ? std::string() : own + TEST_BOX_FILE,
                                         std::string(LV_BUILD_TESTBOX_PROGRAM)}) {
        if (!candidate.empty() && programInstalled(candidate)) {
            return candidate;
        }
    }
    return TEST_BOX_FILE;
}

}  // namespace lv
