#pragma once
// What stands in for the till window while it is hidden: the tray icon with
// its menu, the floating icon (TtopForm) and the global F9 key, and the
// window's way to and from them. A part of the till window.
#include <QObject>
#include <QString>
#include <memory>

class QMainWindow;
class QMenu;
class QSystemTrayIcon;

namespace shop::platform {
class GlobalHotKey;
}

namespace shop::till {

class TtopForm;

class TillTray : public QObject {
 public:
  // trayMenu: "显示收银窗口", "退出", also the floating icon's menu.
  TillTray(QMainWindow& window, QString iniPath, QMenu* trayMenu);
  // F9 given back; the floating icon goes.
  ~TillTray() override;

  // The desktop's part: F9 (taken by another program, it simply does
  // nothing) and the tray icon, titled as the window.
  void registerHotKey();
  void showTrayIcon(const QString& title);

  // The floating icon; made once, after the window.
  TtopForm* createTopForm();
  TtopForm* topForm() const { return topForm_.get(); }

  // F9 anywhere on the desktop: hides a visible till, shows a hidden one.
  void HotKeyPressed();
  void ShowTillFromTray();
  void HideToTray();
  void HideToFloatingIcon();
  // The window was minimised: it waits in the tray, when there is one to
  // bring it back.
  void minimised();

 private:
  QMainWindow& window_;
  QString iniPath_;
  QMenu* trayMenu_;
  std::unique_ptr<platform::GlobalHotKey> hotKey_;
  std::unique_ptr<TtopForm> topForm_;
  QSystemTrayIcon* trayIcon_ = nullptr;
};

}  // namespace shop::till
