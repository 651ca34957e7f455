#pragma once
// The sale panel of the till window: the sale list with its menu, the goods
// pick grid, and the code line under them (code box, salesperson, count,
// receipt number). The engine (cashier/sale) decides; the panel moves its
// answers onto the components and opens the sale's dialogs.
#include <QObject>
#include <QPointer>
#include <optional>
#include <string>
#include <vector>

#include "cashier/sale/entry_rules.h"
#include "cashier/sale/pricing_data.h"
#include "cashier/sale/sale_engine.h"
#include "cashier/sale/sales_person.h"
#include "cashier/till/input_rule.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTableWidget;
class QWidget;

namespace shop::till {

struct TillParts;
class GoodsPickModel;
class TinputPriceForm;

class SalePanel : public QObject {
  Q_OBJECT

 public:
  explicit SalePanel(TillParts& parts);
  ~SalePanel() override;

  QWidget* build(QWidget* parent);
  void connectParts();

  // The list's price captions with the currency sign of the settings.
  void setColumnCaptions(const QString& currencySymbol);
  void setSalesBoxEnabled(bool enabled);
  bool salesBoxEnabled() const;
  // Shows the sale again after the engine changed it: lines, captions,
  // totals, change, the settle button, the bank-card box; the code box is
  // cleared and focused (the end of every recomputation) unless `focusCode`
  // is off (the card box being emptied keeps its focus).
  void ShowSale(const std::string& quantityText, bool focusCode = true);
  void focusCode();
  void clearCode();
  QString codeText() const;
  // liushuiLbl: the number of the order just stored.
  void showOrderNo(const QString& orderNo);
  // The end of a sale: no salesperson.
  void clearSalesPerson();
  // The salesperson and the code box set as if the code were entered (a held or returned sale).
  void applySalesPerson(const std::optional<SalesPerson>& p);

  // Enter in the code box.
  void barcodeinputEditKeyPress();
  // A code that came in elsewhere (the card box), entered as if scanned here.
  void scanCode(const QString& code);
  // Adds the goods (or raises its line), with the stock warning first and
  // the price dialog for a new line of goods priced 0.
  void AddGoods(const GoodsRow& goods);
  // Enter or a double click in the pick grid.
  void listGridChoose();
  void HidePickGrid();
  void SelectLine(int index);
  void DeleteSelectedLine();
  void OpenQuantityDialog();
  // true: the whole order; false: the selected line.
  void OpenDiscountDialog(bool wholeOrder);
  // Enter in the salesperson box; the F5 dialog.
  void salesEditKeyPress();
  void OpenSalesDialog();

  // The keys this panel's controls handle themselves (after the key map):
  // true when the key was taken.
  bool ControlKeyPress(QObject* target, QKeyEvent* e);
  // The focus moved inside the window.
  void focusMoved(QWidget* old, QWidget* now);
  bool isPickGrid(const QObject* target) const;
  InputPlace placeOf(const QObject* target) const;
  QTableWidget* list() const { return ListView; }

  // A key typed elsewhere that the input rule sends here: the code box takes
  // the focus and the character, which replaces a code whose pick list was
  // shown (that code has had its look-up).
  void takeTypedText(const QString& text);
  // The first digits of a scan that reached a money box (`from`, which held
  // `held` before them): the code box takes them in place of what it held,
  // and the focus, for the rest of the scan.
  void takeScanStart(const QString& digits, QLineEdit* from, const QString& held);
  // Esc in the pick grid: it goes, the code stays selected in the code box so
  // the next key replaces it.
  void leavePickGrid();

 private:
  QWidget* buildList(QWidget* parent);
  QWidget* buildCodeBar(QWidget* parent);
  void buildListMenu();
  void showPickGrid(std::vector<GoodsRow> rows);
  void finishAdd(const ScanOutcome& out);
  void showStockNotice(const StockNotice& notice);
  void setSalesPerson(const std::optional<SalesPerson>& p);
  void listSelectionChanged();
  std::optional<PriceEntry> askPrice();
  bool selectedLineValid() const;

  TillParts& parts_;
  GoodsPickModel* pickModel_ = nullptr;
  QPointer<TinputPriceForm> priceForm_;  // made on first use, kept for the run
  bool showingSale_ = false;             // the list's selection is being set from the sale
  QString pickCode_;                     // the code the pick grid was shown for
  // The money box a scan's first digits came from, until its Enter.
  struct MovedRun {
    QPointer<QLineEdit> box;
    QString held;
    QString digits;
  };
  std::optional<MovedRun> movedRun_;
  void splitMovedRun();

  QTableWidget* ListView = nullptr;
  QTableView* listGrid = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QLineEdit* barcodeinputEdit = nullptr;
  QLineEdit* salesEdit = nullptr;
  QLabel* salesLbl = nullptr;
  QLabel* goodscountLbl = nullptr;
  QLabel* liushuiLbl = nullptr;
};

}  // namespace shop::till
