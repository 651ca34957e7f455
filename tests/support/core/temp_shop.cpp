#include "tests/support/core/temp_shop.h"

#include <QFile>
#include <stdexcept>

namespace shop::test {

TempShop::TempShop(Options opts) {
  if (!dir_.isValid()) throw std::runtime_error("no temporary folder");
  if (!opts.noDatabase) {
    db::InstallOptions io;
    io.sample = opts.sample;
    io.oldLayoutOnly = opts.oldLayout;
    db::CreateInstalledDatabase(dbPath(), io);
  }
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
