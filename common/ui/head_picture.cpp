/*
 * Turns picture bytes into the 32 x 32 BMP the member row keeps. DownloadHeadPicture fetches the
 * address with the reply capped at kHeadPictureMaxBytes and hands the bytes to HeadPictureBmp,
 * which decodes them, stretches them onto white and encodes a BMP. A failed step leaves bmp empty
 * and sets the error text.
 */
#include "common/ui/head_picture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include "common/core/net/http.h"

namespace shop::ui {

std::optional<QByteArray> HeadPictureBmp(const QByteArray& pictureBytes) {
  QImage picture;
  // The service sends JPEG; other forms are read all the same.
  if (!picture.loadFromData(pictureBytes, "JPEG") && !picture.loadFromData(pictureBytes)) return std::nullopt;
  if (picture.isNull()) return std::nullopt;
  QImage small(kHeadPictureSize, kHeadPictureSize, QImage::Format_RGB32);
  // RGB32 keeps no alpha, so any transparent parts of the picture come out white.
  small.fill(Qt::white);
  {
    QPainter p(&small);
    // Drawing into the full square stretches without keeping the aspect ratio: a 64 x 32 picture
    // is squeezed to half its width.
    p.drawImage(QRect(0, 0, kHeadPictureSize, kHeadPictureSize), picture);
  }
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  if (!small.save(&buffer, "BMP")) return std::nullopt;
  return bmp;
}

HeadPicture DownloadHeadPicture(const std::string& url) {
  HeadPicture out;
  if (url.empty()) return out;
  HttpOptions opts;
  opts.maxReplyBytes = kHeadPictureMaxBytes;
  const std::string bytes = HttpGetBytes(url, opts);
  // An empty reply counts as a failed download, whatever its cause.
  if (bytes.empty()) {
    out.error = QStringLiteral("微信头像下载失败");
    return out;
  }
  out.bmp = HeadPictureBmp(QByteArray::fromStdString(bytes));
  if (!out.bmp) out.error = QStringLiteral("微信头像无法读取");
  return out;
}

}  // namespace shop::ui
