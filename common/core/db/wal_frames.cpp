/*
 * Reads a SQLite write-ahead log straight from its bytes to learn which page images SQLite would
 * replay. ReadLogFrames checks the 32-byte header: magic, version, page size and header checksum.
 * It then walks the fixed-size frames, carrying the running checksum from each frame into the
 * next, and keeps only the frames up to the last commit. AnyCommittedPage opens the log again and
 * hands each kept page, read at its recorded offset, to the caller's test. Both functions open the
 * file read-only through Fd, which closes it on every return.
 */
#include "common/core/db/wal_frames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace shop::db {
namespace {

constexpr uint32_t kMagic = 0x377f0682;  // the low bit says in which byte order the checksums run
constexpr uint32_t kVersion = 3007000;
constexpr int64_t kHeaderBytes = 32;
constexpr int64_t kFrameHeaderBytes = 24;

uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint32_t LittleEndian32(const unsigned char* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | uint32_t{p[0]};
}

// SQLite's log checksum: two running sums over pairs of 32-bit words.
struct Checksum {
  uint32_t s1 = 0, s2 = 0;
  bool operator==(const Checksum&) const = default;
};
// Each step adds one 8-byte pair of words into both sums, and s2 takes the new s1, so the result
// depends on order. A tail shorter than 8 bytes is skipped; the 24-byte header, 8-byte frame
// headers and power-of-two pages leave none.
Checksum Sum(bool bigEndian, const unsigned char* p, size_t n, Checksum in) {
  for (size_t i = 0; i + 8 <= n; i += 8) {
    const uint32_t a = bigEndian ? BigEndian32(p + i) : LittleEndian32(p + i);
    const uint32_t b = bigEndian ? BigEndian32(p + i + 4) : LittleEndian32(p + i + 4);
    in.s1 += a + in.s2;
    in.s2 += b + in.s1;
  }
  return in;
}

// Short reads are resumed and EINTR is retried. End of file (a read of 0) or any other error
// returns false, with the buffer partly filled.
bool ReadAt(int fd, unsigned char* buf, int64_t n, int64_t offset) {
  while (n > 0) {
    const ssize_t r = ::pread(fd, buf, static_cast<size_t>(n), offset);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    buf += r;
    n -= r;
    offset += r;
  }
  return true;
}

// Owns one read-only descriptor for a scope. A failed open leaves -1, which get() reports and the
// destructor skips.
class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

LogFrames ReadLogFrames(const std::string& logPath) {
  LogFrames out;
  const Fd fd(logPath);
  if (fd.get() < 0) return out;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || st.st_size == 0) return out;
  const int64_t size = st.st_size;
  // From here on the file exists and has content, so every early return reports Unusable instead
  // of NoLog.
  out.kind = LogFrames::Kind::Unusable;
  unsigned char header[kHeaderBytes];
  // SQLite takes a log only when it is longer than its header.
  if (size <= kHeaderBytes || !ReadAt(fd.get(), header, kHeaderBytes, 0)) return out;
  const uint32_t magic = BigEndian32(header);
  const uint32_t pageSize = BigEndian32(header + 8);
  // The low bit is masked off so either checksum byte order passes. The page size must be a power
  // of two from 512 to 65536: 4096 passes, while 3000 fails because 3000 & 2999 is not 0.
  if ((magic & ~uint32_t{1}) != kMagic || pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)))
    return out;
  if (BigEndian32(header + 4) != kVersion) {
    out.kind = LogFrames::Kind::OtherVersion;
    return out;
  }
  const bool bigEndian = (magic & 1) != 0;
  // The header checksum covers the header's first 24 bytes and seeds the running sum that the
  // frames continue.
  Checksum sum = Sum(bigEndian, header, 24, {});
  if (!(sum == Checksum{BigEndian32(header + 24), BigEndian32(header + 28)})) return out;
  out.kind = LogFrames::Kind::Frames;
  out.pageSize = pageSize;
  // One reusable buffer holds the 24-byte frame header followed by the page, for example 4120
  // bytes for 4096-byte pages.
  std::vector<unsigned char> frame(static_cast<size_t>(kFrameHeaderBytes + pageSize));
  std::vector<LogFrame> valid;
  size_t lastCommit = 0;
  for (int64_t off = kHeaderBytes; off + static_cast<int64_t>(frame.size()) <= size;
       off += static_cast<int64_t>(frame.size())) {
    if (!ReadAt(fd.get(), frame.data(), static_cast<int64_t>(frame.size()), off)) break;
    // A frame of an earlier pass through the file, or one never finished.
    if (std::memcmp(frame.data() + 8, header + 16, 8) != 0) break;
    const uint32_t page = BigEndian32(frame.data());
    if (page == 0) break;
    // The sum takes the frame header's first 8 bytes and then the whole page, continuing from the
    // previous frame. So a frame that fails the check ends the walk, and every later frame is
    // dropped with it.
    sum = Sum(bigEndian, frame.data(), 8, sum);
    sum = Sum(bigEndian, frame.data() + kFrameHeaderBytes, pageSize, sum);
    if (!(sum == Checksum{BigEndian32(frame.data() + 16), BigEndian32(frame.data() + 20)})) break;
    valid.push_back({page, off + kFrameHeaderBytes});
    // A nonzero word at bytes 4..7 marks a commit. lastCommit counts the frames through that
    // commit: with commits at frames 2 and 5 of 7, it ends at 5, and the first 5 frames are kept.
    if (BigEndian32(frame.data() + 4) != 0) lastCommit = valid.size();
  }
  valid.resize(lastCommit);
  out.committed = std::move(valid);
  return out;
}

bool AnyCommittedPage(const std::string& logPath, const LogFrames& log,
                      const std::function<bool(const LogFrame&, const unsigned char* page)>& found) {
  const Fd fd(logPath);
  if (fd.get() < 0) return false;
  std::vector<unsigned char> page(log.pageSize);
  for (const LogFrame& f : log.committed) {
    // A read that fails partway ends the search with false, the same result as no page matching.
    if (!ReadAt(fd.get(), page.data(), log.pageSize, f.dataOffset)) return false;
    if (found(f, page.data())) return true;
  }
  return false;
}

}  // namespace shop::db
