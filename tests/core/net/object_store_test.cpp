// The object store client against the fake store: a round trip, the header
// signature, refused credentials and names, and downloads that go wrong.
#include "common/core/net/object_store.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/core/fake_object_store.h"

using namespace shop;
using shop::test::FakeObjectStore;

namespace {

// Reads the whole file as bytes. A file that does not exist gives an empty string, which the tests
// compare against.
std::string ReadStoreFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// Each test gets a fresh fake store and temporary directory. config points the client at the fake
// with a one-second low-speed time, which the stall cases rely on to end.
struct Store : ::testing::Test {
  FakeObjectStore store;
  QTemporaryDir dir;
  std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
  ObjectStoreConfig config() const {
    ObjectStoreConfig c;
    c.endpoint = store.endpoint();
    c.bucket = store.bucket();
    c.connectTimeout = std::chrono::milliseconds(2000);
    c.lowSpeedTime = std::chrono::seconds(1);
    return c;
  }
  // These are the key id, secret and token the fake store accepts.
  ObjectStoreCredentials issued() const { return {store.accessKeyId(), store.secret(), store.token()}; }
};

}  // namespace

// Header names in mixed case are expected to be lowered and sorted before they enter the signed
// text.
TEST(ObjectStoreSignature, SortsAndLowersTheStoreHeaders) {
  // Worked out apart (openssl dgst -sha1 -hmac) over the canonical text.
  EXPECT_EQ(ObjectStoreSignature("OtxrzxIsfpFjA7SwPzILwy8Bw21TLhquhboDYROV", "PUT",
                                 "ODBGOERFMDMzQTczRUY3NUE3NzA5QzdFNUYzMDQxNEM=", "text/html",
                                 "Thu, 17 Nov 2005 18:49:58 GMT",
                                 {{"X-OSS-Meta-Author", "foo@example.com"}, {"x-oss-magic", "abracadabra"}},
                                 "/oss-example/nelson"),
            "fV5fq7DPwNbrrig7nvUSZIVyruI=");
}

TEST(ObjectStoreAddress, VirtualHostOverHttpsPathStyleOnlyOnLoopback) {
  const ObjectStoreCredentials c{"id", "secret", "token"};
  struct Case {
    const char* endpoint;
    bool valid;
    const char* url;
  };
  const Case cases[] = {
      {"oss-cn-hangzhou.aliyuncs.com", true, "https://zt-db-backup.oss-cn-hangzhou.aliyuncs.com/S1000.db"},
      {"https://oss-cn-hangzhou.aliyuncs.com/", true,
       "https://zt-db-backup.oss-cn-hangzhou.aliyuncs.com/S1000.db"},
      {"http://127.0.0.1:9000", true, "http://127.0.0.1:9000/zt-db-backup/S1000.db"},
      {"http://oss-cn-hangzhou.aliyuncs.com", false, ""},
      {"http://127.0.0.2:9000", false, ""},
      {"", false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.endpoint);
    ObjectStoreClient client({k.endpoint, "zt-db-backup"}, c);
    EXPECT_EQ(client.valid(), k.valid);
    if (k.valid) {
      EXPECT_EQ(client.objectUrl("S1000.db"), k.url);
    }
  }
  // A bucket with capitals and an underscore is refused, as is any empty credential or a token
  // that carries a line break.
  EXPECT_FALSE(ObjectStoreClient({"oss.example", "Bad_Bucket"}, c).valid());
  for (const ObjectStoreCredentials& bad :
       {ObjectStoreCredentials{"", "s", "t"}, ObjectStoreCredentials{"i", "", "t"},
        ObjectStoreCredentials{"i", "s", ""}, ObjectStoreCredentials{"i", "s", "t\r\nX-Evil: 1"}})
    EXPECT_FALSE(ObjectStoreClient({"oss.example", "zt-db-backup"}, bad).valid());
}

TEST_F(Store, PutHeadGetRoundTrip) {
  std::string bytes(300000, '\0');
  // 7 and 256 share no factor, so the low byte of i * 7 runs through all 256 values, zero
  // included. The round trip therefore checks that arbitrary binary data comes through intact.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  WriteAll(path("up.db"), bytes);
  ObjectStoreClient client(config(), issued());
  ASSERT_TRUE(client.valid());
  ASSERT_TRUE(client.Put("S1000.db", path("up.db")));
  EXPECT_EQ(store.object("S1000.db"), bytes);
  // Head gives the object's size. For a missing object it gives nothing, and lastStatus keeps the
  // store's 404.
  EXPECT_EQ(client.Head("S1000.db"), bytes.size());
  ASSERT_TRUE(client.Get("S1000.db", path("down.db"), bytes.size()));
  EXPECT_EQ(ReadStoreFile(path("down.db")), bytes);
  EXPECT_FALSE(client.Head("other.db"));
  EXPECT_EQ(client.lastStatus(), 404);
}

TEST_F(Store, RefusedCredentialsAndNames) {
  WriteAll(path("up.db"), "data");
  struct Case {
    const char* name;
    ObjectStoreCredentials credentials;
    const char* object;
    bool sent;  // the request reached the store
  };
  // Rows marked sent reach the store and get a 403 for each of Put, Head and Get. The other rows
  // are refused by the client before any request is made.
  const Case cases[] = {
      {"wrong secret", {store.accessKeyId(), "not-the-secret", store.token()}, "S1000.db", true},
      {"wrong key id", {"STS.other", store.secret(), store.token()}, "S1000.db", true},
      {"wrong token", {store.accessKeyId(), store.secret(), "other-token"}, "S1000.db", true},
      {"missing token", {store.accessKeyId(), store.secret(), ""}, "S1000.db", false},
      {"name with a slash", issued(), "a/S1000.db", false},
      {"name with dots", issued(), "..", false},
      {"name going up", issued(), "..S1000.db", false},
      {"empty name", issued(), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = store.requests().size();
    ObjectStoreClient client(config(), c.credentials);
    EXPECT_FALSE(client.Put(c.object, path("up.db")));
    EXPECT_FALSE(client.Head(c.object));
    EXPECT_FALSE(client.Get(c.object, path("down.db"), 100));
    // A refused download must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(path("down.db")));
    const auto log = store.requests();
    EXPECT_EQ(log.size() - before, c.sent ? 3u : 0u);
    if (c.sent) {
      EXPECT_EQ(log.back().status, 403);
    }
  }
  // No refused Put may have stored an object.
  EXPECT_EQ(store.objectCount(), 0u);
}

TEST_F(Store, DownloadsThatGoWrongLeaveNoFile) {
  store.putObject("S1000.db", std::string(100000, 'd'));
  struct Case {
    const char* name;
    FakeObjectStore::Serve serve;
    std::uint64_t cap;
    bool ok;
  };
  // A cap of 99999 is one byte under the 100000-byte object, so that Get must fail. A body cut
  // short or stalled must also fail and leave no file.
  const Case cases[] = {
      {"whole", FakeObjectStore::Serve::Whole, 100000, true},
      {"over the cap", FakeObjectStore::Serve::Whole, 99999, false},
      {"cut short", FakeObjectStore::Serve::Truncated, 100000, false},
      {"stalled", FakeObjectStore::Serve::Stall, 100000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.setServe(c.serve);
    ObjectStoreClient client(config(), issued());
    EXPECT_EQ(client.Get("S1000.db", path("down.db"), c.cap), c.ok);
    EXPECT_EQ(std::filesystem::exists(path("down.db")), c.ok);
    // Removing the file stops one row's leftover from passing the next row's existence check.
    std::filesystem::remove(path("down.db"));
  }
}

TEST_F(Store, AbortEndsATransferUnderWay) {
  store.putObject("S1000.db", std::string(1000, 'd'));
  store.setServe(FakeObjectStore::Serve::Stall);
  ObjectStoreConfig c = config();
  // With a 60-second low-speed time, only abort can end the stalled Get within the test.
  c.lowSpeedTime = std::chrono::seconds(60);
  ObjectStoreClient client(c, issued());
  std::thread quit([&] {
    while (store.requests().empty()) std::this_thread::yield();
    client.abort();
  });
  EXPECT_FALSE(client.Get("S1000.db", path("down.db"), 1000));
  quit.join();
  EXPECT_FALSE(std::filesystem::exists(path("down.db")));
  // abort also fails every later call, so Head returns nothing here even though the object exists.
  EXPECT_FALSE(client.Head("S1000.db"));  // and every later one
}
