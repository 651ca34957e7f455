/*
 * Scrambles text with a byte from the build setting, which is read again on each ShowStr call.
 */
#include "common/core/text/scrambler.h"

#include <QString>

#include "common/core/settings.h"
#include "common/core/text/numbers.h"

namespace shop {

uint8_t ScrambleByte() {
  auto v = ParseWholeNumber(Setting(BuildSetting::ScrambleByte));
  if (!v || *v < 0 || *v > 255) return 23;
  return static_cast<uint8_t>(*v);
}

std::string ShowStr(std::string_view utf8) { return ShowStrWith(utf8, ScrambleByte()); }

std::string ShowStrWith(std::string_view utf8, uint8_t key) {
  const QString in = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString out;
  out.reserve(in.size());
  // Masking to the low byte and XORing with a key below 256 keeps every output character within
  // U+0000..U+00FF.
  for (QChar c : in) out += QChar(static_cast<char16_t>((c.unicode() & 0xFF) ^ key));
  const QByteArray bytes = out.toUtf8();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace shop
