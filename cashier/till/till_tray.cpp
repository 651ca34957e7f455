/*
 * Moves the till window between the screen and what stands in for it: the tray icon, the floating
 * TtopForm and the global F9 key. The key ends in HotKeyPressed, and a click or double click on
 * the tray icon ends in ShowTillFromTray. Once createTopForm has made the floating icon, it is
 * shown when the window hides through the key or HideToFloatingIcon, and hidden when the window
 * comes back. minimised waits for the event loop before it hides, and acts only when a tray icon
 * exists and the desktop has a tray.
 */
#include "cashier/till/till_tray.h"

#include <QMainWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include "cashier/till/floating_icon.h"
#include "cashier/till/till_icons.h"
#include "common/ui/guard.h"
#include "platform/hotkey.h"
#include "platform/keycodes.h"

namespace shop::till {

TillTray::TillTray(QMainWindow& window, QString iniPath, QMenu* trayMenu)
    : window_(window),
      iniPath_(std::move(iniPath)),
      trayMenu_(trayMenu),
      hotKey_(std::make_unique<platform::GlobalHotKey>()) {
  ui::ConnectGuarded(hotKey_.get(), &platform::GlobalHotKey::activated, this, [this] { HotKeyPressed(); });
}

TillTray::~TillTray() {
  // The key is given back and the floating icon destroyed here, in that order.
  hotKey_->Unregister();
  topForm_.reset();
}

void TillTray::registerHotKey() { hotKey_->Register(platform::vk::F9); }

void TillTray::showTrayIcon(const QString& title) {
  trayIcon_ = new QSystemTrayIcon(TillAppIcon(), &window_);
  trayIcon_->setObjectName("TrayIcon");
  trayIcon_->setToolTip(title);
  trayIcon_->setContextMenu(trayMenu_);
  ui::ConnectGuarded(trayIcon_, &QSystemTrayIcon::activated, this,
                     [this](QSystemTrayIcon::ActivationReason r) {
                       if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
                         ShowTillFromTray();
                     });
  trayIcon_->show();
}

TtopForm* TillTray::createTopForm() {
  if (!topForm_) {
    topForm_ = std::make_unique<TtopForm>(iniPath_, trayMenu_);
    ui::ConnectGuarded(topForm_.get(), &TtopForm::showTillRequested, this, [this] { ShowTillFromTray(); });
  }
  return topForm_.get();
}

void TillTray::HotKeyPressed() {
  if (window_.isVisible()) {
    if (topForm_) topForm_->show();
    HideToTray();
  } else {
    ShowTillFromTray();
  }
}

void TillTray::ShowTillFromTray() {
  if (topForm_) topForm_->hide();
  // Only the minimised bit is cleared, so a maximised window stays maximised; show alone does not
  // undo a minimised state.
  if (window_.isMinimized()) {
    window_.setWindowState((window_.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
  }
  window_.show();
  window_.raise();
  window_.activateWindow();
}

void TillTray::HideToTray() { window_.hide(); }

void TillTray::HideToFloatingIcon() {
  HideToTray();
  if (topForm_) topForm_->show();
}

void TillTray::minimised() {
  if (!trayIcon_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
  // A zero timer lets the minimise finish first, and the check runs again in case the window was
  // restored meanwhile.
  QTimer::singleShot(0, this, [this] {
    if (window_.isMinimized()) HideToTray();
  });
}

}  // namespace shop::till
