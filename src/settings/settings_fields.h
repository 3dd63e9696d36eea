// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Every scalar field of Settings and PointData by its name, with the kind of value the
// settings files store: the one table behind `lorivane-cli settings` and the number
// checks of the settings dialogs.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "settings/settings.h"

namespace lv {

enum class FieldKind {
    Text,
    Int16,
    Int32,
    Byte,
    Boolean,  // stored "-1" / "0"
    Bits,     // an int32 bit set; bit 31 set is stored as a negative number
    Secret,   // a password: never printed, set only from standard input
};

// int and std::int32_t are one type here: int16, int32 and byte fields are all `int`.
static_assert(sizeof(int) == sizeof(std::int32_t));
using FieldRef = std::variant<std::string Settings::*, std::uint32_t Settings::*, int Settings::*,
                              bool Settings::*, std::string PointData::*, int PointData::*,
                              std::uint32_t PointData::*>;

struct SettingsField {
    std::string_view name;
    FieldKind kind;
    FieldRef ref;
    // For a field whose kind takes values the program cannot use: whether the text
    // (already of the right kind) may be stored, and what the field expects.
    bool (*accepts)(std::string_view text) = nullptr;
    std::string_view expects = {};
};

inline constexpr int SETTINGS_FIELD_COUNT = 66;
// Global settings first, then the point data, each in file order.
extern const std::array<SettingsField, SETTINGS_FIELD_COUNT> SETTINGS_FIELDS;

// nullptr for an unknown name.
const SettingsField* findSettingsField(std::string_view name);

// The value as the settings file stores it; a secret as "gesetzt" or "leer".
std::string fieldValueText(const SettingsFiles& files, const SettingsField& field);

// The value of a text that is exactly a whole number in the range of `kind` (a bit set
// also takes 0..4294967295, a boolean also -1); nothing for anything else.
std::optional<std::int64_t> wholeNumberOfKind(FieldKind kind, std::string_view text);
// The leading decimal number of a dialog field (optional blanks, an optional '-', digits);
// 0 when the text does not begin with one.
std::int64_t leadingNumber(std::string_view text);
// Whether a number fits the field kind's range.
bool fitsKind(FieldKind kind, std::int64_t value);

enum class FieldSet { Done, BadValue, PasswordNotHashed, NotSaved };

// Sets one field from its text: a number must be a whole number of the field's kind (and
// a field with `accepts` takes only what that accepts), a
// text that is not UTF-8 is taken as Windows-1252 (as the settings files take it) and has
// its control bytes blanked (they would break the line structure), a program
// password is upper-cased and hashed as in its dialog, an empty one removes it. Then
// saves both settings files. BadValue and PasswordNotHashed (hashing found no memory)
// change nothing.
FieldSet setFieldFromText(SettingsFiles& files, const std::string& dataPath,
                          const SettingsField& field, std::string_view value);

}  // namespace lv
