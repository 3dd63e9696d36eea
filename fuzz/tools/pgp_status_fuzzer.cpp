// SPDX-License-Identifier: GPL-3.0-or-later
// The pgp adapter's reading of what gpg prints, on any bytes: the status lines of a
// signature check and a pass phrase, the colon listing a recipient key is chosen from,
// and the armour of a file. A verdict is one line that begins with its word, a chosen key
// has a fingerprint, and armour read back gives the bytes it was made of.

#include <cstdint>
#include <string>
#include <string_view>

#include "compose/pgp_status.h"
#include "fuzz_files.h"
#include "pgp_adapter.h"

namespace {

using lv::fuzz::check;

bool oneLine(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const lv::pgp::Verdict v = lv::pgp::signatureVerdict(input);
    check(oneLine(v.line));
    if (v.status == lv::PGP_EXIT_OK) {
        check(v.line.starts_with("GOOD "));
    } else if (v.status == lv::PGP_EXIT_NO_KEY) {
        check(v.line.starts_with("NOKEY "));
    } else {
        check(v.status == lv::PGP_EXIT_FAILED && v.line.starts_with("BAD"));
    }
    (void)lv::pgp::passphraseMissing(input);

    // The address is the input's first line, the listing the rest.
    const std::size_t lf = input.find('\n');
    const std::string_view address = input.substr(0, lf);
    const std::string_view listing =
        lf == std::string_view::npos ? std::string_view() : input.substr(lf + 1);
    const lv::pgp::RecipientKey key = lv::pgp::findRecipientKey(listing, address);
    check(!key.found || !key.fingerprint.empty());
    check(key.found || !key.certified);

    std::string binary;
    if (lv::pgp::dearmour(input, binary)) {
        check(binary.size() <= input.size());
    }
    std::string back;
    check(lv::pgp::dearmour(lv::pgp::armour(input, "MESSAGE"), back) && back == input);
    return 0;
}
