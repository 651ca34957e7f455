#pragma once
// What the till does with pushed messages. Each message is checked whole
// (common/core/net/push_messages.h) and handled in arrival order: the network work
// of a message (the head picture, the goods upload) runs on the task pool,
// the database writes on the UI thread, and changes of the sale wait while
// the till is busy (a settle, a scan wait, a modal dialog). A failure never
// opens a box over the sale: status1 says so. Every message that comes to
// nothing (dropped, refused, or held and then not applied) leaves one line
// in the push log saying why.
#include <QObject>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "common/core/net/http.h"
#include "common/core/net/push_client.h"
#include "common/core/net/push_messages.h"

namespace shop::till {

class TDM;
class TillPushTarget;

class TillPushActions : public QObject {
 public:
  // `http` is the till's, for the goods upload; it outlives the actions.
  TillPushActions(TDM& dm, const HttpOptions& http, TillPushTarget& till, QObject* parent = nullptr);
  ~TillPushActions() override;

  // Shows in status1 when the push line is down and when it is back.
  void watchLine(PushClient& client);
  bool lineDown() const { return lineDown_; }

  // The client's message event (already for this shop).
  void WSClientMessage(const PushMessage& message);

  void HandleWeChatMemberPush(const WeChatMemberPush& m);
  void AddGoodsFromApp(const AppGoodsAddPush& g);
  void UpdateStockFromApp(const StockCountPush& count);
  void AddAppGoodsToSale(const AppGoodsPush& goods);

  // Messages taken but not handled yet (a picture still on its way).
  std::size_t pendingCount() const { return queue_.size(); }

 private:
  // One message's work: an optional part for the pool, then the rest here.
  struct Job {
    std::string action;                                 // for the log, should it never run
    std::function<std::function<void()>()> background;  // returns what to do on the UI thread
    std::function<void()> apply;                        // used when there is no background part
  };
  void enqueue(Job job);
  void runNext();
  // Runs change once the till is idle; held tells it whether it had to wait.
  void whenIdle(const std::string& action, std::function<void(bool held)> change);
  void failed(const char* action, const char* what, const std::exception* e = nullptr);
  void InsertWeChatMember(const WeChatMemberPush& m, std::optional<QByteArray> bmp);
  void FillCardBox(const std::string& cardId, bool memberStored, bool held);

  TDM& dm_;
  const HttpOptions& http_;
  TillPushTarget& till_;
  std::deque<Job> queue_;
  bool lineDown_ = false;
  bool running_ = false;  // the front job's background part is under way
};

}  // namespace shop::till
