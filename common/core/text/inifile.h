#pragma once
// INI files (the till's terminal settings, cash.ini). Sections and keys are
// matched without regard to case, values are trimmed. Everything else in the
// file (other keys, comments, blank lines, their order) is kept as it was; a
// changed key is rewritten in place, a new key goes after the last key of its
// section, a new section at the end of the file. GBK on disk (byte-order marks
// honoured when reading), CRLF line ends, saved atomically.
//
// Nothing touches the disk except the constructor/Load and Save.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace shop {

class IniFile {
 public:
  IniFile() = default;
  // Loads the file; a missing file is an empty one (Save creates it).
  explicit IniFile(std::filesystem::path path);

  // Replaces the contents with the file's; false (and empty) when it cannot be read.
  [[nodiscard]] bool Load(const std::filesystem::path& path);
  // Writes to the path last loaded from. False when it failed (the old file stays).
  [[nodiscard]] bool Save() const;
  [[nodiscard]] bool SaveAs(const std::filesystem::path& path);
  const std::filesystem::path& path() const { return path_; }

  // The value of the key, or `def` when the key is absent (an empty value is "").
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def = {}) const;
  // A whole number in int range, else `def`.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // An integer other than 0 is true, 0 is false, anything else gives `def`.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // A decimal number ("." separator), else `def`.
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  // Line breaks in a value are written as spaces: they would split the line.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"
  void WriteFloat(std::string_view section, std::string_view key, double value);

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Removes every line of the key in the section.
  void EraseKey(std::string_view section, std::string_view key);
  // Removes the section's header and all its lines.
  void EraseSection(std::string_view section);
  // Section names in file order; keys of one section in file order.
  std::vector<std::string> Sections() const;
  std::vector<std::string> Keys(std::string_view section) const;

  // The file's text as Save writes it (UTF-8, CRLF).
  std::string Text() const;

 private:
  enum class Kind { Other, Section, Entry };
  struct Line {
    Kind kind = Kind::Other;
    std::string raw;      // the line as read, for lines we did not change
    std::string name;     // section name or key, as spelt in the file
    std::string folded;   // `name` case-folded, for matching
    std::string value;    // entry value, trimmed
    std::string section;  // folded name of the section an entry belongs to
  };

  void Parse(std::string_view text);
  // Index of the first entry line of the key in the section, or -1.
  long FindEntry(const std::string& section, const std::string& key) const;

  std::filesystem::path path_;
  std::vector<Line> lines_;
};

}  // namespace shop
