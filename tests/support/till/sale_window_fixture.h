#pragma once
// A till window over the sample shop, shown and active so the focus moves as
// it does for a cashier, with the devices replaced, the clock fixed and the
// sale's dialogs answered by the test.
#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <deque>
#include <memory>
#include <optional>

#include "cashier/shared/tdm.h"
#include "cashier/till/main_form.h"
#include "tests/support/core/fixed_clock.h"
#include "tests/support/scripted_prompter.h"
#include "tests/support/till_harness.h"

namespace shop::test {

inline const char kWater[] = "6901234567892";   // 矿泉水 2.00
inline const char kTea[] = "6902345678901";     // 绿茶 3.50
inline const char kCrisps[] = "6903456789012";  // 薯片 6.50, stock 2
inline const char kChoc[] = "6904567890123";    // 巧克力 12.80, takes no discount

class SaleWindow : public TillHarness {
 public:
  SaleWindow()
      : TillHarness(TempShop::Options{.sample = true}), clock(QDateTime(QDate(2026, 3, 2), QTime(15, 0))) {}

  till::TillWindowOptions options() {
    till::TillWindowOptions o = TillHarness::options();
    o.quantityDialog = [this](QWidget*, const till::QuantityInput& in) {
      quantityAsked.push_back(in);
      return next(quantityAnswers);
    };
    o.priceDialog = [this](QWidget*) {
      ++priceAsked;
      return next(priceAnswers);
    };
    o.discountDialog = [this](QWidget*, const till::DiscountOpen& open) {
      discountAsked.push_back(open);
      return next(discountAnswers);
    };
    o.salesDialog = [this](QWidget*, db::Connection&) {
      ++salesAsked;
      return next(salesAnswers);
    };
    // The payment-mode dialog answers as closed without OK.
    o.settle.payModeDialog = [](QWidget*, const till::ServiceSwitches&) { return till::PayModeAnswer{}; };
    return o;
  }

  // Makes the window, shows it and gives the code box the focus.
  till::TmainForm& open() { return open(options()); }
  till::TmainForm& open(till::TillWindowOptions o) {
    w = std::make_unique<till::TmainForm>(*dm, std::move(o));
    w->show();
    QApplication::setActiveWindow(w.get());
    (void)QTest::qWaitForWindowActive(w.get());
    Part<QLineEdit>(*w, "barcodeinputEdit")->setFocus();
    return *w;
  }

  // Types a code into the code box and presses Enter there (text QTest
  // cannot type is put in as an input method would).
  void scan(const QString& code) {
    bool ascii = true;
    for (QChar c : code) ascii = ascii && c.unicode() < 0x80;
    if (ascii) {
      QTest::keyClicks(Part<QLineEdit>(*w, "barcodeinputEdit"), code);
    } else {
      Part<QLineEdit>(*w, "barcodeinputEdit")->insert(code);
    }
    QTest::keyClick(Part<QLineEdit>(*w, "barcodeinputEdit"), Qt::Key_Return);
  }
  // A key pressed where the focus is (the window when nothing has it).
  void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : w.get(), key, mods);
  }

  QString cell(int row, int column) const {
    QTableWidgetItem* item = Part<QTableWidget>(*w, "ListView")->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
  }
  int rows() const { return Part<QTableWidget>(*w, "ListView")->rowCount(); }

  FixedClock clock;
  ScriptedPrompter prompter;
  std::unique_ptr<till::TmainForm> w;

  std::deque<std::optional<till::QuantityCheck>> quantityAnswers;
  std::deque<std::optional<till::PriceEntry>> priceAnswers;
  std::deque<std::optional<till::PayCheck>> discountAnswers;
  std::deque<std::optional<till::SalesPerson>> salesAnswers;
  std::vector<till::QuantityInput> quantityAsked;
  std::vector<till::DiscountOpen> discountAsked;
  int priceAsked = 0;
  int salesAsked = 0;

 private:
  // An empty queue answers as a dialog closed without OK.
  template <typename T>
  static std::optional<T> next(std::deque<std::optional<T>>& q) {
    if (q.empty()) return std::nullopt;
    auto a = q.front();
    q.pop_front();
    return a;
  }
};

}  // namespace shop::test
