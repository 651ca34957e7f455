// The till's push actions: members claimed in WeChat, goods added and stock
// counted in the phone app, and goods sent from the phone into the sale.
#include "cashier/push/push_actions.h"

#include <QPointer>
#include <memory>

#include "cashier/push/push_target.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/db/push_rows.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/core/settings.h"
#include "common/ui/guard.h"
#include "common/ui/head_picture.h"

namespace shop::till {

namespace {

const char* const kPushFailed = "推送处理失败";
const char* const kTillClosed = "the till closed before it was handled";

// A change held for an idle till. Thrown away unrun (the till closed first),
// its message still leaves the log line of a dropped one.
struct HeldMark {
  explicit HeldMark(std::string a) : action(std::move(a)) {}
  HeldMark(const HeldMark&) = delete;
  HeldMark& operator=(const HeldMark&) = delete;
  ~HeldMark() {
    if (!ran) LogPushDropped(action, "held while the till was busy, then the till closed");
  }
  std::string action;
  bool ran = false;
};

std::string HeldPrefix(bool held) { return held ? "held while the till was busy, then " : ""; }

}  // namespace

TillPushActions::TillPushActions(TDM& dm, const HttpOptions& http, TillPushTarget& till, QObject* parent)
    : QObject(parent), dm_(dm), http_(http), till_(till) {}

TillPushActions::~TillPushActions() {
  // Messages still waiting (a picture on its way, or behind one) are lost
  // with the window.
  for (const Job& job : queue_) LogPushDropped(job.action, kTillClosed);
}

void TillPushActions::WSClientMessage(const PushMessage& message) {
  PushDrop dropped;
  const std::optional<PushAction> action = ReadPushAction(message, &dropped);
  if (!action) {
    LogPushDropped(dropped);
    return;
  }
  std::visit(
      [this](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, WeChatMemberPush>) HandleWeChatMemberPush(a);
        if constexpr (std::is_same_v<T, AppGoodsAddPush>) AddGoodsFromApp(a);
        if constexpr (std::is_same_v<T, StockCountPush>) UpdateStockFromApp(a);
        if constexpr (std::is_same_v<T, AppGoodsPush>) AddAppGoodsToSale(a);
      },
      *action);
}

void TillPushActions::watchLine(PushClient& client) {
  connect(&client, &PushClient::disconnected, this, [this] {
    lineDown_ = true;
    till_.setStatus1(QStringLiteral("推送连接已断开，正在重新连接"));
  });
  connect(&client, &PushClient::connected, this, [this] {
    if (!lineDown_) return;
    lineDown_ = false;
    till_.setStatus1(QStringLiteral("推送连接已恢复"));
  });
}

// ---- the queue: one message after the other, in arrival order ----

void TillPushActions::enqueue(Job job) {
  queue_.push_back(std::move(job));
  runNext();
}

void TillPushActions::runNext() {
  while (!running_ && !queue_.empty()) {
    Job& job = queue_.front();
    if (!job.background) {
      auto apply = std::move(job.apply);
      queue_.pop_front();
      // The guard has shown what it caught; nothing else waits on it.
      (void)ui::Guarded(apply);
      continue;
    }
    running_ = true;
    auto work = std::move(job.background);
    RunTask(
        this, [work] { return work(); },
        [this](TaskResult<std::function<void()>> r) {
          running_ = false;
          const std::string action = queue_.front().action;
          queue_.pop_front();
          if (!r.ok()) LogPushFailed(action, r.error.toStdString());
          // The guard has shown what it caught; nothing else waits on it.
          if (r.ok() && *r.value) (void)ui::Guarded(*r.value);
          runNext();
        });
    return;
  }
}

void TillPushActions::whenIdle(const std::string& action, std::function<void(bool held)> change) {
  const bool held = till_.busy();
  auto mark = std::make_shared<HeldMark>(action);
  QPointer<TillPushActions> self(this);
  till_.RunWhenIdle([self, mark, held, change = std::move(change)] {
    if (!self) return;  // the mark logs it
    mark->ran = true;
    change(held);
  });
}

void TillPushActions::failed(const char* action, const char* what, const std::exception* e) {
  LogPushFailed(action, e ? std::string(what) + ": " + e->what() : std::string(what));
  // No box: a scanner's Enter would dismiss it without anyone reading it.
  till_.setStatus1(QString::fromUtf8(kPushFailed));
}

// ---- pc_wx_member ----

void TillPushActions::HandleWeChatMemberPush(const WeChatMemberPush& m) {
  if (m.headimgurl.empty()) {
    enqueue({"pc_wx_member", nullptr, [this, m] { InsertWeChatMember(m, std::nullopt); }});
    return;
  }
  const std::string url = m.headimgurl;
  enqueue({"pc_wx_member",
           [this, m, url]() -> std::function<void()> {
             ui::HeadPicture pic = ui::DownloadHeadPicture(url);
             // A picture that cannot be had costs the picture, not the member.
             if (!pic.ok()) qCInfo(lcPush) << "head picture not taken:" << pic.error;
             std::optional<QByteArray> bmp = pic.ok() ? pic.bmp : std::nullopt;
             return [this, m, bmp] { InsertWeChatMember(m, bmp); };
           },
           nullptr});
}

void TillPushActions::InsertWeChatMember(const WeChatMemberPush& m, std::optional<QByteArray> bmp) {
  db::WeChatMemberRow row;
  row.cardId = m.cardId;
  row.openid = m.openid;
  row.nickname = m.nickname;
  if (bmp) row.headPicture = db::Blob(bmp->begin(), bmp->end());
  bool inserted = false;
  try {
    inserted = db::InsertWeChatMember(dm_.conn(), row);
  } catch (const std::exception& e) {
    failed("pc_wx_member", "member not stored", &e);
    return;
  }
  // A card shown again at the till: its number typed in for the cashier.
  if (!m.isNew) {
    const std::string card = m.cardId;
    whenIdle("pc_wx_member", [this, card, inserted](bool held) { FillCardBox(card, inserted, held); });
  } else if (!inserted) {
    LogPushDropped("pc_wx_member", "the card is in the shop already");
  }
}

void TillPushActions::FillCardBox(const std::string& cardId, bool memberStored, bool held) {
  const char* notTyped = nullptr;
  switch (till_.pushedCardBox()) {
    case TillPushTarget::CardBox::Free:
      break;
    case TillPushTarget::CardBox::Closed:
      notTyped = "card number not typed in: the card box cannot take it";
      break;
    // Never over a card the cashier typed or a member already on the sale.
    case TillPushTarget::CardBox::InUse:
      notTyped = "card number not typed in: the card box is in use";
      break;
    case TillPushTarget::CardBox::MemberOnSale:
      notTyped = "card number not typed in: a member is on the sale";
      break;
  }
  if (notTyped) {
    // With the member stored the message was not lost, only its card number.
    if (memberStored)
      qCInfo(lcPush).noquote() << "push message (pc_wx_member): member stored;"
                               << QString::fromStdString(HeldPrefix(held) + notTyped);
    else
      LogPushDropped("pc_wx_member", HeldPrefix(held) + notTyped);
    return;
  }
  till_.showPushedCard(QString::fromStdString(cardId));
}

// ---- app_goods_add ----

void TillPushActions::AddGoodsFromApp(const AppGoodsAddPush& g) {
  enqueue({"app_goods_add", nullptr, [this, g] {
             std::optional<GoodsRowTexts> row;
             try {
               const std::optional<int64_t> id = db::InsertAppGoods(dm_.conn(), g);
               if (!id) {
                 LogPushDropped("app_goods_add", "a visible goods has its barcode already");
                 return;
               }
               row = db::ReadGoodsRowTexts(dm_.conn(), *id);
             } catch (const std::exception& e) {
               failed("app_goods_add", "goods not stored", &e);
               return;
             }
             const TillState& st = dm_.state();
             if (!row || !st.IsOnline || st.ShopID.isEmpty()) return;
             const std::string url = ApiUrl("/common/goods/add_one_goods");
             const std::string body = AddOneGoodsBody(st.ShopID.toStdString(), *row, "0");
             const HttpOptions http = http_;
             // Best effort: the reply is not read.
             RunDetachedTask([url, body, http] { (void)HttpPost(url, body, http); });
           }});
}

// ---- pc_check_goods ----

void TillPushActions::UpdateStockFromApp(const StockCountPush& count) {
  enqueue({"pc_check_goods", nullptr, [this, count] {
             try {
               // A code the shop does not have changes nothing; its row says so.
               std::vector<std::size_t> unmatched;
               (void)db::UpdateStockFromApp(dm_.conn(), count, &unmatched);
               for (std::size_t at : unmatched)
                 LogPushRowRefused("pc_check_goods", at, "no such goods in the shop");
             } catch (const std::exception& e) {
               failed("pc_check_goods", "stock count not stored", &e);
             }
           }});
}

// ---- app_goods ----

void TillPushActions::AddAppGoodsToSale(const AppGoodsPush& goods) {
  // Each row left out says why, whether or not the others are taken.
  LogPushRowsRefused("app_goods", goods.refusedRows);
  if (goods.rows.empty()) {
    if (goods.refused > 0) LogPushDropped("app_goods", "every row refused");
    return;
  }
  enqueue({"app_goods", nullptr, [this, goods] {
             whenIdle("app_goods", [this, goods](bool held) {
               till_.startPushedGoods();
               std::optional<ScanOutcome> last;
               std::size_t leftOut = goods.refused, failures = 0;
               for (const AppGoodsRow& r : goods.rows) {
                 try {
                   auto out = till_.addPushedGoods(r.goodsId, r.quantity);
                   if (!out) {
                     ++leftOut;
                     LogPushRowRefused("app_goods", r.position, "no such goods in the shop");
                     continue;
                   }
                   if (!out->notice.status.empty())
                     till_.setStatus1(QString::fromStdString(out->notice.status));
                   last = std::move(out);
                 } catch (const std::exception& e) {
                   ++failures;
                   failed("app_goods", "goods not put on the sale", &e);
                 }
               }
               if (last) {
                 // A code the cashier is typing stays as it is, and so does the focus.
                 till_.showPushedGoods(last->quantityText);
               }
               // A failure has its own line; only what came to nothing quietly is said here.
               if (!last && failures == 0)
                 LogPushDropped("app_goods", HeldPrefix(held) + "none of its goods is in the shop");
               else if (leftOut > 0)
                 qCInfo(lcPush).noquote()
                     << QStringLiteral("push message (app_goods): %1 of %2 rows left out")
                            .arg(leftOut)
                            .arg(goods.rows.size() + goods.refused);
             });
           }});
}

}  // namespace shop::till
