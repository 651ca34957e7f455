/*
 * Checks a reply to the shop-id request and stores its id and date. StoreShopIdReply returns an
 * unstored result at the first failing step: no success, no JSON, an id that fails IsValidShopId,
 * or a "from" that is no date. getShopID posts the request and hands its reply on.
 */
#include "common/services/shared/shop_id.h"

#include <QDate>
#include <QRegularExpression>

#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"

namespace shop::bo {

bool IsValidShopId(const QString& id) {
  // \A and \z anchor the whole string, so a trailing newline is rejected too.
  static const QRegularExpression re(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));
  return re.match(id).hasMatch();
}

namespace {

// "from" is a date written year first; one- or two-digit months and days are
// both read.
QDate ParseFromDate(const QString& text) {
  const QString t = text.trimmed();
  // The zero-padded format is tried first; the second reads a month or day written with one digit.
  for (const char* format : {"yyyy-MM-dd", "yyyy-M-d"}) {
    const QDate d = QDate::fromString(t, QLatin1String(format));
    if (d.isValid()) return d;
  }
  return {};
}

}  // namespace

ShopIdResult StoreShopIdReply(db::Connection& conn, const std::string& reply) {
  ShopIdResult r;
  if (!ReplySucceeded(reply)) return r;
  const auto json = ParseReply(reply);
  if (!json) return r;
  const QString id = QString::fromStdString(ReplyField(*json, "id"));
  if (!IsValidShopId(id)) return r;
  const QDate from = ParseFromDate(QString::fromStdString(ReplyField(*json, "from")));
  if (!from.isValid()) return r;
  // The date is stored zero-padded, whatever form the reply used.
  const QString date = from.toString(QStringLiteral("yyyy-MM-dd"));
  try {
    db::Transaction tx(conn);
    conn.exec("UPDATE shop_info SET shopid = ?", id.toStdString());
    conn.exec("UPDATE setting SET setupdate = ?", date.toStdString());
    tx.commit();
  } catch (const std::exception& e) {
    qCWarning(lcBackoffice) << "shop id not stored:" << e.what();
    return r;
  }
  r.stored = true;
  r.shopId = id;
  r.setupDate = date;
  return r;
}

ShopIdResult getShopID(db::Connection& taskConn) {
  ApiJson body;
  body["ver"] = "mem";
  const std::string reply = HttpPost(ApiUrl(kShopIdPath), RequestBody(body));
  return StoreShopIdReply(taskConn, reply);
}

}  // namespace shop::bo
