/*
 * Builds the stock upload and sends it in two separate calls, so a caller builds the body while it
 * holds the connection and can post it later without one. UploadStockBody reads every goods row in
 * rowid order and turns each into an object of column texts. Each object also gets a derived
 * ifaddup flag and one shared in_date. UploadStock posts the body and turns the reply into the
 * text to show.
 */
#include "common/services/online/cloud_upload.h"

#include "common/core/db/connection.h"
#include "common/core/net/http.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"

namespace shop::bo {

namespace {

// The success text comes from the caller as UTF-8. Any reply that ReplySucceeded refuses gets the
// one fixed failure text.
UploadResult Post(const char* path, const std::string& body, const char* done) {
  const std::string reply = HttpPost(ApiUrl(path), body);
  if (ReplySucceeded(reply)) return {true, QString::fromUtf8(done)};
  return {false, QStringLiteral("上报失败，请检查网络后重试")};
}

}  // namespace

std::string UploadStockBody(db::Connection& conn, const QString& shopId, const QDate& today) {
  auto st = conn.prepare(
      R"(SELECT goods_id, barcode, goods_no, name, costprice, price, guige, amount, class_name, price2,
           sold, addup_rate, ifdis, hide
         FROM goods
         ORDER BY rowid)");
  ApiJson body = NewRequest(shopId.toStdString());
  AddBranch(body);
  // The date is formatted once, so every row carries the same in_date.
  const std::string day = today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  static const char* const names[] = {"goods_id", "barcode", "goods_no",   "name",   "costprice", "price",
                                      "guige",    "amount",  "class_name", "price2", "sold"};
  ApiJson rows = ApiJson::array();
  while (st.step()) {
    ApiJson row = ApiJson::object();
    // The bound of 11 must match both names and the first eleven SELECT columns; addup_rate is not
    // sent itself.
    for (int i = 0; i < 11; ++i) row[names[i]] = st.text(i);
    // A NULL or non-positive addup_rate gives "0"; a positive one, such as 0.05, gives "-1".
    const bool addup = !st.isNull(11) && st.getDouble(11) > 0;
    row["ifaddup"] = addup ? "-1" : "0";
    row["ifdis"] = st.text(12);
    row["hide"] = st.text(13);
    row["in_date"] = day;
    rows.push_back(std::move(row));
  }
  body["rows"] = std::move(rows);
  return RequestBody(body);
}

UploadResult UploadStock(const std::string& body) {
  return Post(kUploadStockPath, body, "商品库存信息已上报到云数据库");
}

}  // namespace shop::bo
