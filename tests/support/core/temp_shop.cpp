#include "tests/support/core/temp_shop.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "common/core/db/derived_keys.h"

namespace shop::test {
namespace {

namespace fs = std::filesystem;

// SQLCipher 3's key derivation: PBKDF2-HMAC-SHA1 over the file's 16-byte salt.
constexpr int kKdfIterations = 64000;
constexpr int kKeyBytes = 32;
constexpr int kSaltBytes = 16;

struct Template {
  std::string path;
  std::string rawKey;  // empty when the derived key could not be checked: copies then open the slow way
};

std::string HexOf(const unsigned char* p, size_t n) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[p[i] >> 4];
    s += digits[p[i] & 15];
  }
  return s;
}

std::string DeriveRawKey(const std::string& passphrase, const std::string& file) {
  unsigned char salt[kSaltBytes];
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(salt), kSaltBytes)) return {};
  unsigned char key[kKeyBytes];
  if (PKCS5_PBKDF2_HMAC_SHA1(passphrase.data(), static_cast<int>(passphrase.size()), salt, kSaltBytes,
                             kKdfIterations, kKeyBytes, key) != 1)
    return {};
  return "x'" + HexOf(key, kKeyBytes) + "'";
}

bool RawKeyOpens(const std::string& file, const std::string& rawKey) {
  try {
    db::Connection c(file, rawKey);
    return true;
  } catch (const db::DbError&) {
    return false;
  }
}

// Templates are kept in the build folder per test program and its build, so
// the test processes ctest starts (one per case) share them.
std::string TemplateFolder() {
  const char* env = std::getenv("SHOP_BINARY_DIR");
  return std::string(env && *env ? env : SHOP_BINARY_DIR) + "/tests/shop-templates";
}

std::string ProgramStamp() {
  char exe[4096];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "unknown";
  exe[n] = '\0';
  struct stat st {};
  ::stat(exe, &st);
  return fs::path(exe).filename().string() + "-" + std::to_string(st.st_mtim.tv_sec) + "." +
         std::to_string(st.st_mtim.tv_nsec) + "-" + std::to_string(st.st_size);
}

// Holds an exclusive flock on a file of its own (never on a database file).
class FolderLock {
 public:
  explicit FolderLock(const std::string& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::string s;
  std::getline(in, s);
  return s;
}

// Makes the template of one kind of shop (once per program build; others wait
// on the lock and reuse it) and copies it to `target`.
std::optional<Template> CopyTemplate(const TempShop::Options& opts, const std::string& target) {
  static std::mutex mutex;  // one thread of this process at a time takes the folder lock
  std::lock_guard guard(mutex);
  const std::string key = db::DatabaseKey();
  const std::string keyTag =
      QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1)
          .toHex()
          .left(8)
          .toStdString();
  const std::string kind = opts.oldLayout ? "old" : opts.sample ? "sample" : "plain";
  const std::string folder = TemplateFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  const std::string stamp = ProgramStamp();
  const std::string program = stamp.substr(0, stamp.find('-'));
  FolderLock lock(folder + "/" + program + ".lock");
  if (!lock.held()) return std::nullopt;
  const std::string base = folder + "/" + stamp + "-" + kind + "-" + keyTag;
  Template t{base + ".db", {}};
  if (fs::exists(t.path, ec) && fs::exists(base + ".key", ec)) {
    t.rawKey = ReadText(base + ".key");
  } else {
    // Templates of earlier builds of this program are of no use any more.
    for (const auto& e : fs::directory_iterator(folder, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(program + "-", 0) == 0 && name.find(stamp) != 0) fs::remove(e.path(), ec);
    }
    db::InstallOptions io;
    io.sample = opts.sample;
    io.oldLayoutOnly = opts.oldLayout;
    io.overwrite = true;
    db::CreateInstalledDatabase(t.path, io);
    t.rawKey = DeriveRawKey(key, t.path);
    if (!t.rawKey.empty() && !RawKeyOpens(t.path, t.rawKey)) {
      std::fprintf(stderr, "test shops: the derived key does not open the template; opening the slow way\n");
      t.rawKey.clear();
    }
    std::ofstream(base + ".key.new") << t.rawKey << "\n";
    fs::rename(base + ".key.new", base + ".key", ec);
  }
  fs::copy_file(t.path, target, ec);
  if (ec) return std::nullopt;
  return t;
}

}  // namespace

TempShop::TempShop(Options opts) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  if (opts.noDatabase) return;
  if (auto t = CopyTemplate(opts, dbPath())) {
    if (!t->rawKey.empty() && !opts.deriveKeyOnOpen) {
      db::RegisterDerivedKey(dbPath(), db::DatabaseKey(), t->rawKey);
      registered_ = true;
    }
    return;
  }
  db::InstallOptions io;
  io.sample = opts.sample;
  io.oldLayoutOnly = opts.oldLayout;
  db::CreateInstalledDatabase(dbPath(), io);
}

TempShop::~TempShop() {
  conn_.reset();
  if (registered_) db::ForgetDerivedKey(dbPath());
}

db::Connection& TempShop::conn() {
  if (!conn_) conn_ = openConnection();
  return *conn_;
}

std::unique_ptr<db::Connection> TempShop::openConnection() const {
  return std::make_unique<db::Connection>(dbPath(), db::DatabaseKey());
}

void TempShop::writeFile(const QString& name, const QByteArray& bytes) const {
  QFile f(file(name));
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write test file");
  f.write(bytes);
}

QByteArray TempShop::readFile(const QString& name) const {
  QFile f(file(name));
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

}  // namespace shop::test
