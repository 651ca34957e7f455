// The till's cloud upload when its window is shown: only online with the
// service on, in the background, one at a time, "云备份成功!" when it worked.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>

#include "common/core/background.h"
#include "common/core/net/cloud_copy.h"
#include "tests/support/core/fake_object_store.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/fake_push.h"
#include "tests/support/till_harness.h"

namespace shop::till::test {
namespace {

using shop::test::FakeObjectStore;
using shop::test::FakePush;
using shop::test::TillHarness;

const char kUploadAuthPath[] = "/oss/sts/GetFederationToken";

// Wires up the fake API, object store and push server, and serves the upload credential from the
// store. It seeds a sample shop with shop id S1, branch 2 and the cloud-copy service set to isuse
// -1.
struct TillUpload : ::testing::Test {
  FakeWebApi api;
  FakeObjectStore store;
  FakePush push;
  TillHarness h{shop::test::TempShop::Options{.sample = true}};

  TillUpload() {
    api.useAsApi();
    store.useAsStore();
    push.useAsPushServer();
    api.setReply(kUploadAuthPath, {store.credentialReply()});
    h.shop.writeFile("output.txt", "x");  // not the first run: no help window
    h.conn().exec("UPDATE shop_info SET shopid='S1', fendian=2");
    h.conn().exec("INSERT INTO services (sername, isuse) VALUES ('云备份', -1)");
  }
  std::unique_ptr<TmainForm> open(bool online) {
    auto o = h.options();
    // The online check is replaced by a fixed answer, so each test chooses online or offline.
    o.onlineCheck = [online] { return online; };
    auto w = h.make(std::move(o));
    w->show();
    // Waiting for tasks and processing events lets the start-up work finish before the test goes
    // on.
    EXPECT_TRUE(WaitForTasks(5000));
    QCoreApplication::processEvents();
    return w;
  }
  // True while the temporary upload copy still exists in the shop folder; every test expects it
  // gone at the end.
  bool leftovers() const { return std::filesystem::exists(h.shop.file(kCloudUploadTempName).toStdString()); }
};

TEST_F(TillUpload, OfflineNothingIsCopiedOrAsked) {
  auto w = open(false);
  w->hide();
  w->show();
  EXPECT_TRUE(WaitForTasks(5000));
  EXPECT_FALSE(w->cloudUploadRunning());
  EXPECT_TRUE(api.requestsTo(kUploadAuthPath).empty());
  EXPECT_TRUE(store.requests().empty());
  EXPECT_FALSE(leftovers());
}

TEST_F(TillUpload, ShowingTheOnlineTillUploadsAndSaysSo) {
  auto w = open(true);
  ASSERT_TRUE(h.dm->state().IsOnline);
  EXPECT_TRUE(api.requestsTo(kUploadAuthPath).empty());  // the first showing came before the check
  w->hide();
  // Only this second showing, which comes after the online state is known, starts the upload, and
  // it runs in the background while the test waits for the status text.
  w->show();
  EXPECT_TRUE(w->cloudUploadRunning());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "云备份成功!"; }, 10000));
  // The object is named from the shop id and the branch padded to three digits: S1 and 2 give
  // S1002.db.
  EXPECT_TRUE(store.object("S1002.db"));
  EXPECT_FALSE(leftovers());
  EXPECT_TRUE(h.conn().scalar("SELECT 1 FROM goods LIMIT 1"));  // the till's connection stayed open
}

TEST_F(TillUpload, TwoShowingsOneUpload) {
  FakeReply slow{store.credentialReply()};
  slow.delay = std::chrono::milliseconds(300);
  // A 300 ms delay on the credential keeps the first upload running across the second showing, so
  // one credential request and one store request show that a running upload blocks another.
  api.setReply(kUploadAuthPath, slow);
  auto w = open(true);
  w->hide();
  w->show();
  w->hide();
  w->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->status1Text() == "云备份成功!"; }, 10000));
  EXPECT_EQ(api.requestsTo(kUploadAuthPath).size(), 1u);
  EXPECT_EQ(store.requests().size(), 1u);
}

TEST_F(TillUpload, ServiceOffNothingIsSent) {
  // Setting isuse to 0 switches the service off, so showing the window starts no upload.
  h.conn().exec("UPDATE services SET isuse=0 WHERE sername='云备份'");
  auto w = open(true);
  w->hide();
  w->show();
  EXPECT_FALSE(w->cloudUploadRunning());
  EXPECT_TRUE(WaitForTasks(5000));
  EXPECT_TRUE(api.requestsTo(kUploadAuthPath).empty());
}

}  // namespace
}  // namespace shop::till::test
