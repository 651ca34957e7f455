#pragma once
// The bytes of the receipt file output.txt, shared by the till's receipts and
// the back office's test receipt: the cash-drawer line, the text in GBK with
// CRLF line ends, and the partial-cut line. The control lines are raw bytes,
// never passed through the code page.
#include <filesystem>
#include <string>
#include <string_view>

namespace shop {

// ESC "p" NUL "<" 0xFF: the ESC/POS drawer pulse (pin 2, 60 x 2 ms on, 255 x 2 ms off).
inline constexpr std::string_view kReceiptDrawerBytes{"\x1B\x70\x00\x3C\xFF", 5};
// ESC "i": the ESC/POS partial cut.
inline constexpr std::string_view kReceiptCutBytes{"\x1Bi", 2};
inline constexpr std::string_view kReceiptLineEnd{"\r\n", 2};

// UTF-8 text to the file's text bytes: LF and CRLF become CRLF, then GBK
// (a character GBK lacks becomes "?"; control characters stay as they are).
std::string ReceiptTextBytes(std::string_view utf8);

// A whole receipt: the drawer line, the text (CRLF after each of its lines,
// as given), one more empty line, then the cut line.
std::string ReceiptFileBytes(std::string_view utf8Text);

// The text a person reads in a receipt file: the drawer and cut lines and any
// other printer control byte left out, decoded to UTF-8 (a preview).
std::string ReceiptFileText(std::string_view fileBytes);

// Writes the bytes atomically (a temporary file renamed over the old one);
// false when the file could not be written, and the old one stays.
[[nodiscard]] bool WriteReceiptBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace shop
