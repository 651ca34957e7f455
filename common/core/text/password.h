#pragma once
// Login passwords (seller.pass, setting.viewpsw).
//
// Stored form: "pbkdf2$<iterations>$<salt>$<hash>", PBKDF2-HMAC-SHA256 with a
// random 16-byte salt and a 32-byte hash, salt and hash in lower-case hex;
// iterations in decimal. A stored value without the "pbkdf2$" prefix is the
// old scrambled form (ShowStr of the clear text); it is still accepted, and the
// caller rewrites it as a hash after the first successful login.
#include <string>
#include <string_view>

namespace shop {

inline constexpr int kPasswordIterations = 20000;

// True when the stored value is in the hashed form.
bool IsPasswordHash(std::string_view stored);

// A fresh salted hash of the clear text. Throws std::runtime_error when the
// system's random source fails (no hash without a real salt).
std::string HashPassword(std::string_view clear);

// Does the typed text match the stored value? With the hash prefix the hash is
// verified (constant-time compare; a malformed value matches nothing).
// Otherwise the legacy form: ShowStr(typed) == stored exactly; *legacy is set
// to true on such a match (false in every other case).
bool CheckPassword(std::string_view typed, std::string_view stored, bool* legacy = nullptr);

// A password of `digits` decimal digits from the secure random source (the
// forgotten-password reset). Throws std::runtime_error when it fails.
std::string NewRandomPassword(int digits);

}  // namespace shop
