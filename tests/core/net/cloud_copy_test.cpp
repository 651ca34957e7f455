// The cloud copy: the object name, the credential request, the till's upload
// of a verified copy and the download that hands back only a verified file.
#include "common/core/net/cloud_copy.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/core/db/backup.h"
#include "common/core/db/connection.h"
#include "tests/support/core/fake_object_store.h"
#include "tests/support/core/fake_web_api.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using shop::test::FakeObjectStore;
using shop::test::TempShop;

namespace {

// Credential request path served by the fake web API. Tests count requests to it to see which runs
// asked for credentials.
const char kAuthPath[] = "/oss/sts/GetFederationToken";

// Returns an empty array for an unreadable file, so a missing file never matches a real hash.
QByteArray Hash(const std::string& path) {
  QFile f(QString::fromStdString(path));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// Files of the program folder besides the shop's own.
std::vector<std::string> Leftovers(const TempShop& shop) {
  std::vector<std::string> out;
  // Any upload temporary or downloaded file left in the folder makes the result non-empty.
  for (const auto& e : std::filesystem::directory_iterator(shop.dir().toStdString())) {
    const std::string name = e.path().filename().string();
    // The live file and what SQLite and the programs keep beside it.
    if (name != "dat.db" && name != "dat.db.lock" && name != "dat.db-wal" && name != "dat.db-shm")
      out.push_back(name);
  }
  return out;
}

// Fixture with a fake web API, a fake object store and a sample shop with shopid S1 and branch 2,
// so uploads go to object S1002.db by default. The credential path answers with the store's own
// credentials, which the store accepts.
struct Cloud : ::testing::Test {
  FakeWebApi api;
  FakeObjectStore store;
  TempShop shop{{.sample = true}};

  Cloud() {
    api.useAsApi();
    store.useAsStore();
    api.setReply(kAuthPath, {store.credentialReply()});
    shop.conn().exec("UPDATE shop_info SET shopid='S1', fendian=2");
  }
  // Upload input for this fixture's shop; tests with their own TempShop replace appPath and
  // dbPath.
  CloudUploadInput upload() const {
    CloudUploadInput in;
    in.appPath = shop.dir().toStdString();
    in.dbPath = shop.dbPath();
    in.key = db::DatabaseKey();
    return in;
  }
  // The default cap of 1<<32 bytes keeps the size limit out of play. A lowSpeedTime of one second
  // makes the stalled case fail quickly.
  CloudDownload download(std::uint64_t maxBytes = 1ull << 32) {
    CloudDownloadOptions o;
    o.maxBytes = maxBytes;
    o.store.lowSpeedTime = std::chrono::seconds(1);
    // With false as the first argument the download fails, as DownloadHandsBackOnlyAVerifiedFile
    // checks at its end.
    return DownloadCloudCopy(true, shop.dir().toStdString(), "S1", "2", db::DatabaseKey(), o);
  }
};

}  // namespace

// The name is the shop id, then the branch zero-padded to at least three digits, then .db: '2'
// gives S1002.db, '' gives S1000.db, '12' gives S1012.db, and '1234' stays S11234.db. The id may
// not be empty or hold path or space characters. The branch may not be negative, non-numeric or 17
// digits long. A 65-character id also yields no name.
TEST(CloudBackupObject, NameFromShopIdAndBranch) {
  struct Case {
    const char* shopId;
    const char* fendian;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"S1", "2", "S1002.db"},
      {"S1", "", "S1000.db"},
      {"S1", "1234", "S11234.db"},
      {"S1", "12", "S1012.db"},
      {"shop_1-A", "0", "shop_1-A000.db"},
      {"", "2", std::nullopt},
      {"../S1", "2", std::nullopt},
      {"S1 2", "2", std::nullopt},
      {"S1", "2/..", std::nullopt},
      {"S1", "-1", std::nullopt},
      {"S1", "12345678901234567", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shopId) + "|" + c.fendian);
    EXPECT_EQ(CloudBackupObject(c.shopId, c.fendian), c.name);
  }
  EXPECT_FALSE(CloudBackupObject(std::string(65, 'a'), ""));
}

// GetAuth accepts only a 200 reply whose Credentials object holds all three keys as non-empty
// strings without CR LF. Any other reply gives nullopt, and a good one hands the texts back
// unchanged.
TEST(GetAuth, OnlyACompleteSetOfTexts) {
  FakeWebApi api;
  api.useAsApi();
  struct Case {
    const char* name;
    std::string reply;
    int status;
    bool ok;
  };
  const Case cases[] = {
      {"good", R"({"Credentials":{"AccessKeyId":"i","AccessKeySecret":"s","SecurityToken":"t"}})", 200, true},
      {"not JSON", "Credentials: i s t", 200, false},
      {"no Credentials", R"({"AccessKeyId":"i","AccessKeySecret":"s","SecurityToken":"t"})", 200, false},
      {"Credentials not an object", R"({"Credentials":"i s t"})", 200, false},
      {"a value missing", R"({"Credentials":{"AccessKeyId":"i","AccessKeySecret":"s"}})", 200, false},
      {"a value empty", R"({"Credentials":{"AccessKeyId":"i","AccessKeySecret":"","SecurityToken":"t"}})",
       200, false},
      {"a value not a text", R"({"Credentials":{"AccessKeyId":1,"AccessKeySecret":"s","SecurityToken":"t"}})",
       200, false},
      {"a value with CR LF",
       R"({"Credentials":{"AccessKeyId":"i","AccessKeySecret":"s","SecurityToken":"t\r\nHost: x"}})", 200,
       false},
      {"an error page", R"({"Credentials":{"AccessKeyId":"i","AccessKeySecret":"s","SecurityToken":"t"}})",
       500, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    api.setReply(kAuthPath, {c.reply, c.status});
    const auto got = GetAuth("S1");
    EXPECT_EQ(got.has_value(), c.ok);
    if (got) {
      EXPECT_EQ(got->accessKeyId, "i");
      EXPECT_EQ(got->accessKeySecret, "s");
      EXPECT_EQ(got->securityToken, "t");
    }
  }
  // The request body carries the shop id as JSON.
  EXPECT_EQ(api.requestsTo(kAuthPath).back().body, R"({"shop_id":"S1"})");
  EXPECT_FALSE(PreDownLoad(false, "S1"));
  // The count still equals one request per case, so PreDownLoad with false made no request.
  EXPECT_EQ(api.requestsTo(kAuthPath).size(), std::size(cases));  // offline asks nothing
}

// A writer thread keeps committing, in one transaction each, an order insert together with a +1 on
// goods 1's sold count while RunCloudUpload copies the file. The uploaded copy must pass
// integrity_check, and its added orders must equal its sold increase. That holds only if the copy
// was taken between transactions.
TEST_F(Cloud, UploadPutsAConsistentCopyWhileAnotherConnectionWrites) {
  const std::string orders0 = shop.conn().scalarText("SELECT count(*) FROM orderlist");
  const std::string sold0 = shop.conn().scalarText("SELECT ifnull(sold, 0) FROM goods WHERE goods_id = 1");
  std::atomic<bool> done{false};
  std::atomic<int> writes{0};
  std::thread writer([&] {
    // The writer uses a connection of its own, separate from the one the upload reads through.
    auto conn = shop.openConnection();
    while (!done) {
      db::Transaction t(*conn);
      // The running write count gives each order a distinct order_id.
      conn->exec("INSERT INTO orderlist (order_id, total_money) VALUES (?, 1)",
                 std::to_string(writes.load()));
      conn->exec("UPDATE goods SET sold = ifnull(sold, 0) + 1 WHERE goods_id = 1");
      t.commit();
      ++writes;
    }
  });
  const CloudUploadResult r = RunCloudUpload(upload());
  done = true;
  writer.join();
  ASSERT_EQ(r, CloudUploadResult::Uploaded);
  EXPECT_GT(writes.load(), 0);
  const auto object = store.object("S1002.db");
  ASSERT_TRUE(object);
  // The upload's temporary copy must be gone once it returns.
  EXPECT_TRUE(Leftovers(shop).empty());

  const std::string copy = shop.file("check.db").toStdString();
  std::ofstream(copy, std::ios::binary) << *object;
  db::Connection c(copy, db::DatabaseKey());
  // Example for the check below: with 5 orders and sold 3 at the start, a copy holding 9 orders
  // must show sold 7, both sides having grown by 4.
  EXPECT_EQ(c.scalarText("PRAGMA integrity_check"), "ok");
  // One picture of the shop: every order of the copy saw its goods update.
  EXPECT_EQ(c.scalarText("SELECT count(*) - ? = (SELECT ifnull(sold, 0) FROM goods WHERE goods_id = 1) - ? "
                         "FROM orderlist",
                         std::stod(orders0), std::stod(sold0)),
            "1");
  // The upload asked for credentials once, naming the shop.
  const auto reqs = api.requestsTo(kAuthPath);
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body, R"({"shop_id":"S1"})");
}

TEST_F(Cloud, UploadNamesTheObjectByBranch) {
  struct Case {
    const char* fendian;
    const char* object;
  };
  for (const Case& c : {Case{"2", "S1002.db"}, Case{"", "S1000.db"}, Case{"1234", "S11234.db"}}) {
    SCOPED_TRACE(c.fendian);
    // The branch is stored as text here, so the empty case reaches the padding as ''.
    shop.conn().exec("UPDATE shop_info SET fendian=?", std::string(c.fendian));
    EXPECT_EQ(RunCloudUpload(upload()), CloudUploadResult::Uploaded);
    EXPECT_TRUE(store.object(c.object));
  }
}

// Each case uses its own sample shop. An empty or unusable shop id and a bad branch all stop with
// NoShopId before asking for credentials. An empty JSON reply gives NoCredentials after one
// request. A file without orderlist gets credentials but fails the copy. No case reaches the
// object store, and none leaves a file behind.
TEST_F(Cloud, UploadStopsBeforeTheStoreWhenSomethingIsMissing) {
  struct Case {
    const char* name;
    const char* sql;
    FakeReply auth;
    CloudUploadResult result;
    std::size_t authRequests;
  };
  const Case cases[] = {
      {"no shop id", "UPDATE shop_info SET shopid=''", {"{}"}, CloudUploadResult::NoShopId, 0},
      {"a shop id unfit for a name",
       "UPDATE shop_info SET shopid='../x'",
       {"{}"},
       CloudUploadResult::NoShopId,
       0},
      {"a bad branch", "UPDATE shop_info SET fendian='a.b'", {"{}"}, CloudUploadResult::NoShopId, 0},
      {"no credentials", "SELECT 1", {"{}"}, CloudUploadResult::NoCredentials, 1},
      {"a copy that does not read",
       "DROP TABLE orderlist",
       {store.credentialReply()},
       CloudUploadResult::CopyFailed,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempShop s({.sample = true});
    s.conn().exec("UPDATE shop_info SET shopid='S1', fendian=2");
    s.conn().execScript(c.sql);
    api.setReply(kAuthPath, c.auth);
    // Requests are counted as a difference because the fixture's api keeps them across cases.
    const std::size_t before = api.requestsTo(kAuthPath).size();
    CloudUploadInput in = upload();
    in.appPath = s.dir().toStdString();
    in.dbPath = s.dbPath();
    EXPECT_EQ(RunCloudUpload(in), c.result);
    EXPECT_EQ(api.requestsTo(kAuthPath).size() - before, c.authRequests);
    EXPECT_TRUE(Leftovers(s).empty());
  }
  EXPECT_TRUE(store.requests().empty());
}

// A leftover upload temporary must be gone afterwards. Credentials the store rejects make the
// upload fail, with 403 on the store's first request.
TEST_F(Cloud, UploadRefusedByTheStoreLeavesNoFileAndAnOldCopyIsCleared) {
  shop.writeFile(kCloudUploadTempName, "left by a crash");
  api.setReply(kAuthPath,
               {R"({"Credentials":{"AccessKeyId":"x","AccessKeySecret":"y","SecurityToken":"z"}})"});
  EXPECT_EQ(RunCloudUpload(upload()), CloudUploadResult::UploadFailed);
  EXPECT_EQ(store.requests().at(0).status, 403);
  EXPECT_TRUE(Leftovers(shop).empty());
}

TEST_F(Cloud, OneUploadAtATime) {
  FakeReply slow{store.credentialReply()};
  slow.delay = std::chrono::milliseconds(500);
  api.setReply(kAuthPath, slow);
  // Written only by the thread and read only after join.
  CloudUploadResult first{};
  std::thread t([&] { first = RunCloudUpload(upload()); });
  // Waits until the first upload is inside its delayed credential request; without this the second
  // call could start first.
  ASSERT_TRUE(api.waitForRequests(1, std::chrono::seconds(5)));
  EXPECT_EQ(RunCloudUpload(upload()), CloudUploadResult::AlreadyRunning);
  t.join();
  EXPECT_EQ(first, CloudUploadResult::Uploaded);
  // The single credential request shows that the refused second upload never asked.
  EXPECT_EQ(api.requestsTo(kAuthPath).size(), 1u);
}

// A good download returns a separate file, byte-equal to the stored object and verifying with the
// key, while the live file's hash stays unchanged. Truncated, garbage, stalled and oversized
// serves must each fail with an empty path, an unchanged live file and no leftovers.
TEST_F(Cloud, DownloadHandsBackOnlyAVerifiedFile) {
  ASSERT_EQ(RunCloudUpload(upload()), CloudUploadResult::Uploaded);
  // Making the live file differ from the cloud copy means any replacement of it would change its
  // hash.
  shop.conn().exec("UPDATE shop_info SET shop_name='本地'");
  const QByteArray before = Hash(shop.dbPath());
  const CloudDownload good = download();
  ASSERT_TRUE(good.ok()) << good.error;
  EXPECT_EQ(ReadAll(good.file), *store.object("S1002.db"));
  // An empty result from VerifyDatabaseFile means the file is sound.
  EXPECT_EQ(db::VerifyDatabaseFile(good.file, db::DatabaseKey()), "");
  // Removing the downloaded file keeps the later leftover checks clean.
  std::filesystem::remove(good.file);
  EXPECT_EQ(Hash(shop.dbPath()), before);

  struct Case {
    const char* name;
    FakeObjectStore::Serve serve;
    std::uint64_t cap;
  };
  const Case cases[] = {
      {"truncated", FakeObjectStore::Serve::Truncated, 1ull << 32},
      {"garbage", FakeObjectStore::Serve::Garbage, 1ull << 32},
      {"stalled", FakeObjectStore::Serve::Stall, 1ull << 32},
      {"over the cap", FakeObjectStore::Serve::Whole, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.setServe(c.serve);
    const CloudDownload d = download(c.cap);
    EXPECT_FALSE(d.ok());
    EXPECT_TRUE(d.file.empty());
    EXPECT_EQ(Hash(shop.dbPath()), before);
    EXPECT_TRUE(Leftovers(shop).empty());
  }
  store.setServe(FakeObjectStore::Serve::Whole);
  // The first argument false fails even with the object served whole; the branch-9 call fails
  // because no such object exists.
  EXPECT_FALSE(DownloadCloudCopy(false, shop.dir().toStdString(), "S1", "2", db::DatabaseKey()).ok());
  EXPECT_FALSE(
      DownloadCloudCopy(true, shop.dir().toStdString(), "S1", "9", db::DatabaseKey()).ok());  // no object
  EXPECT_TRUE(Leftovers(shop).empty());
}
