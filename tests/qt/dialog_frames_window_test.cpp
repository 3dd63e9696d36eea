// SPDX-License-Identifier: GPL-3.0-or-later
// The settings dialogs as the window shows them at the default size: a control framed
// by a group box sits inside the frame, clear of its lines.

#include <gtest/gtest.h>

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>
#include <cctype>

#include "app/commands_settings.h"
#include "app/menu.h"
#include "platform/qt/dialog_window.h"
#include "qt/window_harness.h"

namespace lv {
namespace {

// The area inside a group box's frame lines and below its title, in its parent's
// coordinates (the style may draw the title above the top line or across it).
QRect insideFrame(QGroupBox* box) {
    QStyleOptionGroupBox opt;
    opt.initFrom(box);
    opt.text = box->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = box->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    const QStyle* style = box->style();
    QRect frame = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, box);
    const QRect title =
        style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
    frame.setTop(std::max(frame.top(), title.bottom() + 1));
    return frame.adjusted(1, 1, -1, -1).translated(box->pos());
}

void expectControlsInsideFrames(DialogWindow* d) {
    ASSERT_NE(d, nullptr);
    const auto children = d->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* frameWidget : children) {
        auto* box = qobject_cast<QGroupBox*>(frameWidget);
        if (box == nullptr) {
            continue;
        }
        const QRect inside = insideFrame(box);
        for (QWidget* w : children) {
            if (w == box || !w->isVisible() || !box->geometry().contains(w->geometry().center())) {
                continue;
            }
            EXPECT_TRUE(inside.contains(w->geometry()))
                << d->windowTitle().toStdString() << ": " << w->metaObject()->className() << " at "
                << w->y() << ".." << w->geometry().bottom() << " on the frame of \""
                << box->title().toStdString() << "\" (inside " << inside.top() << ".."
                << inside.bottom() << ")";
        }
    }
}

class DialogFrames : public ::testing::TestWithParam<int> {};

TEST_P(DialogFrames, ControlsSitInsideTheirFrames) {
    test::WindowHarness h;
    h.run({
        [&] { h.menu(GetParam()); },
        [&] {
            expectControlsInsideFrames(h.dialog());
            h.key(Qt::Key_Escape);
        },
    });
}

INSTANTIATE_TEST_SUITE_P(Settings, DialogFrames,
                         ::testing::Values(int(MENU_POINT), int(MENU_MODEM),
                                           int(MENU_REFERENCE_DATE), int(MENU_SYSOP),
                                           int(MENU_NETWORK), int(MENU_OTHER), int(MENU_MAPS_NAMES),
                                           int(MENU_PGP_SETTINGS), int(MENU_COLOURS)),
                         [](const auto& info) {
                             std::string name(MENU_TABLE[info.param].text);
                             std::erase(name, '&');
                             std::erase_if(name, [](char c) {
                                 return !std::isalnum(static_cast<unsigned char>(c));
                             });
                             return name + std::to_string(info.param);
                         });

}  // namespace
}  // namespace lv
