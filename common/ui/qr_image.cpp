/*
 * Renders barcodes into QImages through the zint library: a QR code as a scaled bitmap, and a Code
 * 128 subset B symbol as a one-pixel-high row of modules. Each renderer creates a zint symbol,
 * configures it, encodes the text, copies the pixels or bars out, and deletes the symbol it
 * created before returning. Any failure gives a null image.
 */
#include "common/ui/qr_image.h"

#include <zint.h>

namespace shop::ui {

QImage RenderQrCode(const QString& text, int moduleSize) {
  // Empty text returns a null image before zint is touched.
  if (text.isEmpty()) return {};
  const QByteArray data = text.toUtf8();
  zint_symbol* symbol = ZBarcode_Create();
  if (!symbol) return {};
  symbol->symbology = BARCODE_QRCODE;
  symbol->input_mode = UNICODE_MODE;
  symbol->scale = static_cast<float>(moduleSize) / 2.0f;  // zint draws two pixels per module at scale 1
  symbol->border_width = 0;
  // No border and no human-readable text; whitespace_width adds horizontal whitespace beside the
  // symbol.
  symbol->whitespace_width = 2;
  symbol->show_hrt = 0;
  QImage out;
  const int rc = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                            static_cast<int>(data.size()), 0);
  // A warning below ZINT_ERROR still counts as success, as long as a non-empty bitmap came back.
  if (rc < ZINT_ERROR && symbol->bitmap && symbol->bitmap_width > 0 && symbol->bitmap_height > 0) {
    const int w = symbol->bitmap_width;
    const int h = symbol->bitmap_height;
    out = QImage(w, h, QImage::Format_RGB32);
    const unsigned char* px = symbol->bitmap;
    for (int y = 0; y < h; ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      // zint's bitmap is packed RGB, three bytes per pixel, row by row; each pixel becomes one
      // 32-bit QRgb.
      for (int x = 0; x < w; ++x, px += 3) line[x] = qRgb(px[0], px[1], px[2]);
    }
  }
  ZBarcode_Delete(symbol);
  return out;
}

}  // namespace shop::ui

namespace shop::ui {

bool FitsCode128B(const QString& text) {
  if (text.isEmpty()) return false;
  for (QChar c : text)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  return true;
}

QImage RenderCode128B(const QString& text) {
  if (!FitsCode128B(text)) return {};
  const QByteArray data = text.toLatin1();
  zint_symbol* symbol = ZBarcode_Create();
  if (!symbol) return {};
  symbol->symbology = BARCODE_CODE128B;
  symbol->input_mode = DATA_MODE;
  QImage out;
  const int rc = ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                 static_cast<int>(data.size()));
  if (rc < ZINT_ERROR && symbol->width > 0 && symbol->rows > 0) {
    out = QImage(symbol->width, 1, QImage::Format_RGB32);
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(0));
    for (int x = 0; x < symbol->width; ++x) {
      // Row 0 of encoded_data holds one bit per module, least significant bit first: module x is
      // bit x&7 of byte x>>3, so x = 10 reads bit 2 of byte 1.
      const bool bar = (symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1;
      line[x] = bar ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
  }
  ZBarcode_Delete(symbol);
  return out;
}

}  // namespace shop::ui
