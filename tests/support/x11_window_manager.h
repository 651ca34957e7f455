#pragma once
// A window manager on the test's X server (Xvfb), as a desktop has one: it
// decides where the focus goes when a window closes and answers a window's
// request to be made active. Openbox, from the Debian package
// (scripts/install-deps); a test without it is skipped.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>

#include "tests/support/x11_keys.h"

namespace shop::test {

class X11WindowManager {
 public:
  explicit X11WindowManager(X11Keys& x) {
    program_ = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    if (program_.isEmpty() || x.WindowManagerRuns()) return;
    wm_.setProgram(program_);
    wm_.setArguments({QStringLiteral("--sm-disable")});
    wm_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm_.start();
    started_ = wm_.waitForStarted(5000) && QTest::qWaitFor([&] { return x.WindowManagerRuns(); }, 10000);
  }
  ~X11WindowManager() {
    if (wm_.state() == QProcess::NotRunning) return;
    wm_.terminate();
    if (!wm_.waitForFinished(3000)) {
      wm_.kill();
      wm_.waitForFinished(1000);
    }
  }
  X11WindowManager(const X11WindowManager&) = delete;
  X11WindowManager& operator=(const X11WindowManager&) = delete;

  bool installed() const { return !program_.isEmpty(); }
  bool runs() const { return started_; }

 private:
  QString program_;
  QProcess wm_;
  bool started_ = false;
};

}  // namespace shop::test
