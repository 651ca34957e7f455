#pragma once
// The test receipt of "小票打印测试": a fixed sale written to output.txt the
// way the till writes its receipts (GBK, CRLF, the drawer line as raw bytes),
// so the owner can see the printer and the drawer answer.
#include <QDateTime>
#include <QString>
#include <string>

namespace shop::bo {

// The file's bytes: seventeen lines, each ending in CRLF.
std::string TestReceiptBytes(const QString& currentUser, const QDateTime& now);

}  // namespace shop::bo
