/*
 * Hashes and checks login passwords with PBKDF2-HMAC-SHA256 through OpenSSL. HashPassword draws a
 * random salt, derives a 32-byte hash and writes "pbkdf2$", the iteration count, then the hex salt
 * and hash, joined by "$". CheckPassword splits such a value at its two dollar signs, bounds the
 * count, decodes both hex parts, derives again from the typed text and compares in constant time.
 * A value without the prefix is compared with ShowStr of the typed text instead, and *legacy is
 * set on a match. NewRandomPassword draws its digits from the same random source.
 */
#include "common/core/text/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

#include "common/core/text/numbers.h"
#include "common/core/text/scrambler.h"

namespace shop {
namespace {

constexpr std::string_view kPrefix = "pbkdf2$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Bounds for values read back, so a damaged row cannot make a login spin.
constexpr int64_t kMaxIterations = 10'000'000;

std::vector<unsigned char> RandomBytes(size_t n) {
  std::vector<unsigned char> b(n);
  // RAND_bytes returns 1 only on success; any other result throws rather than handing back the
  // zero-filled vector.
  if (RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw std::runtime_error("random source failed");
  return b;
}

std::string Hex(const std::vector<unsigned char>& b) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  s.reserve(b.size() * 2);
  for (unsigned char c : b) {
    s += kDigits[c >> 4];
    s += kDigits[c & 15];
  }
  return s;
}

// Accepts either letter case, although Hex writes lower case. An odd length or a non-hex character
// gives false.
bool Unhex(std::string_view s, std::vector<unsigned char>* out) {
  if (s.size() % 2) return false;
  auto nib = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  out->clear();
  for (size_t i = 0; i < s.size(); i += 2) {
    const int hi = nib(s[i]), lo = nib(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

bool Derive(std::string_view clear, const std::vector<unsigned char>& salt, int iterations,
            std::vector<unsigned char>* hash) {
  // The output length is hash->size(), so the caller sizes the vector first: kHashBytes when
  // hashing, the stored hash's length when checking.
  return PKCS5_PBKDF2_HMAC(clear.data(), static_cast<int>(clear.size()), salt.data(),
                           static_cast<int>(salt.size()), iterations, EVP_sha256(),
                           static_cast<int>(hash->size()), hash->data()) == 1;
}

}  // namespace

bool IsPasswordHash(std::string_view stored) { return stored.substr(0, kPrefix.size()) == kPrefix; }

std::string HashPassword(std::string_view clear) {
  const std::vector<unsigned char> salt = RandomBytes(kSaltBytes);
  std::vector<unsigned char> hash(kHashBytes);
  if (!Derive(clear, salt, kPasswordIterations, &hash)) throw std::runtime_error("password hashing failed");
  return std::string(kPrefix) + std::to_string(kPasswordIterations) + "$" + Hex(salt) + "$" + Hex(hash);
}

bool CheckPassword(std::string_view typed, std::string_view stored, bool* legacy) {
  if (legacy) *legacy = false;
  if (!IsPasswordHash(stored)) {
    if (ShowStr(typed) != stored) return false;
    if (legacy) *legacy = true;
    return true;
  }
  std::string_view rest = stored.substr(kPrefix.size());
  const size_t a = rest.find('$');
  if (a == std::string_view::npos) return false;
  // For "pbkdf2$20000$<salt>$<hash>" the rest is "20000$<salt>$<hash>": a ends the count, b ends
  // the salt, and the hash is everything after b.
  const size_t b = rest.find('$', a + 1);
  if (b == std::string_view::npos) return false;
  const auto iterations = ParseWholeNumber(rest.substr(0, a));
  if (!iterations || *iterations < 1 || *iterations > kMaxIterations) return false;
  std::vector<unsigned char> salt, want;
  if (!Unhex(rest.substr(a + 1, b - a - 1), &salt) || salt.empty()) return false;
  // Exactly our length: a shortened hash would still match its own prefix.
  if (!Unhex(rest.substr(b + 1), &want) || want.size() != kHashBytes) return false;
  std::vector<unsigned char> got(want.size());
  // The cast fits an int because the count was bounded to 1..kMaxIterations above.
  if (!Derive(typed, salt, static_cast<int>(*iterations), &got)) return false;
  return CRYPTO_memcmp(got.data(), want.data(), want.size()) == 0;
}

std::string NewRandomPassword(int digits) {
  std::string out;
  // Each round draws `digits` bytes and keeps those below 250; rounds repeat until enough digits
  // are collected. A digits of 0 or less returns an empty text.
  while (static_cast<int>(out.size()) < digits) {
    for (unsigned char c : RandomBytes(static_cast<size_t>(digits))) {
      // 250 is the largest multiple of 10 below 256: no digit is favoured.
      if (c < 250 && static_cast<int>(out.size()) < digits) out += static_cast<char>('0' + c % 10);
    }
  }
  return out;
}

}  // namespace shop
