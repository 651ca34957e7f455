#pragma once
// The WeChat member-card QR as the card-issue dialog shows it, saved to a
// file or printed on the default printer (the printing itself is the
// dialog's, over the print target). The text comes from
// common/services/online/wx_card_qr.h.
#include <QImage>
#include <QString>

namespace shop::bo {

// The picture as the dialog shows it: side x side pixels, no smoothing.
QImage WxCardQrPicture(const QString& text, int side = 160);

// Writes the picture in the format of the file's extension (jpg, jpeg, png,
// bmp), BMP when it has none or another one.
[[nodiscard]] bool SaveQrPicture(const QImage& picture, const QString& path);

}  // namespace shop::bo
