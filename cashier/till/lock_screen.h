#pragma once
// The screen lock over the till window: dark, a padlock and "按任意键继续...".
// Any key asks for a till user's password; only a passed login opens it.
#include <QDialog>
#include <functional>

#include "cashier/till/login_dialog.h"

class QLabel;

namespace shop::till {

class TDM;

class TlockForm : public QDialog {
  Q_OBJECT

 public:
  // loginDialog shows the login over the lock and returns when it closed;
  // unset: TloginForm in its unlock mode.
  using LoginDialog = std::function<void(TDM&, TloginForm::Mode, QWidget* parent)>;
  TlockForm(TDM& dm, LoginDialog loginDialog, QWidget* parent = nullptr);

  // Covers this area: the till window's inside, below its title bar.
  void cover(const QRect& tillClientArea);
  // What any key does.
  void tryUnlock();
  bool unlocked() const { return unlocked_; }

  // The system's close and Escape do not open the lock.
  void reject() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  TDM& dm_;
  LoginDialog login_;
  QLabel* picture_;
  QLabel* hint_;
  bool unlocked_ = false;
  bool asking_ = false;
};

}  // namespace shop::till
