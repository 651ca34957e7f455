/*
 * Builds the QR pictures printed under a receipt. Each maker deletes its previous file, asks the
 * web API with a 5-second bound, takes the QR text out of the reply and renders it as a 240 x 240
 * BMP in appPath's qrcode/ folder. ChooseReceiptQr turns the sale's switches into a plan.
 * MakeReceiptQrPicture runs that plan: it tries the card picture first and asks for the member
 * picture only when the card picture produced nothing. An empty QrPicture means no step made a
 * file.
 */
#include "cashier/notices/qr_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>

#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/qr_reply.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/textfile.h"
#include "common/ui/qr_image.h"

namespace shop::till {
namespace {

constexpr int kQrRequestMs = 5000;

// appPath is joined as it stands, so it must end with a separator: "C:/till/" gives
// "C:/till/qrcode/qrcode.bmp".
QString QrFile(const QString& appPath, const char* name) {
  return appPath + QStringLiteral("qrcode/") + QLatin1String(name);
}

// Gives an empty picture when the reply holds no QR text or the bitmap cannot be saved. mkpath
// creates qrcode/ on first use so the save has a folder to write into.
QrPicture SaveReplyPicture(const std::string& reply, const QString& file, const QString& caption) {
  const QString text = QrTextOfReply(reply);
  if (text.isEmpty()) return {};
  QDir().mkpath(QFileInfo(file).absolutePath());
  if (!SaveQrBitmap(text, file)) {
    qCWarning(lcTillPrint) << "QR picture not made:" << file;
    return {};
  }
  return {file, caption};
}

}  // namespace

bool SaveQrBitmap(const QString& text, const QString& file) {
  if (text.isEmpty()) return false;
  // The small render is enlarged below to kQrBitmapSize on both sides, whatever its module count.
  const QImage qr = ui::RenderQrCode(text, 1);
  if (qr.isNull()) return false;
  // Square modules stay square: scaled without smoothing.
  const QImage img = qr.scaled(kQrBitmapSize, kQrBitmapSize, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                         .convertToFormat(QImage::Format_RGB888);
  // Encoded to memory first, so the file is written in one atomic step and a failed encode leaves
  // no partial file.
  QByteArray bytes;
  QBuffer buf(&bytes);
  if (!buf.open(QIODevice::WriteOnly) || !img.save(&buf, "BMP")) return false;
  return SaveFileAtomically(file.toStdString(),
                            std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

QrPicture MakeWxCardQrImage(const QString& appPath) {
  const QString file = QrFile(appPath, "qrcodewxc.bmp");
  // Removed before the request, so a failed call leaves no picture from an earlier call in place.
  QFile::remove(file);
  HttpOptions http;
  http.getTimeout = std::chrono::milliseconds(kQrRequestMs);
  return SaveReplyPicture(HttpGet(ApiUrl("/wx/card/qrcode"), http), file, kWxCardQrCaption);
}

QrPicture MakeMemberQrImage(const QString& appPath, const QString& shopId, const QString& cardId) {
  const QString file = QrFile(appPath, "qrcode.bmp");
  QFile::remove(file);
  ApiJson body = NewRequest(shopId.toStdString());
  body["card_id"] = cardId.trimmed().toStdString();
  // The receipt waits only a few seconds for its picture; the request gives
  // up soon after, so it never holds a task of the pool for long.
  HttpOptions http;
  http.postConnectTimeout = http.postReceiveTimeout = std::chrono::milliseconds(kQrRequestMs);
  return SaveReplyPicture(HttpPost(ApiUrl("/wx/member/qrcode"), RequestBody(body), http), file,
                          kMemberQrCaption);
}

ReceiptQrPlan ChooseReceiptQr(const ReceiptQrInput& in) {
  ReceiptQrPlan p;
  // Example: online, isprtwxqr on, but the member already has a card gives wxCard false. The
  // member picture depends only on online, member and wxMemberOn.
  p.wxCard = in.online && in.printWxCardQr && in.offerWxCard;
  p.member = in.online && in.member && in.wxMemberOn;
  return p;
}

QrPicture MakeReceiptQrPicture(const ReceiptQrPlan& plan, const QString& appPath, const QString& shopId,
                               const QString& cardId) {
  if (plan.wxCard) {
    QrPicture p = MakeWxCardQrImage(appPath);
    // A card picture that failed falls through to the member picture when the plan allows it.
    if (p.made()) return p;
  }
  if (plan.member) return MakeMemberQrImage(appPath, shopId, cardId);
  return {};
}

}  // namespace shop::till
