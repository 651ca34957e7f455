#include "common/core/text/textfile.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>

#include "common/core/file_sync.h"
#include "common/core/logging.h"

namespace shop {
namespace {

// One conversion with iconv; `onError` is told the rest of the input at a
// sequence that cannot be converted, appends its replacement and says how many
// input bytes to skip.
template <typename OnError>
std::string Convert(const char* to, const char* from, std::string_view in, OnError onError) {
  iconv_t cd = iconv_open(to, from);
  // Without the converter (a stripped C library) ASCII at least survives.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.reserve(in.size() * 3 / 2 + 8);
  char buf[4096];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, static_cast<size_t>(dst - buf));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut off at the end): replace and move on.
    size_t skip = onError(std::string_view(src, srcLeft), &out);
    if (skip == 0 || skip > srcLeft) skip = srcLeft > 0 ? 1 : 0;
    src += skip;
    srcLeft -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

// The length of the UTF-8 sequence at the start of `rest` (1 for a stray byte).
size_t Utf8SequenceLength(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
  if (lead >= 0xF5) n = 1;
  // A cut sequence only swallows its continuation bytes.
  size_t i = 1;
  while (i < n && i < rest.size() && (static_cast<unsigned char>(rest[i]) & 0xC0) == 0x80) ++i;
  return i;
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  const QByteArray u8 = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size())).toUtf8();
  return std::string(u8.constData(), static_cast<size_t>(u8.size()));
}

std::string ValidUtf8(std::string_view bytes) {
  const QByteArray u8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUtf8();
  return std::string(u8.constData(), static_cast<size_t>(u8.size()));
}

}  // namespace

std::string GbkToUtf8(std::string_view gbk) {
  return Convert("UTF-8", "GB18030", gbk, [](std::string_view rest, std::string* out) -> size_t {
    *out += static_cast<unsigned char>(rest[0]) == 0x80 ? "\xE2\x82\xAC" : "\xEF\xBF\xBD";
    return 1;
  });
}

std::string Utf8ToGbk(std::string_view utf8) {
  return Convert("GBK", "UTF-8", utf8, [](std::string_view rest, std::string* out) -> size_t {
    *out += '?';
    return Utf8SequenceLength(rest);
  });
}

std::string DecodeTextBytes(std::string_view bytes) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return ValidUtf8(bytes.substr(3));
  if (bytes.substr(0, 2) == "\xFF\xFE") return Utf16ToUtf8(bytes.substr(2), false);
  if (bytes.substr(0, 2) == "\xFE\xFF") return Utf16ToUtf8(bytes.substr(2), true);
  return GbkToUtf8(bytes);
}

std::string EncodeTextBytes(std::string_view utf8) {
  std::string crlf;
  crlf.reserve(utf8.size() + utf8.size() / 16);
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) crlf += '\r';
    crlf += utf8[i];
  }
  return Utf8ToGbk(crlf);
}

bool ReadFileBytes(const std::filesystem::path& path, std::string* bytes) {
  bytes->clear();
  // A folder opens like a file here and throws at the first read.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  try {
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    bytes->clear();
    return false;
  }
  return true;
}

bool ReadTextFile(const std::filesystem::path& path, std::string* utf8) {
  std::string bytes;
  if (!ReadFileBytes(path, &bytes)) {
    utf8->clear();
    return false;
  }
  *utf8 = DecodeTextBytes(bytes);
  return true;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

bool WriteTextFile(const std::filesystem::path& path, std::string_view utf8) {
  return SaveFileAtomically(path, EncodeTextBytes(utf8));
}

bool WriteRawFile(const std::filesystem::path& path, std::string_view bytes) {
  return SaveFileAtomically(path, bytes);
}

bool SaveFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty() || !path.has_filename()) return false;
  const std::filesystem::path dir = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  std::random_device rd;
  std::filesystem::path tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(rd()));
    tmp = dir / ("." + path.filename().string() + suffix);
    // A new file is its owner's only; an existing file keeps its owner's part below.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = true;
  struct stat old {};
  // Never wider than the owner's: a file an older install left readable by
  // all is closed by its first rewrite.
  if (::stat(path.c_str(), &old) == 0) ok = ::fchmod(fd, old.st_mode & 0700) == 0;
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (ok && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::close(fd) != 0) ok = false;
  // The data on disk before the rename, or a power cut could keep the new
  // name over an empty file.
  if (ok) ok = SyncFile(tmp.string());
  if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here no longer loses data.
  if (!SyncFolder(dir.string()))
    qCWarning(lcSettings).noquote() << "cannot force the folder of" << QString::fromStdString(path.string())
                                    << "to disk";
  return true;
}

}  // namespace shop
