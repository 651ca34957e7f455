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

bool WriteReceiptBytes(const std::filesystem::path& path, std::string_view bytes) {
  return SaveFileAtomically(path, bytes);
}

}  // namespace shop
