#pragma once
// Text files of the program folder: GBK on disk with CRLF line ends, UTF-8 in
// the program. Files that start with a UTF-8 or UTF-16 byte-order mark are read
// in that encoding. Every write goes to a temporary file first and is renamed
// over the old one, so a failed write leaves the old file as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace shop {

// GB18030 (a superset of GBK) to UTF-8. A byte sequence that is not valid
// becomes U+FFFD; the lone byte 0x80 (the euro sign of the Windows code page)
// becomes "€".
std::string GbkToUtf8(std::string_view gbk);
// UTF-8 to GBK; a character GBK lacks, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToGbk(std::string_view utf8);

// File bytes to UTF-8: a UTF-8, UTF-16LE or UTF-16BE byte-order mark decides the
// encoding (the mark is dropped), else GB18030. Line ends are left as they are.
std::string DecodeTextBytes(std::string_view bytes);
// UTF-8 to the bytes of a text file: LF and CRLF become CRLF, then GBK.
std::string EncodeTextBytes(std::string_view utf8);

// The whole file, raw. False (and empty bytes) when it cannot be read.
[[nodiscard]] bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes);
// The file as UTF-8 text (see DecodeTextBytes). A missing or unreadable file
// gives an empty text and false.
[[nodiscard]] bool ReadTextFile(const std::filesystem::path& path, std::string* utf8);
// The text split into lines at CRLF, LF or CR; a final line end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Writes UTF-8 text as GBK with CRLF line ends, atomically.
[[nodiscard]] bool WriteTextFile(const std::filesystem::path& path, std::string_view utf8);
// Writes bytes unchanged (printer control codes, text already encoded), atomically.
[[nodiscard]] bool WriteRawFile(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` to a temporary file in the same folder, flushes it to disk
// and renames it over `path`. An existing file keeps its owner's permissions,
// never group's or others'; a new one is the owner's only. On any
// failure the temporary file is removed, the old file stays and false is returned.
[[nodiscard]] bool SaveFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace shop
