/*
 * Returns the "qrcode" member of a reply whose "success" holds, as text; otherwise an empty
 * string.
 */
#include "common/core/net/qr_reply.h"

#include "common/core/net/request_form.h"

namespace shop {

QString QrTextOfReply(const std::string& reply) {
  const std::optional<ApiJson> j = ParseReply(reply);
  if (!j || !ReplySucceeded(reply)) return {};
  return QString::fromStdString(ReplyField(*j, "qrcode"));
}

}  // namespace shop
