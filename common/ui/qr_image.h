#pragma once
// A QR code picture of a text, for the windows and the printouts of both programs.
#include <QImage>
#include <QString>

namespace shop::ui {

// Null image for an empty text or when the text cannot be encoded.
QImage RenderQrCode(const QString& text, int moduleSize = 4);

}  // namespace shop::ui
