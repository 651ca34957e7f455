/*
 * HandlePush first drops every message while the till runs here. It then reads the message into
 * one typed action and dispatches on the variant's type. A new WeChat member's head picture is
 * fetched on the task pool, and the row is written in the completion callback. App goods are
 * inserted at once, then uploaded in a detached task when online. Counted stock is updated, and
 * each unmatched row is logged. Every write path calls applied afterwards, whether the write
 * succeeded, was refused or threw; dropped messages never do.
 */
#include "common/services/online/push_actions.h"

#include "common/core/background.h"
#include "common/core/db/push_rows.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/net/push_messages.h"
#include "common/core/settings.h"
#include "common/services/shared/state.h"

namespace shop::bo {

namespace {

inline constexpr const char* kAddOneGoodsPath = "/common/goods/add_one_goods";

// The applied callback is optional; an empty one is skipped.
void Applied(const PushHandling& h) {
  if (h.applied) h.applied();
}

void AddWeChatMember(const std::function<db::Connection&()>& conn, QObject* receiver,
                     const WeChatMemberPush& push, const PushHandling& handling) {
  // The url is copied so that the pool task does not hold push.
  const std::string url = push.headimgurl;
  RunTask(
      receiver,
      [url, headPicture = handling.headPicture] {
        // A picture that cannot be had costs the picture, not the member.
        return headPicture ? headPicture(url) : std::optional<QByteArray>();
      },
      [conn, push, handling](TaskResult<std::optional<QByteArray>> picture) {
        // A failed fetch is only logged at info level; the member is still stored, without a
        // picture.
        if (!picture.ok()) qCInfo(lcPush) << "head picture not taken:" << picture.error;
        db::WeChatMemberRow row;
        row.cardId = push.cardId;
        row.openid = push.openid;
        row.nickname = push.nickname;
        // A picture is stored only when the task succeeded and its optional holds data.
        if (picture.ok() && *picture.value)
          row.headPicture = db::Blob((*picture.value)->begin(), (*picture.value)->end());
        try {
          // A card that exists, in any letter case, never gets a second row.
          if (!db::InsertWeChatMember(conn(), row))
            LogPushDropped("pc_wx_member", "the card is in the shop already");
        } catch (const std::exception& e) {
          LogPushFailed("pc_wx_member", std::string("member not stored: ") + e.what());
        }
        // Runs after success, refusal or an exception alike.
        Applied(handling);
      });
}

void AddAppGoods(const std::function<db::Connection&()>& conn, const BackOfficeState& s,
                 const AppGoodsAddPush& push, const PushHandling& handling) {
  std::optional<int64_t> id;
  try {
    id = db::InsertAppGoods(conn(), push, -1);
    // id stays empty when the barcode exists or the insert throws.
    if (!id) LogPushDropped("app_goods_add", "a visible goods has its barcode already");
  } catch (const std::exception& e) {
    LogPushFailed("app_goods_add", std::string("goods not stored: ") + e.what());
  }
  Applied(handling);
  // Only a stored item is uploaded, and only when online with a shop.
  if (!id || !s.onlineWithShop()) return;
  // The row is read back so that the upload carries the texts as stored.
  const std::optional<GoodsRowTexts> row = db::ReadGoodsRowTexts(conn(), *id);
  if (!row) return;
  const std::string body = AddOneGoodsBody(s.ShopID.toStdString(), *row, row->text("ifaddup"));
  const std::string url = ApiUrl(kAddOneGoodsPath);
  // Best effort: the reply is not read.
  RunDetachedTask([url, body] { (void)HttpPost(url, body); });
}

}  // namespace

void HandlePush(const std::function<db::Connection&()>& conn, const BackOfficeState& state, QObject* receiver,
                const PushMessage& message, const PushHandling& handling) {
  // Checked before the message is read, so nothing is parsed or written.
  if (handling.tillRunning && handling.tillRunning()) {
    LogPushDropped(message.action, "the till runs on this PC and handles it");
    return;
  }
  PushDrop dropped;
  const std::optional<PushAction> action = ReadPushAction(message, &dropped);
  if (!action) {
    LogPushDropped(dropped);
    return;
  }
  if (const auto* m = std::get_if<WeChatMemberPush>(&*action)) {
    AddWeChatMember(conn, receiver, *m, handling);
  } else if (const auto* g = std::get_if<AppGoodsAddPush>(&*action)) {
    AddAppGoods(conn, state, *g, handling);
  } else if (const auto* c = std::get_if<StockCountPush>(&*action)) {
    try {
      // A code the shop does not have changes nothing; its row says so.
      std::vector<std::size_t> unmatched;
      (void)db::UpdateStockFromApp(conn(), *c, &unmatched);
      // at is the position of the refused row within the message.
      for (std::size_t at : unmatched) LogPushRowRefused("pc_check_goods", at, "no such goods in the shop");
    } catch (const std::exception& e) {
      LogPushFailed("pc_check_goods", std::string("stock count not stored: ") + e.what());
    }
    Applied(handling);
  } else {
    // Every remaining action type is for the till's sale only.
    LogPushDropped(message.action, "for the till's sale only");
  }
}

}  // namespace shop::bo
