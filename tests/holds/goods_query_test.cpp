// The goods query: the search order, hidden goods, and taking a row into the sale.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

#include "cashier/dialogs/goodsquery_form.h"
#include "cashier/goodsquery/goods_query.h"
#include "common/ui/datagrid.h"
#include "tests/salekeys/sale_window_fixture.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/core/temp_shop.h"

using namespace shop;
using namespace shop::till;
using shop::test::Part;

namespace {

// Each good gets price 1, its own goods number and a hide flag; 0 means shown.
void Goods(db::Connection& c, const char* barcode, const char* no, const char* name, int hide = 0) {
  test::AddGoods(c, {.barcode = barcode, .name = name, .price = 1, .hide = hide, .goodsNo = no});
}

}  // namespace

TEST(GoodsQuery, SearchesBarcodeThenNumberThenName) {
  test::TempShop shop;
  db::Connection& c = shop.conn();
  Goods(c, "A12", "N1", "茶");
  Goods(c, "B", "X12", "12号");
  Goods(c, "ABC", "N2", "咖啡");
  Goods(c, "H12", "N3", "藏", -1);
  Goods(c, "50%", "P", "半价");
  struct Row {
    const char* name;
    const char* text;
    bool fuzzy;
    std::vector<std::string> barcodes;
  };
  // A fuzzy search tries barcode, then number, then name, and stops at the first field that
  // matches. "12" also matches B's number X12 and its name 12号, yet only A12 is listed. An exact
  // search compares whole fields and ignores case. '%' is matched literally, and hidden H12 is
  // never listed, even on an exact barcode match.
  const Row rows[] = {
      {"fuzzy: barcode first", "12", true, {"A12"}},
      {"fuzzy: number when no barcode", "X1", true, {"B"}},
      {"fuzzy: name last", "咖", true, {"ABC"}},
      {"exact: case ignored", "abc", false, {"ABC"}},
      {"exact: no part matches", "12", false, {}},
      {"exact: number", "x12", false, {"B"}},
      {"percent is a plain character", "%", true, {"50%"}},
      {"hidden goods never listed", "H12", false, {}},
      {"blank text: nothing", "  ", true, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::vector<std::string> got;
    for (const GoodsQueryRow& g : QueryGoods(c, r.text, r.fuzzy)) got.push_back(g.barcode);
    EXPECT_EQ(got, r.barcodes);
  }
}

TEST(GoodsQuery, ADoubleClickOnThePriceColumnAddsThatRowsGoods) {
  shop::test::SaleWindow t;
  till::TillWindowOptions o = t.options();
  QString tip;
  // runDialog plays the cashier: it queries the tea barcode, reads the result tip, puts the cursor
  // on column 8, takes the row, and returns the dialog's result.
  o.runDialog = [&](QDialog& d) {
    auto& f = static_cast<TgoodsqueryForm&>(d);
    Part<QLineEdit>(f, "queryEdit")->setText(QString::fromLatin1(shop::test::kTea));
    f.queryBtnClick();
    tip = Part<QLabel>(f, "tipLbl")->text();
    auto* grid = Part<ui::DataGrid>(f, "goodsqeyGrid");
    grid->setCurrentIndex(grid->model()->index(0, 8));  // 零售价
    f.takeCurrent();
    return static_cast<int>(d.result());
  };
  TmainForm& w = t.open(std::move(o));
  // GoodsQueryKey opens the dialog through runDialog, and the taken row becomes the sale's only
  // line.
  w.GoodsQueryKey();
  EXPECT_EQ(tip, QStringLiteral("1项结果符合查询要求"));
  ASSERT_EQ(t.rows(), 1);
  EXPECT_EQ(t.cell(0, kCellBarcode), shop::test::kTea);
}
