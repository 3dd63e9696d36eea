// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A fresh directory below the system's temporary directory, removed again at the end
// of the test.

#include <cstdio>
#include <string>

namespace lv::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory's path, ending with '/'.
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Whole file contents as bytes; empty when the file is missing.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
// Everything written to a stream so far (flushed, read from its start).
std::string streamText(std::FILE* stream);

}  // namespace lv::test
