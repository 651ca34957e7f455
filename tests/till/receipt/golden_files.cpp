/*
 * Loads receipt golden cases from the test data folder and compares produced bytes with their
 * expected files. When the bytes differ, the failure shows a hex dump of both sides from the first
 * differing byte. LoadGoldenFiles pairs each JSON case with the expected-output path of the same
 * stem. ExpectGoldenBytes either reads that path or, when SHOP_UPDATE_GOLDEN is set, rewrites it.
 * The J helpers read case values leniently and return defaults for absent or null keys.
 */
#include "tests/till/receipt/golden_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace shop::till::test {

std::vector<GoldenFile> LoadGoldenFiles(const QString& folder, const QString& outputExtension) {
  const QDir dir(QStringLiteral(SHOP_TEST_DATA_DIR "/receipt/") + folder);
  std::vector<GoldenFile> out;
  for (const QString& f : dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
    QFile file(dir.filePath(f));
    // A case file that cannot be opened is skipped without any failure.
    if (!file.open(QIODevice::ReadOnly)) continue;
    GoldenFile c;
    // chopped(5) drops the ".json" suffix, so sale.json gives the name sale and, with ".out", the
    // path sale.out.
    c.name = f.chopped(5).toStdString();
    c.expectedPath = dir.filePath(f.chopped(5) + outputExtension);
    // A malformed case makes parse throw, so it is not silently skipped the way an unopened file
    // is.
    c.json = nlohmann::ordered_json::parse(file.readAll().toStdString());
    out.push_back(std::move(c));
  }
  return out;
}

std::string HexDump(const QByteArray& bytes, qsizetype from, qsizetype maxRows) {
  std::string out;
  // The start is rounded down to a row boundary. For example, from 37 the dump begins at 32
  // (0x20), so the differing byte appears inside a full 16-byte row.
  from -= from % 16;
  for (qsizetype row = 0; row < maxRows && from < bytes.size(); ++row, from += 16) {
    char buf[16];
    // The offset is six hex digits plus two spaces, eight characters, which fits buf along with
    // its terminator.
    std::snprintf(buf, sizeof buf, "%06llx  ", static_cast<unsigned long long>(from));
    out += buf;
    std::string chars;
    for (qsizetype i = from; i < from + 16; ++i) {
      if (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        std::snprintf(buf, sizeof buf, "%02x ", b);
        out += buf;
        // Bytes outside printable ASCII show as dots, so multi-byte text appears only in the hex
        // columns.
        chars += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.';
      } else {
        // Padding keeps the character column aligned on a short last row.
        out += "   ";
      }
    }
    out += " " + chars + "\n";
  }
  return out;
}

void ExpectGoldenBytes(const GoldenFile& c, const QByteArray& actual) {
  // Only the presence of the variable counts; any value switches to rewriting and the comparison
  // is skipped.
  if (std::getenv("SHOP_UPDATE_GOLDEN")) {
    QFile f(c.expectedPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << c.expectedPath.toStdString();
    f.write(actual);
    return;
  }
  QFile f(c.expectedPath);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no expected file " << c.expectedPath.toStdString();
  const QByteArray expected = f.readAll();
  if (expected == actual) return;
  qsizetype first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  ADD_FAILURE() << c.name << ": first difference at byte " << first << " (expected " << expected.size()
                << " bytes, got " << actual.size() << ")\nexpected:\n"
                << HexDump(expected, first) << "actual:\n"
                << HexDump(actual, first);
}

QString JStr(const nlohmann::ordered_json& j, const char* key, const QString& def) {
  // Numbers come back as text through QString::number, so 6 gives "6" and 6.5 gives "6.5".
  if (!j.contains(key) || j[key].is_null()) return def;
  if (j[key].is_string()) return QString::fromStdString(j[key].get<std::string>());
  return QString::number(j[key].get<double>());
}
double JNum(const nlohmann::ordered_json& j, const char* key, double def) {
  if (!j.contains(key) || j[key].is_null()) return def;
  if (j[key].is_string()) return QString::fromStdString(j[key].get<std::string>()).toDouble();
  return j[key].get<double>();
}
bool JBool(const nlohmann::ordered_json& j, const char* key, bool def) {
  return j.contains(key) && !j[key].is_null() ? j[key].get<bool>() : def;
}
QString JLines(const nlohmann::ordered_json& j, const char* key) {
  QString out;
  // An absent key gives an empty string; each element that is present must be a string.
  if (!j.contains(key)) return out;
  for (const auto& l : j[key]) out += QString::fromStdString(l.get<std::string>()) + QStringLiteral("\r\n");
  return out;
}

}  // namespace shop::till::test
