#pragma once
// Barcode and QR code pictures for the windows and the printouts of both programs.
#include <QImage>
#include <QString>

namespace shop::ui {

// Null image for an empty text or when the text cannot be encoded.
QImage RenderQrCode(const QString& text, int moduleSize = 4);

// True when Code 128 subset B can carry the text: printable ASCII only.
bool FitsCode128B(const QString& text);
// The bars of a Code 128 subset B symbol (start, data, check and stop
// characters), one pixel per module and one pixel high, black on white,
// without quiet zones; the caller stretches it. Null when the text is empty
// or does not fit.
QImage RenderCode128B(const QString& text);

}  // namespace shop::ui
