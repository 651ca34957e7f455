#pragma once
// Sending saved orders to the web API: the live upload after a settle and the
// resend of every unsent order once per start. Both run on the task pool;
// each task posts its own copy of the body and marks its own row sent through
// a connection of its own.
#include <QObject>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "cashier/settle/order_save.h"
#include "common/core/net/http.h"

namespace shop::db {
class Connection;
}

namespace shop::till {

inline constexpr const char* kOrderAddPath = "/common/order/add";

struct PendingUpload {
  int64_t rowid = 0;  // the orderlist row to mark
  std::string orderId;
  std::string body;
};

// The live body: "yinlian" carries the other-means amount whatever its mode.
std::string LiveUploadBody(const BuiltOrder& order, const SavedOrder& saved, const std::string& shopId);
// Every row with send 0, each with the body of the stored values ("yinlian"
// is then the bank-card column only).
std::vector<PendingUpload> UnsentOrders(db::Connection& conn, const std::string& shopId);

class OrderUploader : public QObject {
  Q_OBJECT
 public:
  // dbPath: the shop database the tasks open for themselves.
  OrderUploader(std::string dbPath, HttpOptions http = {}, QObject* parent = nullptr);

  // Queues the upload; an order already in flight is not sent again.
  void Upload(PendingUpload order);
  // The resend of this start: runs the first time it is asked, never again.
  // False when it had run already.
  bool ResendOnce(db::Connection& conn, const std::string& shopId);
  bool resendDone() const { return resendDone_; }
  bool inFlight(int64_t rowid) const { return inFlight_.count(rowid) > 0; }
  std::size_t inFlightCount() const { return inFlight_.size(); }

 signals:
  // On the UI thread once a task has ended; accepted means marked sent.
  void finished(qint64 rowid, bool accepted);

 private:
  std::string dbPath_;
  HttpOptions http_;
  std::set<int64_t> inFlight_;
  bool resendDone_ = false;
};

// One upload as its task runs it: POST, and on an accepted reply `send = -1`
// on the row. True when accepted and marked.
[[nodiscard]] bool RunUpload(const std::string& dbPath, const PendingUpload& order, const HttpOptions& http);

}  // namespace shop::till
