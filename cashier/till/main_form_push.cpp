// The till's push actions: members claimed in WeChat, goods added and stock
// counted in the phone app, and goods sent from the phone into the sale.
#include "cashier/till/main_form_push.h"

#include <QLineEdit>

#include "cashier/sale/sale_engine.h"
#include "cashier/tdm.h"
#include "cashier/till/background.h"
#include "cashier/till/main_form.h"
#include "cashier/till/payment_panel.h"
#include "cashier/till/sale_panel.h"
#include "cashier/till/till_busy.h"
#include "cashier/till/till_parts.h"
#include "common/db/connection.h"
#include "common/db/push_rows.h"
#include "common/logging.h"
#include "common/net/http.h"
#include "common/settings.h"
#include "common/ui/guard.h"
#include "common/ui/head_picture.h"

namespace shop::till {

namespace {
// Status-line text shown by failed() for every push that could not be handled; the details go only
// to the log.
const char* const kPushFailed = "推送处理失败";
}

// Keeps references to the till's shared parts and its busy tracker, so both must outlive this
// object.
TillPushActions::TillPushActions(TillParts& parts, TillBusy& busy, QObject* parent)
    : QObject(parent), parts_(parts), busy_(busy) {}

TillPushActions::~TillPushActions() = default;

// ReadPushAction turns the raw message into one of four push types; an empty result means the
// message is dropped. For a readable message, std::visit calls exactly one handler, chosen by
// which alternative the variant holds.
void TillPushActions::WSClientMessage(const PushMessage& message) {
  const std::optional<PushAction> action = ReadPushAction(message);
  if (!action) {
    // Only these four action names are logged when they cannot be read; a message with any other
    // action is dropped without a log line.
    if (message.action == "pc_wx_member" || message.action == "app_goods" || message.action == "app_goods_add" ||
        message.action == "pc_check_goods")
      qCInfo(lcPush) << "malformed push message dropped:" << QString::fromStdString(message.action);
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

// lineDown_ records that a disconnect was seen, so the first connect writes no status and only a
// reconnect after a drop reports the line as back.
void TillPushActions::watchLine(PushClient& client) {
  connect(&client, &PushClient::disconnected, this, [this] {
    lineDown_ = true;
    parts_.window.setStatus1(QStringLiteral("推送连接已断开，正在重新连接"));
  });
  connect(&client, &PushClient::connected, this, [this] {
    if (!lineDown_) return;
    lineDown_ = false;
    parts_.window.setStatus1(QStringLiteral("推送连接已恢复"));
  });
}

// ---- the queue: one message after the other, in arrival order ----

void TillPushActions::enqueue(Job job) {
  // Jobs only queue here; runNext does nothing while a background job is still running, which
  // keeps arrival order.
  queue_.push_back(std::move(job));
  runNext();
}

void TillPushActions::runNext() {
  // A job with no background part runs its apply at once on this thread, and the loop goes on. A
  // job with a background part stays at the front until its task ends. For example, with
  // [A(background), B(apply only)], B waits for A's task and A's apply before it runs.
  while (!running_ && !queue_.empty()) {
    Job& job = queue_.front();
    if (!job.background) {
      // The apply is moved out before pop_front, because popping destroys the job and the
      // reference to it.
      auto apply = std::move(job.apply);
      queue_.pop_front();
      (void)ui::Guarded(apply);
      continue;
    }
    running_ = true;
    auto work = std::move(job.background);
    RunTillTask(
        this, [work] { return work(); },
        [this](TaskResult<std::function<void()>> r) {
          // running_ is cleared and the job popped before runNext, so the loop can start the next
          // one. A failed task or an empty returned function skips the apply, but the queue still
          // moves on.
          running_ = false;
          queue_.pop_front();
          if (r.ok() && *r.value) (void)ui::Guarded(*r.value);
          runNext();
        });
    return;
  }
}

void TillPushActions::failed(const char* what, const std::exception* e) {
  // e may be null; then the log line carries only the text.
  qCWarning(lcPush) << what << (e ? e->what() : "");
  // No box: a scanner's Enter would dismiss it without anyone reading it.
  parts_.window.setStatus1(QString::fromUtf8(kPushFailed));
}

// ---- pc_wx_member ----

void TillPushActions::HandleWeChatMemberPush(const WeChatMemberPush& m) {
  // No picture URL means no download, so the member is stored straight away on the window's
  // thread.
  if (m.headimgurl.empty()) {
    enqueue({nullptr, [this, m] { InsertWeChatMember(m, std::nullopt); }});
    return;
  }
  const std::string url = m.headimgurl;
  // The download runs off the window's thread. The function it returns is the apply that runQueue
  // runs once the task ends, and that apply does the insert.
  enqueue({[this, m, url]() -> std::function<void()> {
             ui::HeadPicture pic = ui::DownloadHeadPicture(url);
             // A picture that cannot be had costs the picture, not the member.
             if (!pic.ok()) qCInfo(lcPush) << "head picture not taken:" << pic.error;
             // A failed download yields no picture, so InsertWeChatMember stores the member
             // without one.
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
  // The picture is copied byte for byte into the row's blob; with no picture the row keeps its
  // default.
  if (bmp) row.headPicture = db::Blob(bmp->begin(), bmp->end());
  try {
    (void)db::InsertWeChatMember(parts_.dm.conn(), row);
  } catch (const std::exception& e) {
    failed("member from a push not stored:", &e);
    return;
  }
  // A card shown again at the till: its number typed in for the cashier.
  if (!m.isNew) {
    const std::string card = m.cardId;
    // The card number is copied into the closure, because the fill waits until the till is idle
    // and the message may be gone by then.
    busy_.RunWhenIdle([this, card] { FillCardBox(card); });
  }
}

void TillPushActions::FillCardBox(const std::string& cardId) {
  auto* box = parts_.window.findChild<QLineEdit*>(QStringLiteral("cardNoEdit"));
  // If the box cannot be found, or the window or box cannot take input, the fill is silently
  // skipped.
  if (!box || !parts_.window.isVisible() || !parts_.window.isEnabled() || !box->isEnabled()) return;
  // Never over a card the cashier typed or a member already on the sale.
  if (!box->text().isEmpty() || parts_.sale.ismember) return;
  box->setText(QString::fromStdString(cardId));
  box->setFocus();
}

// ---- app_goods_add ----

void TillPushActions::AddGoodsFromApp(const AppGoodsAddPush& g) {
  // The whole job runs on the window's thread: a local insert, a read-back of the new row, and
  // then an upload when the till can reach the server.
  enqueue({nullptr, [this, g] {
             std::optional<GoodsRowTexts> row;
             try {
               const std::optional<int64_t> id = db::InsertAppGoods(parts_.dm.conn(), g);
               if (!id) return;  // a visible goods has the barcode already
               row = db::ReadGoodsRowTexts(parts_.dm.conn(), *id);
             } catch (const std::exception& e) {
               failed("goods from the app not stored:", &e);
               return;
             }
             const TillState& st = parts_.dm.state();
             // The upload is skipped if the row could not be read back, if the till is offline, or
             // if no shop id is known; the goods stay local.
             if (!row || !st.IsOnline || st.ShopID.isEmpty()) return;
             const std::string url = ApiUrl("/common/goods/add_one_goods");
             const std::string body = AddOneGoodsBody(st.ShopID.toStdString(), *row, "0");
             // The HTTP options are copied so that the detached task holds no reference into
             // parts_.
             const HttpOptions http = parts_.opts.http;
             // Best effort: the reply is not read.
             RunDetachedTask([url, body, http] { (void)HttpPost(url, body, http); });
           }});
}

// ---- pc_check_goods ----

void TillPushActions::UpdateStockFromApp(const StockCountPush& count) {
  // A failed stock update is only reported; nothing is retried.
  enqueue({nullptr, [this, count] {
             try {
               (void)db::UpdateStockFromApp(parts_.dm.conn(), count);
             } catch (const std::exception& e) {
               failed("stock count not stored:", &e);
             }
           }});
}

// ---- app_goods ----

void TillPushActions::AddAppGoodsToSale(const AppGoodsPush& goods) {
  // The job first waits its turn in the queue, then waits for the till to be idle. An empty list
  // is checked only once the till is idle.
  enqueue({nullptr, [this, goods] {
             busy_.RunWhenIdle([this, goods] {
               if (goods.rows.empty()) return;
               SalePanel& panel = *parts_.salePanel;
               // Entry stage 1 is set and the change cleared, as for a scan. The payment boxes are
               // copied into the sale before the engine recomputes totals.
               parts_.shell.EntryStage = 1;
               parts_.paymentPanel->clearChange();
               parts_.paymentPanel->syncPayBoxes(parts_.sale);
               std::optional<ScanOutcome> last;
               // Each row is added on its own. A row the engine returns nothing for is skipped,
               // and a row that throws is reported while the rest still go on.
               for (const AppGoodsRow& r : goods.rows) {
                 try {
                   auto out = parts_.engine.AddAppGoods(parts_.sale, r.goodsId, r.quantity, TillParts::now());
                   if (!out) continue;
                   if (!out->notice.status.empty())
                     parts_.window.setStatus1(QString::fromStdString(out->notice.status));
                   last = std::move(out);
                 } catch (const std::exception& e) {
                   failed("goods from the app not put on the sale:", &e);
                 }
               }
               // The sale is redrawn once, with the last added row's quantity text; if no row was
               // added, the window is not redrawn.
               if (last) panel.ShowSale(last->quantityText);
             });
           }});
}

}  // namespace shop::till
