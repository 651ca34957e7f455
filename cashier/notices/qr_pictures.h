#pragma once
// The QR pictures printed under a receipt: the shop's WeChat membership card
// for a member who has none yet, or the member's follow code. Each is asked
// of the web API and saved as a 240 x 240 BMP in the program folder's
// qrcode/ folder. The requests block, so the till runs them on the task pool.
#include <QString>

namespace shop::till {

inline const QString kWxCardQrCaption = QStringLiteral("微信扫一扫获取微信会员卡");
inline const QString kMemberQrCaption = QStringLiteral("扫一扫关注会员");
inline constexpr int kQrBitmapSize = 240;

// A picture made for a receipt; both empty when none was made.
struct QrPicture {
  QString path;
  QString caption;
  bool made() const { return !path.isEmpty(); }
};

// Renders the text as a QR code of 240 x 240 pixels and saves it as a BMP,
// atomically. False for an empty text, a text the symbology cannot encode or
// a file that cannot be written. The clipboard is never touched.
[[nodiscard]] bool SaveQrBitmap(const QString& text, const QString& file);

// GET /wx/card/qrcode into qrcode/qrcodewxc.bmp (the old file removed first).
QrPicture MakeWxCardQrImage(const QString& appPath);
// POST /wx/member/qrcode ("shopid", "card_id" trimmed) into qrcode/qrcode.bmp.
QrPicture MakeMemberQrImage(const QString& appPath, const QString& shopId, const QString& cardId);

// Which pictures a settled sale asks for.
struct ReceiptQrInput {
  bool online = false;
  bool printWxCardQr = false;  // INI isprtwxqr
  bool offerWxCard = false;    // the member on the sale has no WeChat card yet
  bool member = false;         // a member is on the sale
  bool wxMemberOn = false;     // the "微信会员" service
};
struct ReceiptQrPlan {
  bool wxCard = false;  // ask for the WeChat-card picture first
  bool member = false;  // then, when no picture was made, the member's follow picture
  bool any() const { return wxCard || member; }
  bool operator==(const ReceiptQrPlan&) const = default;
};
ReceiptQrPlan ChooseReceiptQr(const ReceiptQrInput& in);

// Runs the plan: the WeChat-card picture, else the member's.
QrPicture MakeReceiptQrPicture(const ReceiptQrPlan& plan, const QString& appPath, const QString& shopId,
                               const QString& cardId);

}  // namespace shop::till
