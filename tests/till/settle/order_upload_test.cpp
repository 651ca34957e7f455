// The live and resend bodies, and the uploader: one task per order, marked
// by row, never two requests for an order in flight, one resend per start.
#include "cashier/settle/order_upload.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <set>

#include "common/core/db/file_lock.h"
#include "common/core/net/request_form.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"
#include "tests/support/till/settle_fixtures.h"

namespace shop::till::test {
namespace {

using shop::test::TempShop;

const QDateTime kAt(QDate(2026, 12, 16), QTime(10, 20, 30));

// Two-second connect and receive limits let a failed request finish well inside the tests' 5 to 10
// second waits.
HttpOptions Short() {
  HttpOptions o;
  o.postConnectTimeout = std::chrono::milliseconds(2000);
  o.postReceiveTimeout = std::chrono::milliseconds(2000);
  return o;
}

// A 50 sale with 30 of it by transfer and 20 in cash, a line cost of 12.50, and no salesperson
// (-1).
BuiltOrder TransferOrder() {
  OrderInput in = CashSale(Yuan("50"), {Line({.subtotal = "50.00", .costTotal = "12.50"})});
  in.mode = kModeWeChatTransfer;
  in.other = Yuan("30");
  in.salesId = -1;
  return BuildOrder(in);
}

// The live body carries the other means' 30 under "yinlian" and total_money as "50.00". The resend
// body, read back from the file, has "yinlian":"0" because the bank-card column of a transfer is
// empty, and has total_money as "50".
TEST(UploadBodies, LiveSendsTheOtherMeansAsYinlianResendTheBankCardColumn) {
  TempShop shop({.sample = true});
  const BuiltOrder o = TransferOrder();
  const SavedOrder saved = SaveOrder(shop.conn(), o, kAt);

  EXPECT_EQ(LiveUploadBody(o, saved, "s1"),
            R"({"order_id":"61216102030","card_id":"","total_cost":"12.5","total_money":"50.00",)"
            R"("seller":"\u6536\u94f6\u5458","sales_id":"-1","order_date":"2026-12-16 10:20:30",)"
            R"("yinlian":"30","cash":"20","fendian":"0","shopid":"s1"})");
  const auto unsent = UnsentOrders(shop.conn(), "s1");
  ASSERT_EQ(unsent.size(), 1u);
  EXPECT_EQ(unsent[0].rowid, saved.rowid);
  EXPECT_EQ(unsent[0].body,
            R"({"order_id":"61216102030","card_id":"","total_cost":"12.5","total_money":"50",)"
            R"("seller":"\u6536\u94f6\u5458","sales_id":"-1","order_date":"2026-12-16 10:20:30",)"
            R"("yinlian":"0","cash":"20","fendian":"0","shopid":"s1"})");
}

// save() offsets the time so each order gets its own time. sentFlags() lists the send column in
// rowid order, where -1 marks an accepted order.
struct UploadFixture : ::testing::Test {
  TempShop shop{{.sample = true}};
  FakeWebApi api;
  void SetUp() override { api.useAsApi(); }
  int64_t save(int second) { return SaveOrder(shop.conn(), TransferOrder(), kAt.addSecs(second)).rowid; }
  std::string sentFlags() {
    return shop.conn().scalarText(
        "SELECT group_concat(send, ',') FROM (SELECT send FROM orderlist ORDER BY rowid)");
  }
};

// Replies are used in order: accepted, refused, accepted, empty, accepted. Five distinct order ids
// show one request per order, and the second argument of finished counts 3 accepted orders.
TEST_F(UploadFixture, FiveUnsentOrdersFiveRequestsOnlyAcceptedMarked) {
  for (int i = 0; i < 5; ++i) save(i * 60);
  for (const char* r : {R"({"success":"true"})", R"({"success":"false"})", R"({"success":"true"})", "",
                        R"({"success":"true"})"})
    api.addReply(kOrderAddPath, {r});
  OrderUploader up(shop.dbPath(), Short());
  QSignalSpy done(&up, &OrderUploader::finished);
  EXPECT_TRUE(up.ResendOnce(shop.conn(), "s1"));
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 5, 10000);

  std::set<std::string> ids;
  for (const auto& r : api.requestsTo(kOrderAddPath)) ids.insert(ApiJson::parse(r.body)["order_id"]);
  EXPECT_EQ(ids.size(), 5u);
  int accepted = 0;
  for (const auto& call : done) accepted += call[1].toBool() ? 1 : 0;
  EXPECT_EQ(accepted, 3);
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM orderlist WHERE send = -1"), "3");

  // Once per start.
  EXPECT_FALSE(up.ResendOnce(shop.conn(), "s1"));
  // The short wait gives any stray second round time to arrive before the requests are counted.
  QTest::qWait(50);
  EXPECT_EQ(api.requestCount(), 5u);
}

TEST_F(UploadFixture, AnOrderInFlightGoesOnce) {
  const int64_t rowid = save(0);
  // The 300 ms delay keeps the live request in flight while ResendOnce runs.
  api.setReply(kOrderAddPath, {R"({"success":"true"})", 200, std::chrono::milliseconds(300)});
  OrderUploader up(shop.dbPath(), Short());
  QSignalSpy done(&up, &OrderUploader::finished);
  up.Upload({rowid, "x", "{}"});
  EXPECT_TRUE(up.inFlight(rowid));
  // The resend finds the row still unsent while the live upload runs.
  EXPECT_TRUE(up.ResendOnce(shop.conn(), "s1"));
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
  // Waiting after finished catches a late duplicate request before the count is checked.
  QTest::qWait(100);
  EXPECT_EQ(api.requestCount(), 1u);
  EXPECT_FALSE(up.inFlight(rowid));
  EXPECT_EQ(sentFlags(), "-1");
}

TEST_F(UploadFixture, RowsSharingANumberAreMarkedByRow) {
  const int64_t first = save(0);
  // This inserts a second row with the same order number and send 0, so the two rows differ only
  // by rowid.
  shop.conn().exec("INSERT INTO orderlist (order_id, send) SELECT order_id, 0 FROM orderlist WHERE rowid=?",
                   first);
  api.setReply(kOrderAddPath, {R"({"success":"true"})"});
  OrderUploader up(shop.dbPath(), Short());
  QSignalSpy done(&up, &OrderUploader::finished);
  up.Upload({first, "61216102030", "{}"});
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
  // Only the uploaded row is marked; the copy with the same number stays 0.
  EXPECT_EQ(sentFlags(), "-1,0");
}

TEST_F(UploadFixture, NetworkDownLeavesTheOrderUnsent) {
  const int64_t rowid = save(0);
  // With the fake server stopped, the request fails, finished reports false and send stays 0.
  api.stop();
  OrderUploader up(shop.dbPath(), Short());
  QSignalSpy done(&up, &OrderUploader::finished);
  up.Upload({rowid, "x", "{}"});
  QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 5000);
  EXPECT_FALSE(done[0][1].toBool());
  EXPECT_EQ(sentFlags(), "0");
}

// The mark of an accepted order is written through a connection that holds
// the shared lock like every other: while a restore holds the file, nothing
// is written into the file it is replacing.
TEST_F(UploadFixture, TheMarkWaitsForARestoreAndIsNotWrittenUnderIt) {
  const int64_t rowid = save(0);
  api.setReply(kOrderAddPath, {R"({"success":"true"})"});
  // The current wait is saved so it can be put back for later tests.
  const auto wait = db::SharedLockWait();
  // A 50 ms wait makes the shared lock fail fast while the exclusive lock is held.
  db::SetSharedLockWait(std::chrono::milliseconds(50));
  {
    const db::DbFileLock restore(shop.dbPath(), db::DbFileLock::Mode::Exclusive);
    ASSERT_TRUE(restore.held());
    // RunUpload throws DbError while the exclusive lock is held, and send is left at 0.
    EXPECT_THROW((void)RunUpload(shop.dbPath(), {rowid, "x", "{}"}, Short()), db::DbError);
    EXPECT_EQ(sentFlags(), "0");
  }
  db::SetSharedLockWait(wait);
  // Once the lock is released, the same upload succeeds and marks the row -1.
  EXPECT_TRUE(RunUpload(shop.dbPath(), {rowid, "x", "{}"}, Short()));
  EXPECT_EQ(sentFlags(), "-1");
}

}  // namespace
}  // namespace shop::till::test
