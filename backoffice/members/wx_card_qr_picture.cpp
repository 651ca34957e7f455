/*
 * Renders a QR code for a text and scales it to a square without smoothing. It also writes such a
 * picture to a file, choosing the image format from the file's extension.
 */
#include "backoffice/members/wx_card_qr_picture.h"

#include <QFileInfo>

#include "common/ui/qr_image.h"

namespace shop::bo {

QImage WxCardQrPicture(const QString& text, int side) {
  const QImage qr = ui::RenderQrCode(text);
  // A failed render gives a null image, which SaveQrPicture then refuses to write.
  if (qr.isNull()) return {};
  return qr.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool SaveQrPicture(const QImage& picture, const QString& path) {
  if (picture.isNull() || path.isEmpty()) return false;
  const QString ext = QFileInfo(path).suffix().toLower();
  const char* format = "BMP";
  if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
    format = "JPG";
  else if (ext == QLatin1String("png"))
    format = "PNG";
  return picture.save(path, format);
}

}  // namespace shop::bo
