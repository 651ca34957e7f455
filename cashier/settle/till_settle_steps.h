#pragma once
// The program's steps after a sale is saved: output.txt from the stored
// number, the QR picture for the receipt, the print through the in-order
// queue, and the notices on the task pool. Each step reports its own
// failures in the status line; none can undo or repeat the saved order.
#include <QString>
#include <cstdint>
#include <optional>

#include "cashier/notices/qr_pictures.h"
#include "cashier/notices/sale_notices.h"
#include "cashier/settle/settle_steps.h"

namespace shop::till {

class TillSettleSteps : public SettleSteps {
 public:
  void WriteReceipt(const SettleContext& ctx) override;
  void MakeReceiptPictures(const SettleContext& ctx) override;
  void PrintReceipt(const SettleContext& ctx) override;
  void MemberNotice(const SettleContext& ctx) override;
  void WeChatOrderNotice(const SettleContext& ctx) override;
  void SmsNotices(const SettleContext& ctx) override;

 private:
  // The values of the sale being settled, taken once per saved order.
  struct Settled {
    int64_t orderRowid = 0;
    bool written = false;  // output.txt holds this sale
    ReceiptQrPlan qr;
    std::optional<SaleNoticeInput> notice;
  };
  Settled& of(const SettleContext& ctx);
  const SaleNoticeInput& notice(const SettleContext& ctx);

  Settled current_;
};

}  // namespace shop::till
