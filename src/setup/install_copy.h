// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Copying one file of the installation.

#include <string>

namespace lv {

// Piece size of a copy.
inline constexpr std::size_t INSTALL_COPY_PIECE = 30000;

enum class CopyOutcome { Copied, Kept, Failed };

// Copies `source` to `target`, creating the target's missing directories. An existing
// target is kept unless `overwrite`. The copy is written beside the target and renamed
// over it, so the target is always either the old or the whole new file; it gets the
// source's mode bits. Failed (with the reason in `error`) when the source is not a
// regular file or a step fails.
CopyOutcome installFile(const std::string& source, const std::string& target, bool overwrite,
                        std::string& error);

}  // namespace lv
