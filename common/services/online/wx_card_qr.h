#pragma once
// The WeChat member-card QR of the card-issue dialog: the request and the
// text of its reply. The picture is the dialog's
// (backoffice/members/wx_card_qr_picture.h).
#include <QString>

namespace shop::bo {

inline constexpr const char* kWxCardQrPath = "/wx/card/qrcode";

// GET the QR text (blocking; run it on the task pool).
QString FetchWxCardQrText();

}  // namespace shop::bo
