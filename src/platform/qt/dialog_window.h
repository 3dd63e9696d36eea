// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A modal dialog built from a control table. User actions become DialogEvents in a
// queue that QtUi::waitDialogEvent takes from; the window never closes by itself.

#include <QDialog>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/dialog.h"

class QMimeData;

namespace lv {

class DialogWindow : public QDialog {
  public:
    DialogWindow(const DialogForm& form, QWidget* parent);

    bool hasEvent() const { return !events_.empty(); }
    DialogEvent takeEvent();

    // The control setters and getters of Ui; an unknown id is ignored (empty results).
    void setText(int id, const std::string& text);
    std::string text(int id) const;
    void setControlEnabled(int id, bool enabled);
    void setChecked(int id, bool checked);
    bool checked(int id) const;
    void setRows(int id, const std::vector<std::string>& rows);
    void setSelection(int id, const std::vector<int>& rows);
    std::vector<int> selection(int id) const;
    void setLook(int id, const std::string& fontFace, std::uint32_t background,
                 const std::vector<std::uint32_t>& colours);

    // The widget standing for control `id`, nullptr when there is none.
    QWidget* control(int id) const;

    void reject() override;  // Escape: reported as the close box

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Entry {
        ControlKind kind;
        int id;
        QWidget* widget;
        std::string text;  // labels, buttons, check boxes, group boxes: as last set
        bool commandLetters = false;
    };
    const Entry* find(int id) const;
    Entry* find(int id);
    QWidget* makeWidget(const Control& c);
    void push(DialogEventKind kind, int id, int ch = 0, std::string text = {}, int row = -1);
    void pushDrop(const QMimeData* data);

    std::vector<Entry> controls_;
    std::deque<DialogEvent> events_;
    bool updating_ = false;  // a setter is changing a control: no events from it
};

}  // namespace lv
