#include "common/services/online/wx_card_qr.h"

#include <QFileInfo>

#include "common/core/net/http.h"
#include "common/core/net/qr_reply.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/ui/qr_image.h"

namespace shop::bo {

QString FetchWxCardQrText() { return QrTextOfReply(HttpGet(ApiUrl(kWxCardQrPath))); }

QImage WxCardQrPicture(const QString& text, int side) {
  const QImage qr = ui::RenderQrCode(text);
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
