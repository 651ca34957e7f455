#pragma once
// The reply of the web API's QR requests (the WeChat card, a member's follow code).
#include <QString>
#include <string>

namespace shop {

// The QR text: "success" "true" and its "qrcode"; empty for an empty reply,
// one without ":", one that is no JSON object, or any other answer.
QString QrTextOfReply(const std::string& reply);

}  // namespace shop
