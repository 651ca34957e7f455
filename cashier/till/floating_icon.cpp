/*
 * Draws the floating till icon as a 48 by 48 frameless, translucent, always-on-top tool window
 * that moves with a left-button drag. The constructor reads its saved place from the INI file.
 * IconDblClick emits showTillRequested, hides the icon and writes its place back, so the position
 * survives a restart. During a drag, the offset between the cursor and the window corner taken at
 * the press stays fixed, so the icon does not jump under the pointer.
 */
#include "cashier/till/floating_icon.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "cashier/shared/terminal_settings.h"
#include "cashier/till/till_icons.h"
#include "common/core/logging.h"
#include "common/core/text/inifile.h"

namespace shop::till {

TtopForm::TtopForm(const QString& iniPath, QMenu* menu, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool),
      iniPath_(iniPath),
      menu_(menu) {
  setObjectName("TtopForm");
  setAttribute(Qt::WA_TranslucentBackground);
  setFixedSize(48, 48);
  setToolTip(QStringLiteral("双击显示收银窗口，快捷键：F9"));
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, a width of 1024 is passed on for placing the icon.
  const int screenWidth = screen ? screen->geometry().width() : 1024;
  const QPoint topLeft = ReadFloatingIconPos(IniFile(iniPath_.toStdString()), screenWidth);
  move(topLeft);
}

void TtopForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, FloatingIconPixmap());
}

void TtopForm::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) {
    dragging_ = true;
    // Pressing at (510,310) with the corner at (500,300) keeps an offset of (10,10); a move to
    // (610,410) then puts the corner at (600,400).
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
  }
  QWidget::mousePressEvent(e);
}

void TtopForm::mouseMoveEvent(QMouseEvent* e) {
  // The buttons check stops moves after the left button was released outside a release event.
  if (dragging_ && (e->buttons() & Qt::LeftButton)) move(e->globalPosition().toPoint() - dragOffset_);
  QWidget::mouseMoveEvent(e);
}

void TtopForm::mouseReleaseEvent(QMouseEvent* e) {
  dragging_ = false;
  QWidget::mouseReleaseEvent(e);
}

void TtopForm::mouseDoubleClickEvent(QMouseEvent* e) {
  // The press that came before the double click started a drag; it ends here so later moves leave
  // the icon alone.
  dragging_ = false;
  if (e->button() == Qt::LeftButton) IconDblClick();
}

void TtopForm::IconDblClick() {
  // The place saved is the icon's position at the moment of the double click.
  Q_EMIT showTillRequested();
  hide();
  IniFile ini(iniPath_.toStdString());
  WriteFloatingIconPos(ini, pos());
  // Only the icon's place is lost: it starts where it was the next time.
  if (!ini.Save()) qCWarning(lcTill) << "cannot save the icon position to" << iniPath_;
}

void TtopForm::contextMenuEvent(QContextMenuEvent* e) {
  // Without a menu, the right click does nothing.
  if (menu_) menu_->exec(e->globalPos());
}

}  // namespace shop::till
