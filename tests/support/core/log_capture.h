#pragma once
// The log lines of one category, collected while the capture lives, for
// tests that check what a unit logged. The lines still go on to the handler
// that was there before; lines from the task pool's threads are caught too.
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

namespace shop::test {

class LogCapture {
 public:
  explicit LogCapture(QString category);
  explicit LogCapture(const QLoggingCategory& category)
      : LogCapture(QString::fromLatin1(category.categoryName())) {}
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  struct Line {
    QtMsgType type;
    QString text;
  };
  std::vector<Line> entries() const;
  // The texts, in the order they were logged.
  QStringList lines() const;
  void clear();

  // Called by the handler (any thread).
  void add(const char* category, QtMsgType type, const QString& text);

 private:
  QString category_;
  std::vector<Line> lines_;
};

}  // namespace shop::test
