#pragma once
// A temporary program folder with a fresh installed dat.db, one per test case.
// The file is a copy of a template the test program makes once per build (an
// installed file costs a key derivation and the whole schema); copies open with
// the key derived once for the template, the programs' own opens included.
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <string>

#include "common/core/db/connection.h"
#include "common/core/db/schema.h"

namespace shop::test {

class TempShop {
 public:
  struct Options {
    bool sample = false;
    bool oldLayout = false;
    bool noDatabase = false;
    // Every connection derives the key from the passphrase, as the programs'
    // do (benches); otherwise copies open with the template's derived key.
    bool deriveKeyOnOpen = false;
  };
  TempShop() : TempShop(Options{}) {}
  explicit TempShop(Options opts);
  ~TempShop();
  TempShop(const TempShop&) = delete;
  TempShop& operator=(const TempShop&) = delete;

  QString dir() const { return dir_.path() + "/"; }  // with the trailing separator, like AppPath
  std::string dbPath() const { return (dir_.path() + "/dat.db").toStdString(); }
  QString file(const QString& name) const { return dir_.path() + "/" + name; }
  // A connection of the test's own (opened on first use).
  db::Connection& conn();
  // Closes that connection (conn() opens it again).
  void closeConnection() { conn_.reset(); }
  std::unique_ptr<db::Connection> openConnection() const;
  // Writes a file of the folder as UTF-8 bytes as given (tests choose the encoding).
  void writeFile(const QString& name, const QByteArray& bytes) const;
  QByteArray readFile(const QString& name) const;

 private:
  QTemporaryDir dir_;
  std::unique_ptr<db::Connection> conn_;
  bool registered_ = false;
};

}  // namespace shop::test
