// dat.db alone is the whole shop a few seconds after the last save, with
// both programs open: each one's data module folds the log in once its
// writes have gone quiet, and a crash then leaves an empty log.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "backoffice/shared/tdm.h"
#include "cashier/settle/order_save.h"
#include "cashier/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/file_lock.h"
#include "common/services/members/recharge.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The programs' few seconds, shortened.
constexpr db::FoldTiming kAFewSeconds{.quiet = 20ms, .retry = 20ms};

struct Alone {
  int64_t orders = 0;
  double balance = 0;
};

// What a copy of dat.db alone (no -wal beside it) holds.
Alone CopyOfFileAlone(const TempShop& shop, const std::string& card) {
  const std::string copy = (shop.dir() + "alone/dat.db").toStdString();
  fs::create_directories(fs::path(copy).parent_path());
  fs::copy_file(shop.dbPath(), copy, fs::copy_options::overwrite_existing);
  db::Connection c(copy, db::DatabaseKey(), {.readOnly = true});
  return {std::get<int64_t>(*c.scalar("SELECT count(*) FROM orderlist")),
          std::get<double>(*c.scalar("SELECT balance FROM member WHERE card_id = ?", card))};
}

int64_t LogBytes(const TempShop& shop) {
  std::error_code ec;
  const auto n = fs::file_size(db::LogPathFor(shop.dbPath()), ec);
  return ec ? -1 : static_cast<int64_t>(n);
}

bool Settled(db::LogFold& f) { return f.counts().folded > 0 && !f.pending(); }

}  // namespace

TEST(ShopFileAlone, ACopyOfDatDbAloneAfterABurstOfSalesHoldsEverySale) {
  TempShop shop({.sample = true});
  till::TDM::OpenError err;
  const auto tillDm = till::TDM::Create(shop.dir(), &err);
  ASSERT_TRUE(tillDm);
  const auto office = bo::TDM::Create(shop.dir());
  tillDm->logFold().setTiming(kAFewSeconds);
  office->logFold().setTiming(kAFewSeconds);
  const int64_t card =
      std::get<int64_t>(*office->conn().scalar("SELECT rowid FROM member WHERE card_id = '8001'"));
  const Alone before = CopyOfFileAlone(shop, "8001");

  const QDateTime at(QDate(2026, 12, 16), QTime(10, 0));
  for (int i = 0; i < 30; ++i)
    (void)till::SaveOrder(
        tillDm->conn(), till::BuildOrder(till::test::CashSale(till::test::Yuan("2"), {till::test::Line({})})),
        at.addSecs(i));
  const bo::RechargeResult r =
      bo::BookRecharge(office->conn(), card, Money::FromYuan(50), {}, QStringLiteral("管理员"), at);
  ASSERT_TRUE(r.ok) << r.message.toStdString();

  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Settled(tillDm->logFold()) && Settled(office->logFold()); }, 10000));
  const Alone after = CopyOfFileAlone(shop, "8001");
  EXPECT_EQ(after.orders, before.orders + 31);
  EXPECT_EQ(after.balance, before.balance + 50);
  // A crash now leaves nothing in the log.
  EXPECT_EQ(LogBytes(shop), 0);
}

// A restore replaces the file only once every connection has let go: the
// back office's fold lets go with the window's connection and starts again
// with it.
TEST(ShopFileAlone, TheBackOfficesFoldLetsGoOfTheFileWhileItIsDisconnected) {
  TempShop shop({.sample = true});
  const auto office = bo::TDM::Create(shop.dir());
  office->logFold().setTiming(kAFewSeconds);
  office->conn().exec("UPDATE shop_info SET shop_name = '一'");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Settled(office->logFold()); }, 10000));
  office->disconnect();
  ASSERT_TRUE(WaitForTasks(5000));
  EXPECT_TRUE(db::DbFileLock(shop.dbPath(), db::DbFileLock::Mode::Exclusive).held());
  office->reconnect();
  office->conn().exec("UPDATE shop_info SET shop_name = '二'");
  ASSERT_TRUE(QTest::qWaitFor([&] { return office->logFold().counts().folded == 2; }, 10000));
  EXPECT_EQ(LogBytes(shop), 0);
}

}  // namespace shop::test
