#pragma once
// The steps of a settle that other units carry out: the receipt text, the
// pictures under it, the print, and the notices. They run after the order is
// committed, from the number stored, each on its own: one that throws is
// reported and the settle still clears the sale, which is never saved again.
// The window runs none unless they are passed in (TillSettleSteps are the
// program's).
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "cashier/sale/sale_line.h"
#include "cashier/settle/order_save.h"

class QObject;

namespace shop::till {

class TDM;
class TillReceipts;
struct ShopSettings;
struct SmsGatewayLine;
struct TerminalSettings;

struct SettleContext {
  // What the steps read of the till, and where they report; never its window.
  TDM& dm;
  const ShopSettings& settings;
  const TerminalSettings& terminal;
  const QString& templateText;  // the receipt template
  const QString& extraText;     // 小票自定义.txt
  TillReceipts& receipts;
  bool smsReady = false;
  bool smsLoggedIn = false;
  std::shared_ptr<SmsGatewayLine> smsLine;
  QObject* receiver = nullptr;                 // the notices' replies come back while it lives
  std::function<void(const QString&)> status;  // the status line, as long as the till is there

  const Sale& sale;         // the sale as settled, before it was cleared
  const BuiltOrder& order;  // the payment split and totals as saved
  const SavedOrder& saved;  // the number stored and the quantity total
  QString salesName;        // the salesperson, empty when none
  QString changeText;       // the change box as shown
  bool online = false;
  bool print = true;  // false for "结算不打印" and while printing is off
  QDateTime now;
};

class SettleSteps {
 public:
  virtual ~SettleSteps() = default;
  // output.txt from the saved order.
  virtual void WriteReceipt(const SettleContext&) {}
  // The WeChat card or follow QR picture to print under the receipt.
  virtual void MakeReceiptPictures(const SettleContext&) {}
  // Only when ctx.print.
  virtual void PrintReceipt(const SettleContext&) {}
  virtual void MemberNotice(const SettleContext&) {}
  virtual void WeChatOrderNotice(const SettleContext&) {}
  virtual void SmsNotices(const SettleContext&) {}
};

}  // namespace shop::till
