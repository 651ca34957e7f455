#pragma once
// The floating icon that stands for the till while its window is hidden:
// always on top, dragged with the mouse, a double click brings the till back
// and keeps the icon's place in the INI file.
#include <QPoint>
#include <QWidget>

class QMenu;

namespace shop::till {

class TtopForm : public QWidget {
  Q_OBJECT

 public:
  // Placed from the INI keys `top` and `left`; `menu` is the tray menu,
  // offered as the icon's context menu.
  TtopForm(const QString& iniPath, QMenu* menu, QWidget* parent = nullptr);

  // Double click: the till comes back, the icon hides and its place is saved.
  void IconDblClick();

 Q_SIGNALS:
  void showTillRequested();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  QString iniPath_;
  QMenu* menu_;
  QPoint dragOffset_;
  bool dragging_ = false;
};

}  // namespace shop::till
