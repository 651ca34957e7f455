#pragma once
// The WeChat member-card QR of the card-issue dialog: the request, the text
// of its reply, and the picture saved to a file or printed on the default
// printer (the printing itself is the dialog's, over the print target).
#include <QImage>
#include <QString>
#include <string>

namespace shop::bo {

inline constexpr const char* kWxCardQrPath = "/wx/card/qrcode";

// GET the QR text (blocking; run it on the task pool).
QString FetchWxCardQrText();

// The picture as the dialog shows it: side x side pixels, no smoothing.
QImage WxCardQrPicture(const QString& text, int side = 160);

// Writes the picture in the format of the file's extension (jpg, jpeg, png,
// bmp), BMP when it has none or another one.
[[nodiscard]] bool SaveQrPicture(const QImage& picture, const QString& path);

}  // namespace shop::bo
