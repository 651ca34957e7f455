#pragma once
// The SMS log dxinfo.txt of the program folder, written by both programs:
// GBK, CRLF line ends, newest entry first. Each write reads the whole file,
// puts the entry before its first line and renames a new file over it, all
// under an exclusive lock on a lock file beside it, so two programs writing at
// the same moment never lose an entry.
#include <QDateTime>
#include <QString>
#include <filesystem>

namespace shop {

inline constexpr char kSmsLogFileName[] = "dxinfo.txt";

// The till's entry: send time, message, status, "发送成功号码：", the numbers
// as they were passed, 36 dashes.
QString CashierSmsLogEntry(const QDateTime& sentAt, const QString& message, const QString& status,
                           const QString& numbers);
// The back office's entry: send time, account, message, status, then the
// success and failure lists as the gateway returned them, 36 dashes.
QString BackOfficeSmsLogEntry(const QDateTime& sentAt, const QString& account, const QString& message,
                              const QString& status, const QString& sent, const QString& refused);

// Puts the entry (lines separated by LF or CRLF; a final line end is added
// when missing) at the top of the log. False when the log could not be
// locked, read or written; the old log then stays as it was.
[[nodiscard]] bool PrependSmsLogEntry(const std::filesystem::path& logPath, const QString& entry);
// "清除": the log becomes an empty file, under the same lock.
[[nodiscard]] bool ClearSmsLog(const std::filesystem::path& logPath);

// The lock file beside the log ("dxinfo.txt.lock").
std::filesystem::path SmsLogLockPath(const std::filesystem::path& logPath);

}  // namespace shop
