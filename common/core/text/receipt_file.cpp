/*
 * Builds and reads back the receipt file. The text is encoded by EncodeTextBytes and placed
 * between the raw drawer and cut lines, each line followed by CRLF. The preview strips those
 * control lines and any other control byte.
 */
#include "common/core/text/receipt_file.h"

#include "common/core/text/textfile.h"

namespace shop {

std::string ReceiptTextBytes(std::string_view utf8) { return EncodeTextBytes(utf8); }

std::string ReceiptFileBytes(std::string_view utf8Text) {
  std::string out;
  out.reserve(utf8Text.size() + 16);
  out += kReceiptDrawerBytes;
  out += kReceiptLineEnd;
  out += ReceiptTextBytes(utf8Text);
  out += kReceiptLineEnd;
  out += kReceiptCutBytes;
  out += kReceiptLineEnd;
  return out;
}

std::string ReceiptFileText(std::string_view fileBytes) {
  std::string bytes(fileBytes);
  // The control lines go whole, line end and all, so no empty line stands for them.
  for (std::string_view control : {kReceiptDrawerBytes, kReceiptCutBytes}) {
    // Searching again from the same position works because the match there was just erased. A
    // control sequence with no line end after it is removed on its own.
    for (size_t at = bytes.find(control); at != std::string::npos; at = bytes.find(control, at)) {
      size_t len = control.size();
      if (bytes.compare(at + len, kReceiptLineEnd.size(), kReceiptLineEnd) == 0)
        len += kReceiptLineEnd.size();
      bytes.erase(at, len);
    }
  }
  std::string text = DecodeTextBytes(bytes);
  std::erase_if(text, [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 && c != '\r' && c != '\n' && c != '\t';
  });
  return text;
}

bool WriteReceiptBytes(const std::filesystem::path& path, std::string_view bytes) {
  return SaveFileAtomically(path, bytes);
}

}  // namespace shop
