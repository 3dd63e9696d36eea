// SPDX-License-Identifier: GPL-3.0-or-later
// The ZModem receiver fed arbitrary bytes as the sender's side of the line: headers,
// subpackets, names and garbage. Whatever comes, it must end (the line closes when the
// input is used up) without reading or writing out of bounds, and write only bare
// names into its directory.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "netcall/zmodem_receive.h"

namespace {

class InputLine final : public lv::Line {
  public:
    InputLine(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool write(std::string_view) override { return true; }
    int read(char* buffer, int max) override {
        if (at_ >= size_) {
            return -1;
        }
        // Small reads now and then, so that bytes also arrive one by one.
        std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(max), size_ - at_);
        n = std::min<std::size_t>(n, (data_[at_] & 0x0F) == 0 ? 1 : 4096);
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<int>(n);
    }
    bool carrier() override { return at_ < size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

class NoScreen final : public lv::TransferScreen {
  public:
    void open(std::string_view) override {}
    void show(lv::ScreenLine, std::string_view) override {}
};

const std::string& targetDir() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "lvzfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/";
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InputLine line(data, size);
    lv::VirtualClock clock;
    NoScreen screen;
    lv::ZmodemState z(line, clock, screen, {});
    lv::ReceiveOptions options;
    options.targetDir = targetDir();
    std::vector<std::string> received;
    lv::zmodemReceive(z, options, &received);
    for (const std::string& name : received) {
        if (name.find('/') != std::string::npos || name == "." || name == "..") {
            std::abort();
        }
    }
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(targetDir(), ec)) {
        std::filesystem::remove(entry.path(), ec);
    }
    return 0;
}
