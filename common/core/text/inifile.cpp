/*
 * Keeps an INI file as its list of lines, so saving rewrites only what changed. Parse marks each
 * line as a section header, a key=value entry or other, and stores case-folded names plus each
 * entry's section for matching. Reads find the first matching entry through FindEntry. Writes
 * change an entry in place or insert new lines, and the Erase methods drop lines. Text joins the
 * raw lines with CRLF, and Save converts that to GBK and writes it to path_, which Load and SaveAs
 * set.
 */
#include "common/core/text/inifile.h"

#include <QString>
#include <limits>

#include "common/core/text/ascii_trim.h"
#include "common/core/text/numbers.h"
#include "common/core/text/textfile.h"

namespace shop {
namespace {

// Case-folds a trimmed name for matching. Pure ASCII is lowered byte by byte (" Cash " gives
// "cash"); only text with a byte of 0x80 or more goes through QString's Unicode folding.
std::string Fold(std::string_view s) {
  s = TrimSpaces(s);
  bool ascii = true;
  for (char c : s) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(s);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  const QByteArray f = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())).toCaseFolded().toUtf8();
  return std::string(f.constData(), static_cast<size_t>(f.size()));
}

// Each CR or LF becomes a space, so "a\r\nb" is written as "a  b" with two spaces and stays on one
// line.
std::string OneLine(std::string_view value) {
  std::string v(TrimSpaces(value));
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

// A missing file is an empty one, as the header says.
IniFile::IniFile(std::filesystem::path path) { (void)Load(path); }

// path_ is set even when the read fails, so a later Save writes to this path.
bool IniFile::Load(const std::filesystem::path& path) {
  path_ = path;
  lines_.clear();
  std::string text;
  const bool ok = ReadTextFile(path, &text);
  Parse(text);
  return ok;
}

// Each line is kept once, in file order, whatever its kind.
void IniFile::Parse(std::string_view text) {
  // Folded name of the latest header; entries before any header get "" as their section.
  std::string section;
  for (std::string& raw : SplitLines(text)) {
    Line line;
    const std::string_view t = TrimSpaces(raw);
    if (!t.empty() && t.front() == '[') {
      const size_t close = t.find(']');
      line.kind = Kind::Section;
      // With no ']' the rest of the line is the name, since npos as length takes everything:
      // "[Main] x" and "[Main" both give "Main".
      line.name = std::string(TrimSpaces(t.substr(1, close == std::string_view::npos ? close : close - 1)));
      line.folded = Fold(line.name);
      section = line.folded;
    } else if (!t.empty() && t.front() != ';') {
      const size_t eq = t.find('=');
      if (eq != std::string_view::npos && !TrimSpaces(t.substr(0, eq)).empty()) {
        line.kind = Kind::Entry;
        line.name = std::string(TrimSpaces(t.substr(0, eq)));
        line.folded = Fold(line.name);
        line.value = std::string(TrimSpaces(t.substr(eq + 1)));  // commas and further "=" stay in it
        line.section = section;
      }
    }
    // Every line keeps its raw text, so Text gives back unchanged lines byte for byte.
    line.raw = std::move(raw);
    lines_.push_back(std::move(line));
  }
}

bool IniFile::Save() const { return SaveFileAtomically(path_, Utf8ToGbk(Text())); }

bool IniFile::SaveAs(const std::filesystem::path& path) {
  path_ = path;
  return Save();
}

// A CRLF follows every line, the last included, so a file ending without one gains it on save.
std::string IniFile::Text() const {
  std::string out;
  for (const Line& l : lines_) {
    out += l.raw;
    out += "\r\n";
  }
  return out;
}

// Both arguments must already be folded. The first match wins, so a key written twice reads as its
// first occurrence.
long IniFile::FindEntry(const std::string& section, const std::string& key) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Kind::Entry && l.section == section && l.folded == key) return static_cast<long>(i);
  }
  return -1;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  const long i = FindEntry(Fold(section), Fold(key));
  return i < 0 ? std::string(def) : lines_[static_cast<size_t>(i)].value;
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
  const long i = FindEntry(Fold(section), Fold(key));
  if (i < 0) return def;
  const auto v = ParseWholeNumber(lines_[static_cast<size_t>(i)].value);
  // Out-of-range values fall back: "3000000000" exceeds int and gives def.
  if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(*v);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  const long i = FindEntry(Fold(section), Fold(key));
  if (i < 0) return def;
  const auto v = ParseWholeNumber(lines_[static_cast<size_t>(i)].value);
  // "2" reads true, "0" false, and "yes" gives def.
  return v ? *v != 0 : def;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
  const long i = FindEntry(Fold(section), Fold(key));
  if (i < 0) return def;
  return ParseDecimal(lines_[static_cast<size_t>(i)].value).value_or(def);
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  const std::string sec = Fold(section), k = Fold(key);
  // A key that trims to nothing would make a line Parse does not read as an entry, so nothing is
  // written.
  if (k.empty()) return;
  Line entry;
  entry.kind = Kind::Entry;
  entry.value = OneLine(value);
  entry.section = sec;
  // Only the first entry of the key is changed; later duplicates keep their old text but are never
  // read.
  if (const long i = FindEntry(sec, k); i >= 0) {
    Line& l = lines_[static_cast<size_t>(i)];
    l.value = entry.value;
    l.raw = l.name + "=" + l.value;  // the key keeps its spelling in the file
    return;
  }
  // A new key keeps the caller's spelling, trimmed, and its folded form is used for matching.
  entry.name = std::string(TrimSpaces(key));
  entry.folded = k;
  entry.raw = entry.name + "=" + entry.value;
  // After the last entry of the first section of that name, else right after its header.
  long insertAt = -1;
  bool inSection = false;
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& l = lines_[i];
    if (l.kind == Kind::Section) {
      // The next header ends the scan. insertAt moves only past entries, so blank or comment lines
      // after a section's last entry stay below the new one: for "[A]", "a=1", "", "[B]", writing
      // A.b inserts at index 2.
      if (inSection) break;
      if (l.folded == sec) {
        inSection = true;
        insertAt = static_cast<long>(i) + 1;
      }
    } else if (inSection && l.kind == Kind::Entry) {
      insertAt = static_cast<long>(i) + 1;
    }
  }
  // No header of that name exists, so the section is appended in the caller's spelling: writing
  // ("Pay", "k", "1") adds "[Pay]" then "k=1".
  if (insertAt < 0) {
    Line header;
    header.kind = Kind::Section;
    header.name = std::string(TrimSpaces(section));
    header.folded = sec;
    header.raw = "[" + header.name + "]";
    lines_.push_back(std::move(header));
    lines_.push_back(std::move(entry));
    return;
  }
  // insertAt is at most lines_.size(), so the insert is in range.
  lines_.insert(lines_.begin() + insertAt, std::move(entry));
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
  WriteString(section, key, NumberText(value));
}

bool IniFile::SectionExists(std::string_view section) const {
  const std::string sec = Fold(section);
  for (const Line& l : lines_)
    if (l.kind == Kind::Section && l.folded == sec) return true;
  return false;
}

bool IniFile::ValueExists(std::string_view section, std::string_view key) const {
  return FindEntry(Fold(section), Fold(key)) >= 0;
}

void IniFile::EraseKey(std::string_view section, std::string_view key) {
  const std::string sec = Fold(section), k = Fold(key);
  // Unlike WriteString, every duplicate in the section goes, so ValueExists is false afterwards.
  std::erase_if(lines_,
                [&](const Line& l) { return l.kind == Kind::Entry && l.section == sec && l.folded == k; });
}

void IniFile::EraseSection(std::string_view section) {
  const std::string sec = Fold(section);
  std::vector<Line> kept;
  bool dropping = false;
  for (Line& l : lines_) {
    // Each header turns dropping on or off, so every header of the name and its lines go up to the
    // next other header; lines before the first header always stay.
    if (l.kind == Kind::Section) dropping = l.folded == sec;
    if (!dropping) kept.push_back(std::move(l));
  }
  lines_ = std::move(kept);
}

std::vector<std::string> IniFile::Sections() const {
  std::vector<std::string> out;
  std::vector<std::string> seen;
  for (const Line& l : lines_) {
    if (l.kind != Kind::Section) continue;
    bool dup = false;
    // A repeated header is listed once, in the spelling of its first occurrence.
    for (const std::string& s : seen) dup = dup || s == l.folded;
    if (dup) continue;
    seen.push_back(l.folded);
    out.push_back(l.name);
  }
  return out;
}

std::vector<std::string> IniFile::Keys(std::string_view section) const {
  const std::string sec = Fold(section);
  std::vector<std::string> out;
  std::vector<std::string> seen;
  for (const Line& l : lines_) {
    // Entries under every header of the section are gathered, repeats included; each key is listed
    // once, in its first spelling.
    if (l.kind != Kind::Entry || l.section != sec) continue;
    bool dup = false;
    for (const std::string& s : seen) dup = dup || s == l.folded;
    if (dup) continue;
    seen.push_back(l.folded);
    out.push_back(l.name);
  }
  return out;
}

}  // namespace shop
