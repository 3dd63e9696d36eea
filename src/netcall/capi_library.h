// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Linux CAPI 2.0 library, loaded at run time: its functions with their C signatures,
// declared here so that the program builds and starts without the library installed.

#include <string>

namespace lv {

extern "C" {
using CapiRegister = unsigned (*)(unsigned maxLogicalConnection, unsigned maxBDataBlocks,
                                  unsigned maxBDataLen, unsigned* applId);
using CapiRelease = unsigned (*)(unsigned applId);
using CapiPutMessage = unsigned (*)(unsigned applId, unsigned char* message);
// Sets *buffer to the next message (valid until the next call) and returns 0; a
// nonzero result when none is waiting.
using CapiGetMessage = unsigned (*)(unsigned applId, unsigned char** buffer);
using CapiGetProfile = unsigned (*)(unsigned controller, unsigned char* buffer);
// A descriptor that turns readable when a message waits; -1 when there is none.
using CapiFileno = int (*)(unsigned applId);
}

// The library the ISDN transport loads: $LORIVANE_CAPI_LIB when set, else
// "libcapi20.so.3".
std::string capiLibraryPath();

class CapiLibrary {
  public:
    CapiLibrary() = default;
    ~CapiLibrary() { unload(); }
    CapiLibrary(const CapiLibrary&) = delete;
    CapiLibrary& operator=(const CapiLibrary&) = delete;

    // Loads the library and fetches the five functions (capi20_fileno when it has it);
    // false, with nothing loaded, when the library or one of the five is missing.
    bool load(const std::string& path);
    void unload();
    bool loaded() const { return handle_ != nullptr; }

    CapiRegister registerApplication = nullptr;
    CapiRelease release = nullptr;
    CapiPutMessage putMessage = nullptr;
    CapiGetMessage getMessage = nullptr;
    CapiGetProfile getProfile = nullptr;
    CapiFileno fileno = nullptr;

  private:
    void* handle_ = nullptr;
};

}  // namespace lv
