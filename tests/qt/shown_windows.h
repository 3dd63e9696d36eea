// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the offscreen tests look at in a shown window: the window itself, and where a
// label, button or check box may draw its text.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionButton>

namespace lv::test {

// The visible top-level window of type T, nullptr when there is none.
template <class T>
T* shownWindow() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = dynamic_cast<T*>(w); t != nullptr && t->isVisible()) {
            return t;
        }
    }
    return nullptr;
}

// Where a label, button or check box may draw its text, in its parent's coordinates.
inline QRect textArea(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        return label->contentsRect().translated(label->pos());
    }
    auto* b = static_cast<QAbstractButton*>(w);
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
    return b->style()
        ->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &opt,
                         b)
        .translated(b->pos())
        .intersected(b->geometry());
}

}  // namespace lv::test
