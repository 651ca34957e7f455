/*
 * Tests the SMS log. The two entry builders write the send time, content, status and numbers as
 * CRLF-ended lines, closed by a line of 36 dashes. PrependSmsLogEntry puts each new entry at the
 * top of a GBK file and leaves a lock file beside it. ClearSmsLog empties the file without
 * removing it. Two threads prepending at the same time must not lose any entry.
 */
#include "common/core/text/sms_log.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <thread>

#include "common/core/text/textfile.h"

namespace shop {
namespace {

// One fixed moment, which both builders format zero-padded as 2024-05-01,09:05:07.
const QDateTime kAt(QDate(2024, 5, 1), QTime(9, 5, 7));

TEST(SmsLog, CashierEntryLines) {
  EXPECT_EQ(CashierSmsLogEntry(kAt, QStringLiteral("你好"), QStringLiteral("发送成功"),
                               QStringLiteral("13800000000")),
            QStringLiteral("发送时间：2024-05-01,09:05:07\r\n发送内容：你好\r\n发送状态：发送成功\r\n"
                           "发送成功号码：\r\n13800000000\r\n") +
                QString(36, '-') + QStringLiteral("\r\n"));
}

// The back-office form adds an account line, and lists the failed numbers under their own heading
// after the successful ones.
TEST(SmsLog, BackOfficeEntryLines) {
  EXPECT_EQ(BackOfficeSmsLogEntry(kAt, "u1", "t", "s", "138", "139"),
            QStringLiteral("发送时间：2024-05-01,09:05:07\r\n发送账号：u1\r\n发送内容：t\r\n发送状态：s\r\n"
                           "发送成功号码：\r\n138\r\n发送失败号码：\r\n139\r\n") +
                QString(36, '-') + QStringLiteral("\r\n"));
}

TEST(SmsLog, NewestFirstInGbkWithCrLf) {
  QTemporaryDir dir;
  const std::filesystem::path log = (dir.path() + "/dxinfo.txt").toStdString();
  // The bare "\n" of the first entry is written as CRLF, and the second entry, which has no line
  // end, gets one. The newer entry ends up first in the file.
  ASSERT_TRUE(PrependSmsLogEntry(log, QStringLiteral("第一\n")));
  ASSERT_TRUE(PrependSmsLogEntry(log, QStringLiteral("第二")));
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(log, &bytes));
  EXPECT_EQ(bytes, Utf8ToGbk("第二\r\n第一\r\n"));
  // The lock file stays in place after the writes.
  EXPECT_TRUE(std::filesystem::exists(SmsLogLockPath(log)));
  // Clearing leaves a file that still reads successfully and is empty.
  ASSERT_TRUE(ClearSmsLog(log));
  ASSERT_TRUE(ReadFileBytes(log, &bytes));
  EXPECT_EQ(bytes, "");
}

// A missing folder makes the prepend return false; the folder is not created.
TEST(SmsLog, UnwritableFolderFails) {
  EXPECT_FALSE(PrependSmsLogEntry("/nonexistent-folder/dxinfo.txt", QStringLiteral("x")));
}

TEST(SmsLog, TwoWritersLoseNothing) {
  QTemporaryDir dir;
  const std::filesystem::path log = (dir.path() + "/dxinfo.txt").toStdString();
  constexpr int kEach = 100;
  // Each writer prepends 100 entries such as "a-007", zero-padded to three digits and without a
  // separator, so each entry is one line.
  auto writer = [&](const char* who) {
    for (int i = 0; i < kEach; ++i)
      ASSERT_TRUE(
          PrependSmsLogEntry(log, QStringLiteral("%1-%2").arg(QLatin1String(who)).arg(i, 3, 10, QChar('0'))));
  };
  std::thread a(writer, "a"), b(writer, "b");
  a.join();
  b.join();
  std::string text;
  ASSERT_TRUE(ReadTextFile(log, &text));
  const std::vector<std::string> lines = SplitLines(text);
  // 200 lines shows that neither writer overwrote entries the other had just added.
  ASSERT_EQ(lines.size(), 2u * kEach);
  // Newest first: each writer's own entries appear in falling order.
  for (const char* who : {"a-", "b-"}) {
    // last starts at kEach, so the first number seen (at most 99) is already below it.
    int last = kEach;
    int seen = 0;
    for (const std::string& l : lines) {
      if (l.rfind(who, 0) != 0) continue;
      // substr(2) drops the "a-" or "b-" prefix and keeps the number.
      const int n = std::stoi(l.substr(2));
      EXPECT_LT(n, last) << l;
      last = n;
      ++seen;
    }
    EXPECT_EQ(seen, kEach) << who;
  }
}

}  // namespace
}  // namespace shop
