/*
 * A frameless, modal, translucent black dialog laid over the till window, showing a padlock
 * picture and a hint centred. Every key press runs the login hook in its unlock mode. The lock
 * accepts only after that login sets LoginPassed. Escape, the system close and any close before
 * that are refused.
 */
#include "cashier/till/lock_screen.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include "cashier/shared/tdm.h"
#include "cashier/till/till_icons.h"

namespace shop::till {

TlockForm::TlockForm(TDM& dm, LoginDialog loginDialog, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), dm_(dm), login_(std::move(loginDialog)) {
  setObjectName("TlockForm");
  setModal(true);
  // 180 out of 255 makes the black cover about 71% opaque.
  setWindowOpacity(180.0 / 255.0);
  picture_ = new QLabel(this);
  picture_->setObjectName("lockPicture");
  picture_->setPixmap(LockPixmap());
  picture_->setFixedSize(256, 256);
  hint_ = new QLabel(QStringLiteral("按任意键继续..."), this);
  hint_->setObjectName("lockHintLbl");
  hint_->setStyleSheet("color: white; font-size: 16pt;");
  hint_->adjustSize();
  // With no hook given, a modal TloginForm in unlock mode is run and waited for.
  if (!login_) {
    login_ = [](TDM& dm, TloginForm::Mode mode, QWidget* parent) {
      TloginForm form(dm, mode, parent);
      form.exec();
    };
  }
}

void TlockForm::cover(const QRect& tillClientArea) { setGeometry(tillClientArea); }

void TlockForm::resizeEvent(QResizeEvent* e) {
  QDialog::resizeEvent(e);
  // The 256-pixel picture is centred horizontally and lifted 24 pixels to leave room for the hint,
  // clamped at the top. For example, a height of 600 gives top = 148 and puts the hint at 412.
  const int left = width() / 2 - 128;
  const int top = qMax(0, height() / 2 - 128 - 24);
  picture_->move(left, top);
  hint_->move(left + 78, top + 256 + 8);
}

void TlockForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
}

void TlockForm::tryUnlock() {
  // The login runs a nested event loop, so keys pressed while it is up would re-enter here.
  // asking_ drops them, and after unlocking nothing runs again.
  if (asking_ || unlocked_) return;
  asking_ = true;
  // The flag is cleared first so that a pass left over from an earlier login cannot open the lock.
  dm_.state().LoginPassed = false;
  login_(dm_, TloginForm::Mode::Unlock, this);
  asking_ = false;
  if (dm_.state().LoginPassed) {
    unlocked_ = true;
    accept();
  }
}

// Left empty, so Escape and the system close do nothing.
void TlockForm::reject() {}

void TlockForm::keyPressEvent(QKeyEvent* e) {
  e->accept();
  tryUnlock();
}

void TlockForm::closeEvent(QCloseEvent* e) {
  if (unlocked_) {
    QDialog::closeEvent(e);
  } else {
    e->ignore();
  }
}

}  // namespace shop::till
