/*
 * Turns saved orders into upload request bodies, posts them, and marks each accepted row as sent
 * (send = -1). A body comes either from a just-built order (LiveUploadBody) or from an orderlist
 * row still at send = 0 (UnsentOrders). OrderUploader runs each post in the background, keeps the
 * rowids in flight so one row is never posted twice at once, and emits finished with the outcome.
 * ResendOnce queues every unsent row, and only on its first call.
 */
#include "cashier/settle/order_upload.h"

#include "common/core/background.h"
#include "common/core/db/busy_retry.h"
#include "common/core/db/connection.h"
#include "common/core/net/request_form.h"
#include "common/core/settings.h"
#include "common/core/text/numbers.h"

namespace shop::till {

std::string LiveUploadBody(const BuiltOrder& order, const SavedOrder& saved, const std::string& shopId) {
  const OrderHeader& h = order.header;
  const Money other = h.yinlian + h.weixin + h.zhifb + h.wxtransfer + h.alitransfer;
  ApiJson body = ApiJson::object();
  body["order_id"] = saved.orderNo;
  body["card_id"] = h.card_id;
  AddMoney(body, "total_cost", h.total_cost);
  body["total_money"] = h.total_money.text2();
  body["seller"] = h.seller;
  AddWhole(body, "sales_id", h.sales_id);
  body["order_date"] = saved.orderDate;
  // The "yinlian" field carries the sum of all five other-means columns, not only the bank-card
  // part.
  AddMoney(body, "yinlian", other);
  AddMoney(body, "cash", h.cash);
  AddBranch(body);
  AddShopId(body, shopId);
  return RequestBody(body);
}

std::vector<PendingUpload> UnsentOrders(db::Connection& conn, const std::string& shopId) {
  std::vector<PendingUpload> out;
  auto st = conn.prepare(
      "SELECT rowid, order_id, card_id, total_cost, total_money, seller, sales_id, order_date, yinlian, cash "
      "FROM orderlist WHERE send = 0");
  // One body per row with send = 0; each value is sent as the column's text.
  while (st.step()) {
    PendingUpload p;
    p.rowid = st.getInt(0);
    p.orderId = st.text(1);
    ApiJson body = ApiJson::object();
    body["order_id"] = p.orderId;
    body["card_id"] = st.text(2);
    body["total_cost"] = st.text(3);
    body["total_money"] = st.text(4);
    body["seller"] = st.text(5);
    body["sales_id"] = st.text(6);
    body["order_date"] = st.text(7);
    body["yinlian"] = st.text(8);
    body["cash"] = st.text(9);
    AddBranch(body);
    AddShopId(body, shopId);
    p.body = RequestBody(body);
    out.push_back(std::move(p));
  }
  return out;
}

bool RunUpload(const std::string& dbPath, const PendingUpload& order, const HttpOptions& http) {
  const std::string reply = HttpPost(Setting(BuildSetting::ApiBase) + kOrderAddPath, order.body, http);
  // A refused reply leaves the row at send = 0, so the next UnsentOrders picks it up again.
  if (!ReplySucceeded(reply)) return false;
  // Marked by row, not by number: two orders of one second share a number.
  // Like every connection to the live file it holds the shared lock, so a
  // restore never replaces the file under it.
  const std::unique_ptr<db::Connection> conn = db::OpenShopDatabase(dbPath);
  return db::RetryWhenBusy(
      *conn, [&] { return conn->exec("UPDATE orderlist SET send = -1 WHERE rowid = ?", order.rowid) == 1; });
}

OrderUploader::OrderUploader(std::string dbPath, HttpOptions http, QObject* parent)
    : QObject(parent), dbPath_(std::move(dbPath)), http_(http) {}

void OrderUploader::Upload(PendingUpload order) {
  // insert fails for a rowid already in flight, so a repeated Upload of that row is dropped until
  // its finished is emitted.
  if (!inFlight_.insert(order.rowid).second) return;
  const int64_t rowid = order.rowid;
  RunTask(
      this, [path = dbPath_, order = std::move(order), http = http_] { return RunUpload(path, order, http); },
      [this, rowid](TaskResult<bool> r) {
        // A failed task counts as not accepted; the order stays unsent.
        const bool accepted = r.value.value_or(false);
        // Erased before the emit, so a slot handling finished can queue the same row again.
        inFlight_.erase(rowid);
        emit finished(rowid, accepted);
      });
}

bool OrderUploader::ResendOnce(db::Connection& conn, const std::string& shopId) {
  if (resendDone_) return false;
  // Set before the loop, so later calls return false even when these uploads fail.
  resendDone_ = true;
  for (auto& p : UnsentOrders(conn, shopId)) Upload(std::move(p));
  return true;
}

}  // namespace shop::till
