#pragma once
// A QR code picture of a text (the WeChat follow code of the wizard).
#include <QImage>
#include <QString>

namespace shop::bo {

// Null image for an empty text or when the text cannot be encoded.
QImage RenderQrCode(const QString& text, int moduleSize = 4);

}  // namespace shop::bo
