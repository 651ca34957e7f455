#pragma once
// What the push actions reach of the till: its status line, its busy guard,
// the card box and the sale. The till window implements it; the actions
// never see its panels.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "cashier/sale/sale_engine.h"

namespace shop::till {

class TillPushTarget {
 public:
  virtual void setStatus1(const QString& text) = 0;

  // A settle, a scan wait or a modal dialog is under way.
  virtual bool busy() const = 0;
  // Runs change now, or once the till is no longer busy.
  virtual void RunWhenIdle(std::function<void()> change) = 0;

  // Whether a card number pushed now can be typed into the card box.
  enum class CardBox {
    Free,
    Closed,        // the window or the box takes no input
    InUse,         // the cashier has typed into it
    MemberOnSale,  // a member is on the sale
  };
  virtual CardBox pushedCardBox() const = 0;
  virtual void showPushedCard(const QString& cardId) = 0;

  // Goods sent from the phone: the till back to goods entry, then each row
  // put on the sale (none: no such goods), then the sale shown once.
  virtual void startPushedGoods() = 0;
  virtual std::optional<ScanOutcome> addPushedGoods(int64_t goodsId, int64_t quantity) = 0;
  virtual void showPushedGoods(const std::string& quantityText) = 0;

 protected:
  ~TillPushTarget() = default;
};

}  // namespace shop::till
