/*
 * Routes Qt's log messages to every live LogCapture through one message handler. The first capture
 * installs it and keeps the handler it replaced; the last one to end puts that handler back. The
 * capture list, the saved handler and every capture's lines share one process-wide mutex, so
 * messages from any thread never overlap with reads from the test.
 */
#include "tests/support/core/log_capture.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace shop::test {
namespace {

// One handler for every capture alive; the one before it is put back when
// the last capture ends.
QMutex& Lock() {
  static QMutex m;
  return m;
}
std::vector<LogCapture*>& Captures() {
  static std::vector<LogCapture*> c;
  return c;
}
QtMessageHandler& Previous() {
  static QtMessageHandler p = nullptr;
  return p;
}

void Handler(QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
  QtMessageHandler previous = nullptr;
  {
    QMutexLocker lock(&Lock());
    // Each capture filters by its own category in add(), under the lock held here.
    for (LogCapture* c : Captures()) c->add(ctx.category, type, msg);
    previous = Previous();
  }
  // The earlier handler is called after the lock is released, so its output goes on as before
  // without holding up other threads.
  if (previous) previous(type, ctx, msg);
}

}  // namespace

LogCapture::LogCapture(QString category) : category_(std::move(category)) {
  QMutexLocker lock(&Lock());
  if (Captures().empty()) Previous() = qInstallMessageHandler(Handler);
  Captures().push_back(this);
}

LogCapture::~LogCapture() {
  QMutexLocker lock(&Lock());
  auto& c = Captures();
  // Removes only this capture; the earlier handler comes back only when none remain.
  c.erase(std::remove(c.begin(), c.end(), this), c.end());
  if (c.empty()) {
    qInstallMessageHandler(Previous());
    Previous() = nullptr;
  }
}

void LogCapture::add(const char* category, QtMsgType type, const QString& text) {
  // The handler holds the lock.
  if (category && category_ == QLatin1String(category)) lines_.push_back({type, text});
}

std::vector<LogCapture::Line> LogCapture::entries() const {
  QMutexLocker lock(&Lock());
  return lines_;
}

QStringList LogCapture::lines() const {
  QStringList out;
  // entries() copies the lines under the lock, so building the list needs no lock of its own.
  for (const Line& l : entries()) out << l.text;
  return out;
}

void LogCapture::clear() {
  QMutexLocker lock(&Lock());
  lines_.clear();
}

}  // namespace shop::test
