// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small conversions between the system's values (UTF-8 strings, COLORREF colours, font
// face names) and Qt's.

#include <QColor>
#include <QFont>
#include <QMimeData>
#include <QString>
#include <string>
#include <string_view>

namespace lv {

inline QString toQString(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string toUtf8(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// COLORREF 0x00BBGGRR.
inline QColor fromColorRef(unsigned colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The display font: face "system" (or none) is the system's fixed-pitch font, at most 8
// pixels wide a character; `height` is the cell height in pixels (a row's line), not the
// em size.
QFont makeFont(std::string_view face, int height);

// A text with '&' mnemonics as plain text: "&&" stays one '&', a single '&' goes.
QString withoutMnemonic(std::string_view text);

// A file chooser's filter: name "Alle Files" with pattern "*.*" becomes "Alle Files (*)".
// "*.*" means every file, also one without a dot; several patterns are separated by ';'.
// No pattern: no filter.
QString fileFilter(std::string_view name, std::string_view pattern);

// The first local file of a drop; empty when the drop holds none.
QString firstLocalFile(const QMimeData* data);

}  // namespace lv
