/*
 * Formats SMS log entries and puts each new one at the front of a log file, newest first. Writers
 * take an exclusive flock on a separate file named after the log with ".lock" appended. Under that
 * lock the old bytes are read, the encoded new entry is placed before them, and the whole file is
 * saved atomically. ClearSmsLog takes the same lock and saves an empty file.
 */
#include "common/core/text/sms_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/core/text/textfile.h"

namespace shop {
namespace {

const QString kDashes = QString(36, QLatin1Char('-'));

QString SentAtText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd,hh:mm:ss")); }

// Blocks until the lock file beside the log is held exclusively.
class SmsLogLock {
 public:
  explicit SmsLogLock(const std::filesystem::path& logPath) {
    fd_ = ::open(SmsLogLockPath(logPath).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int r;
    do {
      // A flock interrupted by a signal is retried. Any other failure leaves held_ false, and the
      // caller then returns false without touching the log.
      r = ::flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    held_ = r == 0;
  }
  ~SmsLogLock() {
    if (fd_ < 0) return;
    if (held_) ::flock(fd_, LOCK_UN);
    ::close(fd_);
  }
  SmsLogLock(const SmsLogLock&) = delete;
  SmsLogLock& operator=(const SmsLogLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace

std::filesystem::path SmsLogLockPath(const std::filesystem::path& logPath) {
  std::filesystem::path p = logPath;
  p += ".lock";
  return p;
}

QString CashierSmsLogEntry(const QDateTime& sentAt, const QString& message, const QString& status,
                           const QString& numbers) {
  return QStringLiteral("发送时间：") + SentAtText(sentAt) + QStringLiteral("\r\n发送内容：") + message +
         QStringLiteral("\r\n发送状态：") + status + QStringLiteral("\r\n发送成功号码：\r\n") + numbers +
         QStringLiteral("\r\n") + kDashes + QStringLiteral("\r\n");
}

QString BackOfficeSmsLogEntry(const QDateTime& sentAt, const QString& account, const QString& message,
                              const QString& status, const QString& sent, const QString& refused) {
  return QStringLiteral("发送时间：") + SentAtText(sentAt) + QStringLiteral("\r\n发送账号：") + account +
         QStringLiteral("\r\n发送内容：") + message + QStringLiteral("\r\n发送状态：") + status +
         QStringLiteral("\r\n发送成功号码：\r\n") + sent + QStringLiteral("\r\n发送失败号码：\r\n") +
         refused + QStringLiteral("\r\n") + kDashes + QStringLiteral("\r\n");
}

bool PrependSmsLogEntry(const std::filesystem::path& logPath, const QString& entry) {
  SmsLogLock lock(logPath);
  if (!lock.held()) return false;
  std::string old;
  std::error_code ec;
  // A missing log starts empty. A log that exists but cannot be read aborts the write, so its old
  // entries are never replaced by the new entry alone.
  if (std::filesystem::exists(logPath, ec) && !ReadFileBytes(logPath, &old)) return false;
  std::string text = entry.toStdString();
  // An entry that does not end in a line break gets CRLF, so the next older entry starts on its
  // own line.
  if (!text.empty() && text.back() != '\n') text += "\r\n";
  // The old entries keep their bytes as they are; only the new one is encoded.
  return SaveFileAtomically(logPath, EncodeTextBytes(text) + old);
}

bool ClearSmsLog(const std::filesystem::path& logPath) {
  SmsLogLock lock(logPath);
  if (!lock.held()) return false;
  return SaveFileAtomically(logPath, {});
}

}  // namespace shop
