// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The copies a call keeps of the buffers that went in and out: numbered files for Janus
// (and the sysop exchange), numbered directories for Janus2. The newest copy has the
// highest number.

#include <string>

namespace lv {

// Keeps `file` as directory + boxName + "." + count, after moving the older copies one
// number down (copy 1, the oldest, goes). Nothing when count is 0; when `file` does not
// exist the older copies still move down.
void keepBufferCopy(const std::string& directory, const std::string& boxName,
                    const std::string& file, int count);

// Janus2: directory + prefix + "1" (with everything in it) goes, prefix + i moves to
// prefix + (i - 1) for i = 2 .. count, and an empty directory + prefix + count + "/" is
// made. Returns that directory; empty when count is 0 or it could not be made.
std::string rotateCopyDirectories(const std::string& directory, const std::string& prefix,
                                  int count);

// The name part of copies: the box name with every character but A-Z, a-z, 0-9, '-'
// and '_' made '_', so that no box name can point a copy elsewhere.
std::string copyBaseName(const std::string& boxName);

}  // namespace lv
