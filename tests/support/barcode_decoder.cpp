#include "tests/support/barcode_decoder.h"

#include <zbar.h>

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <algorithm>

namespace shop::test {

QStringList DecodeCode128(const QImage& image) {
  using namespace zbar;  // its C interface, declared in that namespace for C++
  QStringList out;
  if (image.isNull()) return out;
  // The label on a dark ground, a tenth of its width all round.
  const int pad = std::max(8, image.width() / 10);
  QImage ground(image.width() + 2 * pad, image.height() + 2 * pad, QImage::Format_Grayscale8);
  ground.fill(Qt::black);
  {
    QPainter p(&ground);
    p.drawImage(pad, pad, image);
  }
  const QImage& gray = ground;
  // zbar reads packed rows; a QImage's rows are padded to 32 bits.
  QByteArray pixels;
  pixels.reserve(gray.width() * gray.height());
  for (int y = 0; y < gray.height(); ++y)
    pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());

  zbar_image_scanner_t* scanner = zbar_image_scanner_create();
  zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
  zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_ENABLE, 1);
  zbar_image_t* zimage = zbar_image_create();
  zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
  zbar_image_set_size(zimage, static_cast<unsigned>(gray.width()), static_cast<unsigned>(gray.height()));
  zbar_image_set_data(zimage, pixels.constData(), static_cast<unsigned long>(pixels.size()), nullptr);
  if (zbar_scan_image(scanner, zimage) > 0) {
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s))
      if (zbar_symbol_get_type(s) == ZBAR_CODE128) out << QString::fromUtf8(zbar_symbol_get_data(s));
  }
  zbar_image_destroy(zimage);
  zbar_image_scanner_destroy(scanner);
  return out;
}

}  // namespace shop::test
