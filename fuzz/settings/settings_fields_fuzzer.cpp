// SPDX-License-Identifier: GPL-3.0-or-later
// `lorivane-cli settings set` on any value: the first input byte chooses the field, the
// rest is the value text. A number is taken only when it is whole and in the field's
// range, a text is read as the settings files read one and loses only its control bytes, and what
// was set is what both settings files load back. The dialogs' leading-number reading stays in its
// bounds.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_files.h"
#include "platform/encoding.h"
#include "settings/settings_fields.h"
#include "store/boards.h"

namespace {

using lv::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lv;
    if (size == 0) {
        return 0;
    }
    const SettingsField& field = SETTINGS_FIELDS[data[0] % SETTINGS_FIELD_COUNT];
    const std::string_view value(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::int64_t leading = leadingNumber(value);
    check(leading >= -(std::int64_t{1} << 40) && leading <= (std::int64_t{1} << 40));
    // Hashing a program password costs 64 MiB and a tenth of a second per run.
    if (field.name == "programPassword") {
        return 0;
    }

    const std::string& dir = fuzz::scratchDirectory();
    SettingsFiles files;
    const FieldSet set = setFieldFromText(files, dir, field, value);
    const bool number = field.kind != FieldKind::Text && field.kind != FieldKind::Secret;
    if (number) {
        const std::optional<std::int64_t> whole = wholeNumberOfKind(field.kind, value);
        check((set == FieldSet::Done) == whole.has_value());
        check(set == FieldSet::Done || set == FieldSet::BadValue);
        if (!whole) {
            return 0;
        }
        // What is shown is a whole number of the kind that sets the same value again.
        const std::string shown = fieldValueText(files, field);
        check(wholeNumberOfKind(field.kind, shown).has_value());
        SettingsFiles again;
        check(setFieldFromText(again, dir, field, shown) == FieldSet::Done);
        check(fieldValueText(again, field) == shown);
    } else {
        check(set == FieldSet::Done);
        if (field.kind == FieldKind::Text) {
            check(fieldValueText(files, field) == blankControlBytes(localTextToUtf8(value)));
        }
    }
    SettingsFiles loaded;
    loadSettings(loaded, dir);
    check(loaded.settings == files.settings);
    check(loaded.point == files.point);
    return 0;
}
