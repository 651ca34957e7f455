#pragma once
// The steps of a settle that other units carry out: the receipt text, the
// pictures under it, the print, and the notices. They run after the order is
// committed, from the number stored, each on its own: one that throws is
// reported and the settle still clears the sale, which is never saved again.
// The window runs none unless they are passed in (TillSettleSteps are the
// program's).
#include <QDateTime>
#include <QString>

#include "cashier/settle/order_save.h"
#include "cashier/sale/sale_line.h"

namespace shop::till {

class TmainForm;

struct SettleContext {
  TmainForm& window;        // settings(), terminal(), templateText(), fujiastr(), dm(), receipts()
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
