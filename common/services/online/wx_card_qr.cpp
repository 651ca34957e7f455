/*
 * Fetches the WeChat member-card QR text with a blocking GET of the card QR path and reads the
 * reply's QR text.
 */
#include "common/services/online/wx_card_qr.h"

#include "common/core/net/http.h"
#include "common/core/net/qr_reply.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"

namespace shop::bo {

QString FetchWxCardQrText() { return QrTextOfReply(HttpGet(ApiUrl(kWxCardQrPath))); }

}  // namespace shop::bo
