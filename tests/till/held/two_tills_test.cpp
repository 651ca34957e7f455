// Two tills on one program folder holding at once: each reads, changes and
// writes the index under its lock, so every hold reported done is in the
// index with its lines. The other till is this test program started again
// with SHOP_HELD_CHILD set, which holds instead of running the tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "cashier/held/held_orders.h"

using namespace shop::till;

namespace {

constexpr int kHoldsEach = 150;
// Both tills start from the same second, so they also meet on the numbers.
const QDateTime kHoldsFrom(QDate(2026, 3, 2), QTime(12, 0, 0));

SaleLine HeldLine(int i) {
  SaleLine l;
  l.barcode = "690" + std::to_string(1000 + i);
  l.name = "商品";
  l.price = shop::Money::FromYuan(2);
  l.quantity = 1;
  l.subtotal = shop::Money::FromYuan(2);
  l.goods_id = 7;
  l.rate = 100;
  return l;
}

HeldHeader HeldHeaderOfTill() {
  HeldHeader h;
  h.sum = "2.00";
  h.by = "收银员";
  return h;
}

// Holds `count` sales; the number of each one reported done goes to out.
void HoldAtOnce(const QString& folder, int count, const std::function<void(const QString&)>& out) {
  for (int i = 0; i < count; ++i) {
    const HoldResult r = HoldSale(folder, HeldHeaderOfTill(), {HeldLine(i)}, {}, kHoldsFrom.addSecs(i));
    if (r.ok) out(r.no);
  }
}

// The other till: waits for the word, holds, reports each number on stdout.
[[maybe_unused]] const bool kIsHoldingChild = [] {
  const char* folder = std::getenv("SHOP_HELD_CHILD");
  if (!folder) return false;
  std::printf("ready\n");
  std::fflush(stdout);
  std::string go;
  std::getline(std::cin, go);
  HoldAtOnce(QString::fromUtf8(folder), kHoldsEach, [](const QString& no) {
    std::printf("%s\n", no.toUtf8().constData());
    std::fflush(stdout);
  });
  _exit(0);
}();

}  // namespace

TEST(TwoTills, HoldingAtOnceLoseNoHeldSale) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/";
  QProcess other;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("SHOP_HELD_CHILD", folder);
  other.setProcessEnvironment(env);
  other.start(QCoreApplication::applicationFilePath(), {});
  ASSERT_TRUE(other.waitForStarted(10000));
  ASSERT_TRUE(other.waitForReadyRead(10000));
  ASSERT_EQ(other.readLine().trimmed(), "ready");
  other.write("go\n");
  ASSERT_TRUE(other.waitForBytesWritten(10000));

  QSet<QString> done;
  int doneHere = 0;
  HoldAtOnce(folder, kHoldsEach, [&](const QString& no) {
    done.insert(no);
    ++doneHere;
  });
  ASSERT_TRUE(other.waitForFinished(60000));
  int doneThere = 0;
  for (const QByteArray& line : other.readAllStandardOutput().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    done.insert(QString::fromUtf8(line.trimmed()));
    ++doneThere;
  }
  EXPECT_EQ(doneHere, kHoldsEach);
  EXPECT_EQ(doneThere, kHoldsEach);
  EXPECT_EQ(done.size(), 2 * kHoldsEach) << "two holds were given one number";

  const HeldIndex index = ReadHeldIndex(folder);
  ASSERT_EQ(index.state, HeldIndex::State::Ok);
  QSet<QString> listed;
  for (const HeldHeader& h : index.items) listed.insert(h.no);
  EXPECT_EQ(index.items.size(), static_cast<size_t>(2 * kHoldsEach));
  const QSet<QString> lost = QSet<QString>(done).subtract(listed);
  EXPECT_TRUE(lost.isEmpty()) << lost.size() << " holds reported done are not in the index";
  // Each of them can be taken back.
  for (const QString& no : done) EXPECT_TRUE(CheckHeldSale(folder, no).isEmpty()) << no.toStdString();
}
