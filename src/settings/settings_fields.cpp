// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/settings_fields.h"

#include <charconv>
#include <limits>

#include "platform/encoding.h"
#include "settings/com_port.h"
#include "settings/password.h"
#include "store/boards.h"

namespace lv {

namespace {

using S = Settings;
using P = PointData;
using K = FieldKind;

// The type of the member pointer also tells the record: std::string Settings::* and std::string
// PointData::* are different types, which lets setFieldFromText pick out the program password.
template <class T>
constexpr bool isMember(const FieldRef& ref) {
    return std::holds_alternative<T>(ref);
}

// The record a field lives in.
template <class Member>
auto& fieldOf(SettingsFiles& files, Member member) {
    // Decided at compile time for each pointer type: a pointer to a Settings member is valid on
    // files.settings, while a PointData one is not and falls through to files.point.
    if constexpr (requires { files.settings.*member; }) {
        return files.settings.*member;
    } else {
        return files.point.*member;
    }
}

template <class Member>
const auto& fieldOf(const SettingsFiles& files, Member member) {
    if constexpr (requires { files.settings.*member; }) {
        return files.settings.*member;
    } else {
        return files.point.*member;
    }
}

// A baud rate of 0 or below would be replaced by the default at the next call.
bool positiveNumber(std::string_view text) {
    // Parses the text by itself, because an accepts check receives only text; "0" and "-5" are
    // refused here although both fit Int32.
    const std::optional<std::int64_t> v = wholeNumberOfKind(FieldKind::Int32, text);
    return v && *v > 0;
}

}  // namespace

// Ties the name of each setting to its kind and its place in the records; lookup, display and
// setting all work from these rows. A new setting needs a row here and a matching
// SETTINGS_FIELD_COUNT: too many rows do not compile, too few leave empty entries. The kind fixes
// which numbers are let through, so it must suit the member's type. Rows with a narrower rule add
// a check function and the German wording of what it accepts.
const std::array<SettingsField, SETTINGS_FIELD_COUNT> SETTINGS_FIELDS{{
    {"realName", K::Text, &S::realName},
    {"postalAddress", K::Text, &S::postalAddress},
    {"telephone", K::Text, &S::telephone},
    {"organisation", K::Text, &S::organisation},
    {"winterZone", K::Text, &S::winterZone},
    {"winterStart", K::Text, &S::winterStart},
    {"summerZone", K::Text, &S::summerZone},
    {"summerStart", K::Text, &S::summerStart},
    {"importPath", K::Text, &S::importPath},
    {"binaryExportPath", K::Text, &S::binaryExportPath},
    {"asciiExportPath", K::Text, &S::asciiExportPath},
    {"backgroundPicture", K::Text, &S::backgroundPicture},
    {"editorProgram", K::Text, &S::editorProgram},
    {"pgpDirectory", K::Text, &S::pgpDirectory},
    {"pgpFlags", K::Bits, &S::pgpFlags},
    {"keyAvailInfo", K::Text, &S::keyAvailInfo},
    {"pgpId", K::Text, &S::pgpId},
    {"midCounter", K::Int32, &S::midCounter},
    {"generalFlags", K::Bits, &S::generalFlags},
    {"boardTreeView", K::Boolean, &S::boardTreeView},
    {"programPassword", K::Secret, &S::programPassword},
    {"colourBackground", K::Bits, &S::colourBackground},
    {"colourText", K::Bits, &S::colourText},
    {"colourQuote4", K::Bits, &S::colourQuote4},
    {"colourQuote3", K::Bits, &S::colourQuote3},
    {"colourQuote2", K::Bits, &S::colourQuote2},
    {"colourQuote1", K::Bits, &S::colourQuote1},
    {"fontName", K::Text, &S::fontName},
    {"boxName", K::Text, &P::boxName},
    {"domain", K::Text, &P::domain},
    {"pointName", K::Text, &P::pointName},
    {"boxPassword", K::Secret, &P::boxPassword},
    {"userName", K::Text, &P::userName},
    {"packCommand", K::Text, &P::packCommand},
    {"unpackCommand", K::Text, &P::unpackCommand},
    {"phoneNumber", K::Text, &P::phoneNumber},
    {"dialAttempts", K::Int16, &P::dialAttempts},
    {"dialPause", K::Int16, &P::dialPause},
    {"copiesIn", K::Int16, &P::copiesIn},
    {"copiesOut", K::Int16, &P::copiesOut},
    {"loginFlags", K::Bits, &P::loginFlags},
    {"comPort", K::Text, &P::comPort, namesComPort, COM_PORT_CHOICES},
    {"baudRate", K::Int32, &P::baudRate, positiveNumber, "eine ganze Zahl über 0"},
    {"modemFlags", K::Bits, &P::modemFlags},
    {"modemInit", K::Text, &P::modemInit},
    {"dialCommand", K::Text, &P::dialCommand},
    {"sysopImportFile", K::Text, &P::sysopImportFile},
    {"sysopPreSortProgram", K::Text, &P::sysopPreSortProgram},
    {"sysopExportFile", K::Text, &P::sysopExportFile},
    {"sysopPostSortProgram", K::Text, &P::sysopPostSortProgram},
    {"sysopFlags", K::Bits, &P::sysopFlags},
    {"transferProtocol", K::Byte, &P::transferProtocol},
    {"packerExtension", K::Text, &P::packerExtension},
    {"mapsUserName", K::Text, &P::mapsUserName},
    {"mapsSender", K::Text, &P::mapsSender},
    {"mapsListSubject", K::Text, &P::mapsListSubject},
    {"mapsListReplySubject", K::Text, &P::mapsListReplySubject},
    {"mapsAddSubject", K::Text, &P::mapsAddSubject},
    {"mapsDelSubject", K::Text, &P::mapsDelSubject},
    {"mapsHelpSubject", K::Text, &P::mapsHelpSubject},
    {"mapsClearPmSubject", K::Text, &P::mapsClearPmSubject},
    {"mapsHoldOnSubject", K::Text, &P::mapsHoldOnSubject},
    {"mapsHoldOffSubject", K::Text, &P::mapsHoldOffSubject},
    {"referenceDate", K::Bits, &P::referenceDate},
    {"loginFormat", K::Byte, &P::loginFormat},
    {"ownIsdnNumber", K::Text, &P::ownIsdnNumber},
}};

// Names match exactly, including letter case. The result points into the constant table, so it
// stays valid and must not be freed; an unknown name gives nullptr.
const SettingsField* findSettingsField(std::string_view name) {
    for (const SettingsField& f : SETTINGS_FIELDS) {
        if (f.name == name) {
            return &f;
        }
    }
    return nullptr;
}

// std::visit hands the lambda the member pointer held in field.ref, and the type of the member it
// reaches selects the text form at compile time. Only the distinction between Text and Secret,
// both strings, needs the kind at run time.
std::string fieldValueText(const SettingsFiles& files, const SettingsField& field) {
    return std::visit(
        [&](auto member) -> std::string {
            const auto& value = fieldOf(files, member);
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                // A secret shows only whether it is set, so neither the hash nor the plain box
                // password reaches the output.
                if (field.kind == FieldKind::Secret) {
                    return value.empty() ? "leer" : "gesetzt";
                }
                return value;
            } else if constexpr (std::is_same_v<T, bool>) {
                // Both forms lie in the range that fitsKind allows for Boolean, so the printed
                // text can be set again.
                return value ? "-1" : "0";
            } else if constexpr (std::is_same_v<T, std::uint32_t>) {
                // Flags and colours print as signed numbers: with only bit 31 set the text is
                // "-2147483648", which the Bits range accepts again.
                return std::to_string(static_cast<std::int32_t>(value));
            } else {
                return std::to_string(value);
            }
        },
        field.ref);
}

// Tests the range in 64 bits, before the value is narrowed to the member's own type.
bool fitsKind(FieldKind kind, std::int64_t v) {
    switch (kind) {
        case FieldKind::Int16:
            return v >= std::numeric_limits<std::int16_t>::min() &&
                   v <= std::numeric_limits<std::int16_t>::max();
        case FieldKind::Int32:
            return v >= std::numeric_limits<std::int32_t>::min() &&
                   v <= std::numeric_limits<std::int32_t>::max();
        case FieldKind::Byte:
            // The members of this kind are plain ints, so the limit to one byte is kept here and
            // not by their type.
            return v >= 0 && v <= 255;
        case FieldKind::Boolean:
            return v >= -1 && v <= 1;
        case FieldKind::Bits:
            // Admits both the signed and the unsigned spelling of 32 bits: -1 and 4294967295 both
            // end up as all bits set.
            return v >= std::numeric_limits<std::int32_t>::min() &&
                   v <= std::numeric_limits<std::uint32_t>::max();
        // Text and Secret have no number range, so asking for a number of these kinds fails.
        default:
            return false;
    }
}

std::optional<std::int64_t> wholeNumberOfKind(FieldKind kind, std::string_view text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    // std::from_chars skips no blanks and takes no plus sign, so " 5" and "+5" are refused.
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be used up, which refuses "12x"; a number too large for 64 bits is
    // reported through ec. The range of the kind is tested last, on a value known to be valid.
    if (text.empty() || ec != std::errc() || ptr != end || !fitsKind(kind, v)) {
        return std::nullopt;
    }
    return v;
}

// The lenient counterpart of wholeNumberOfKind: it skips leading spaces, takes one minus sign and
// stops at the first character that is no digit. "  -12abc" gives -12, and a text without a
// leading number gives 0.
std::int64_t leadingNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) {
        ++i;
    }
    // Beyond this many digits every field kind is out of range already.
    constexpr std::int64_t LIMIT = std::int64_t{1} << 40;
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Capping at every step keeps v * 10 below about 1.1e13, so digits of any length cannot
        // overflow 64 bits, while the capped value still lies outside the range of each number
        // kind.
        v = std::min(v * 10 + (text[i] - '0'), LIMIT);
    }
    return negative ? -v : v;
}

// All checks of the text come before the first change, so BadValue leaves the settings as they
// were. An accepted value goes into the record in memory, and then both settings files are saved.
FieldSet setFieldFromText(SettingsFiles& files, const std::string& dataPath,
                          const SettingsField& field, std::string_view text) {
    std::optional<std::int64_t> number;
    if (field.kind != FieldKind::Text && field.kind != FieldKind::Secret) {
        number = wholeNumberOfKind(field.kind, text);
        if (!number) {
            return FieldSet::BadValue;
        }
    }
    // The field's own rule comes on top of the range check: a baud rate of "0" passes as Int32 and
    // is refused here.
    if (field.accepts != nullptr && !field.accepts(text)) {
        return FieldSet::BadValue;
    }
    // Selects the program password, the Secret that lives in Settings, which is stored as a hash.
    // The box password belongs to PointData and takes the other branch, because the login needs it
    // in plain form.
    if (field.kind == FieldKind::Secret && isMember<std::string Settings::*>(field.ref)) {
        if (!setProgramPassword(files.settings, upperCaseUtf8(text))) {
            return FieldSet::PasswordNotHashed;
        }
    } else {
        std::visit(
            [&](auto member) {
                auto& value = fieldOf(files, member);
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    // A text that is not UTF-8 is read as the settings files read one, so
                    // that what is set is what loads back.
                    value = blankControlBytes(field.kind == FieldKind::Text ? localTextToUtf8(text)
                                                                            : std::string(text));
                } else if constexpr (std::is_same_v<T, bool>) {
                    // Both 1 and -1 switch the setting on.
                    value = *number != 0;
                } else {
                    // Number kinds have passed the check above, so number holds a value here. For
                    // an unsigned member the cast wraps modulo 2^32: -2147483648 becomes
                    // 0x80000000, the bit it was printed from.
                    value = static_cast<T>(*number);
                }
            },
            field.ref);
    }
    // With NotSaved the new value is already in memory and stays in use there; only the writing
    // failed.
    return saveSettings(files, dataPath) ? FieldSet::Done : FieldSet::NotSaved;
}

}  // namespace lv
