// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/qt_convert.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QUrl>

namespace lv {

namespace {

// The character cell of the fixed system font that the window layouts (list columns,
// the message view's line width) were drawn for.
constexpr qreal SYSTEM_CELL_WIDTH = 8.0;
constexpr int SMALLEST_PIXEL_SIZE = 6;

qreal cellWidth(const QFont& font) {
    constexpr int sample = 10;  // one advance alone is rounded to whole pixels
    return QFontMetricsF(font).horizontalAdvance(QString(sample, u'W')) / sample;
}

}  // namespace

QFont makeFont(std::string_view face, int height) {
    QFont font;
    const bool system = face.empty() || face == "system";
    if (system) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    } else {
        font = QFont(toQString(face));
        font.setStyleHint(QFont::SansSerif);
    }
    // Heights are cell heights (the line a row takes), as the settings measure them:
    // the largest pixel size whose line fits, and for the system font whose cell is no
    // wider than the one the layouts count with.
    if (height > 0) {
        int size = height;
        font.setPixelSize(size);
        while (size > SMALLEST_PIXEL_SIZE && (QFontMetrics(font).height() > height ||
                                              (system && cellWidth(font) > SYSTEM_CELL_WIDTH))) {
            font.setPixelSize(--size);
        }
    }
    return font;
}

QString withoutMnemonic(std::string_view text) {
    const QString in = toQString(text);
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == u'&') {
            if (i + 1 < in.size() && in[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += in[i];
    }
    return out;
}

QString fileFilter(std::string_view name, std::string_view pattern) {
    QString patterns = toQString(pattern);
    patterns.replace(u';', u' ');
    QStringList parts = patterns.split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return {};
    }
    for (QString& p : parts) {
        if (p == QStringLiteral("*.*")) {
            p = QStringLiteral("*");
        }
    }
    return toQString(name) + QStringLiteral(" (") + parts.join(u' ') + u')';
}

QString firstLocalFile(const QMimeData* data) {
    if (data == nullptr) {
        return {};
    }
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            return url.toLocalFile();
        }
    }
    return {};
}

}  // namespace lv
