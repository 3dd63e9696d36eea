// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Window 1: menu bar, the controls the browser places, background and separator lines.
// Every user action becomes an Event handed to the sink; the window never acts on its
// own (its close box only reports Close).

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/ui.h"

class QAction;
class QLineEdit;
class QListView;

namespace lv {

class ClientArea;
class ListRowsModel;
class MessageAreaWidget;

class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(std::function<void(const Event&)> sink);

    void open(const WindowGeometry& geometry);
    WindowGeometry geometryNow();

    void setMenu(const std::vector<MenuItem>& items);
    void setMenuEnabled(int id, bool enabled);
    void setControl(const MainControl& control);
    void setControlVisible(int id, bool visible);
    void setButtonText(int id, std::string_view text);
    void setLocationText(std::string_view text);
    void setBackgroundPicture(std::string_view picturePath);
    int popupMenu(std::string_view items, int x, int y);
    // The main control under screen position `at`, 0 = none.
    int controlAt(const QPoint& at) const;

    // The list; it exists from the start so that rows can be set before it is placed.
    QListView* list() const { return list_; }
    void setListFont(std::string_view face, int height);
    void setListRows(ListRows rows);
    void setListTopRow(int row);
    int listTopRow() const;
    void setListCaret(int row);
    int listCaretRow() const;
    void setListSelection(const std::vector<int>& rows);
    std::vector<int> listSelection() const;

    // Level 2: the message over the hidden list, and the message scroll bar's range. The
    // area goes away when the list is shown again.
    void drawMessageArea(const MessageArea& area);

    // For tests and the pointer check: the widget of a main control, nullptr if none;
    // the menu entry of an id.
    QWidget* control(int id) const;
    QAction* menuAction(int id) const;
    ClientArea* clientArea() const { return client_; }
    MessageAreaWidget* messageArea() const { return messageArea_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    QWidget* makeControl(const MainControl& control);
    bool handleKey(QObject* watched, QKeyEvent* event);
    // After a menu of the bar closed: the focus goes back to where it was before the bar
    // took it, so that keys reach the window again.
    void leaveMenuBar();

    std::function<void(const Event&)> sink_;
    ClientArea* client_;
    QListView* list_;
    ListRowsModel* rows_;
    MessageAreaWidget* messageArea_;
    int listId_ = CTRL_LIST;
    std::map<int, QWidget*> controls_;  // by id, the list included once placed
    std::map<int, MainControlKind> kinds_;
    std::map<int, QAction*> menuActions_;  // by menu id, titles included
    QPointer<QWidget> focusBeforeMenuBar_;
};

// The client area: background (colour or tiled picture), the separator lines, and the
// mouse and size events of the area itself.
class ClientArea : public QWidget {
  public:
    ClientArea(QWidget* parent, std::function<void(const Event&)> sink);
    void setBackground(const QColor& colour, const QPixmap& picture);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<void(const Event&)> sink_;
    QColor colour_;
    QPixmap picture_;
};

}  // namespace lv
