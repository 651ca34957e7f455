#pragma once
// Golden files of tests/data/receipt: a case is a JSON file beside the file
// of its expected output (same stem). SHOP_UPDATE_GOLDEN=1 rewrites the
// expected files from what the code gives (then review the diff).
#include <QByteArray>
#include <QString>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

// Failures show QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace shop::till::test {

struct GoldenFile {
  std::string name;      // file stem
  QString expectedPath;  // stem + the output extension
  nlohmann::ordered_json json;
};
inline void PrintTo(const GoldenFile& c, std::ostream* os) { *os << c.name; }

// Every *.json of tests/data/receipt/<folder>, sorted by name.
std::vector<GoldenFile> LoadGoldenFiles(const QString& folder, const QString& outputExtension);

// Compares the bytes with the expected file (or rewrites it when updating);
// on a difference the failure shows both sides in hex from the first
// differing line on.
void ExpectGoldenBytes(const GoldenFile& c, const QByteArray& actual);

// The bytes as hex, 16 to a row, with the printable characters beside them.
std::string HexDump(const QByteArray& bytes, qsizetype from = 0, qsizetype maxRows = 24);

// JSON helpers of the cases.
QString JStr(const nlohmann::ordered_json& j, const char* key, const QString& def = {});
double JNum(const nlohmann::ordered_json& j, const char* key, double def = 0);
bool JBool(const nlohmann::ordered_json& j, const char* key, bool def = false);
// A list of strings joined with CR LF after each.
QString JLines(const nlohmann::ordered_json& j, const char* key);

}  // namespace shop::till::test
