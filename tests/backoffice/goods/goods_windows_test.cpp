// The catalogue's windows driven through their widgets: the goods page with
// its rights, tree and low stock, the query page, the editors, the stock-in
// and movement dialogs, the label window and the movement export.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "backoffice/goods/goods_edit_dialog.h"
#include "backoffice/goods/goods_entry_dialog.h"
#include "backoffice/goods/service_dialog.h"
#include "backoffice/labels/label_print_dialog.h"
#include "backoffice/main_window/main_form.h"
#include "backoffice/stock/stock_movement_dialog.h"
#include "common/services/labels/label_queue.h"
#include "common/ui/datagrid.h"
#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/order_fixture.h"
#include "tests/support/fake_printer.h"

namespace shop::test {
namespace {

using bo::TmainForm;

// Fixture for every test below: three classes and three goods seeded over the base shop, a main
// form built on demand, and a record of every dialog that form runs. `water` and `chips` keep the
// seeded row ids so tests can query those rows directly.
class GoodsWindowsTest : public BoTest {
 protected:
  // `BoTest::SetUp` must run first because it provides `shop.conn()`. The class rates 10, 5 and 8
  // come back later as the preset rates in the ribbon test.
  void SetUp() override {
    BoTest::SetUp();
    auto& c = shop.conn();
    c.exec("INSERT INTO g_class (class_name, add_rate, c_type) VALUES ('饮料', 10, 0)");
    c.exec("INSERT INTO g_class (class_name, add_rate, c_type) VALUES ('零食', 5, 0)");
    // Only this class has `c_type` 1, and the tree test expects it under the second top-level
    // node, while the two `c_type` 0 classes go under the first.
    c.exec("INSERT INTO g_class (class_name, add_rate, c_type) VALUES ('美发', 8, 1)");
    water = AddGoods(
        c,
        {.barcode = "690", .name = "矿泉水", .price = 2, .costprice = 1, .className = "饮料", .amount = 120});
    // Chips has an amount of 2 and water has 120, so chips is the only row the low-stock filter
    // keeps.
    chips = AddGoods(
        c,
        {.barcode = "691", .name = "薯片", .price = 6.5, .costprice = 3, .className = "零食", .amount = 2});
    // `S1` has `gType` 2, no cost and no amount, and serves as the service row in the tree, query,
    // service dialog and stock-in tests.
    AddGoods(c, {.barcode = "S1", .name = "剪发", .price = 30, .className = "美发", .gType = 2});
  }
  // The form held in `w` is destroyed ahead of the base teardown, so it goes before anything the
  // base fixture tears down.
  void TearDown() override {
    w.reset();
    BoTest::TearDown();
  }

  // Builds the main form logged in as the admin user, with full rights set by the flag, and
  // replaces any earlier form in `w`. Every dialog the form runs goes through `runDialog`, which
  // appends the dialog's object name to `dialogs` and then hands it to `onDialog` if one is set.
  TmainForm& window(bool fullAdmin = true) {
    bo::TDM& d = openDm();
    d.state().IsLoggedIn = true;
    d.state().CurrentUser = "管理员";
    d.state().IsFullAdmin = fullAdmin;
    bo::MainFormOptions o;
    o.versionText = "3.8";
    // `onDialog` is read when each dialog runs, not when the form is built. A test can therefore
    // call `window()` first and install the driver just before the click.
    o.runDialog = [this](QDialog& dlg) {
      dialogs << dlg.objectName();
      if (onDialog) onDialog(dlg);
    };
    w = std::make_unique<TmainForm>(d, o);
    return *w;
  }
  // Looks a widget up by object name anywhere below `in`. A missing one is reported as a failure
  // carrying the name, and `nullptr` comes back.
  template <typename T>
  static T* find(QObject* in, const char* name) {
    T* t = in->findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(t) << name;
    return t;
  }
  // Collects the display text of column `c`, top row first, so a whole column can be compared with
  // one `QStringList`.
  static QStringList column(QAbstractItemModel* m, int c) {
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, c).data().toString();
    return out;
  }
  // The text must match exactly one item anywhere in the tree, or the helper stops with a failure.
  // The item is made current and then `itemClicked` is emitted, since the page may read either the
  // current item or the signal.
  static void clickTree(QTreeWidget* tree, const QString& text) {
    const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1) << text.toStdString();
    tree->setCurrentItem(items[0]);
    Q_EMIT tree->itemClicked(items[0], 0);
  }

  // `dialogs` keeps the order in which dialogs ran, including nested ones. `onDialog` stays empty
  // unless a test drives the dialog.
  std::unique_ptr<TmainForm> w;
  QStringList dialogs;
  std::function<void(QDialog&)> onDialog;
  int64_t water = 0, chips = 0;
};

TEST_F(GoodsWindowsTest, GoodsPageShowsTheTreeAndFiltersByNodeAndLowStock) {
  QWidget* page = window().showPage("Goodsbrwsheet");
  auto* tree = find<QTreeWidget>(page, "classTreeView");
  // One top-level node holds the goods classes and the other holds the service classes.
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "所有商品");
  QStringList goodsChildren, serviceChildren;
  for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
    goodsChildren << tree->topLevelItem(0)->child(i)->text(0);
  for (int i = 0; i < tree->topLevelItem(1)->childCount(); ++i)
    serviceChildren << tree->topLevelItem(1)->child(i)->text(0);
  // Each branch ends with its own catch-all node after the seeded classes, in seed order.
  EXPECT_EQ(goodsChildren, (QStringList{"饮料", "零食", "未分类商品"}));
  EXPECT_EQ(serviceChildren, (QStringList{"美发", "未分类"}));
  auto* grid = find<ui::DataGrid>(page, "goods1dbGrid");
  EXPECT_EQ(grid->model()->columnCount(), 15);
  // Column 2 holds the name. The service row is absent from this grid, because services are listed
  // on the other stacked page.
  EXPECT_EQ(column(grid->model(), 2), (QStringList{"矿泉水", "薯片"}));
  auto* kucun = find<QComboBox>(page, "kucunCbx");
  // `setCurrentIndex` does not emit `activated`, because Qt sends that signal only on user
  // interaction. The test emits it by hand to run the page's filter.
  kucun->setCurrentIndex(1);
  Q_EMIT kucun->activated(1);
  // Index 1 is the low-stock choice: chips with an amount of 2 stays, and water with 120 drops
  // out.
  EXPECT_EQ(column(grid->model(), 2), (QStringList{"薯片"}));
  clickTree(tree, "饮料");
  // Clicking a tree node puts the stock filter back to all stock before the class filter applies,
  // so water shows again.
  EXPECT_EQ(kucun->currentText(), "所有库存");
  EXPECT_EQ(column(grid->model(), 2), (QStringList{"矿泉水"}));
  clickTree(tree, "美发");
  // A service class switches the stack to page 1, where `goods2Grid` lists services with the name
  // in column 1.
  EXPECT_EQ(find<QStackedWidget>(page, "goodsviewPage")->currentIndex(), 1);
  EXPECT_EQ(column(find<ui::DataGrid>(page, "goods2Grid")->model(), 1), (QStringList{"剪发"}));
}

TEST_F(GoodsWindowsTest, UsersWithoutFullRightsSeeNoCostAndCannotEditOrDelete) {
  QWidget* page = window(false).showPage("Goodsbrwsheet");
  auto* grid = find<ui::DataGrid>(page, "goods1dbGrid");
  // Column 8 is hidden when the window is opened without full rights.
  EXPECT_TRUE(grid->isColumnHidden(8));
  auto* menu = find<QMenu>(page, "goods1Popup");
  QStringList disabled;
  for (QAction* a : menu->actions())
    if (!a->isEnabled()) disabled << a->text();
  // Exactly these three popup actions are disabled, listed in menu order; the rest, including the
  // label action, stay enabled.
  EXPECT_EQ(disabled, (QStringList{"编辑记录", "删除记录", "库存清零"}));
  EXPECT_FALSE(find<QToolButton>(page, "goodsDelBtn")->isEnabled());
  // Adding stays open to this user, so the add button still runs `TaddGoodsForm` while a row is
  // selected.
  grid->selectRowAt(0);
  find<QToolButton>(page, "goodsAddBtn")->click();
  EXPECT_EQ(dialogs, QStringList{"TaddGoodsForm"});
  Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
  EXPECT_EQ(dialogs.size(), 1);  // no editor for this user
}

TEST_F(GoodsWindowsTest, DeletingSelectedGoodsAsksAndHidesSoldOnes) {
  // Chips gets one sale and water gets none, so the two selected rows are handled differently by
  // the delete.
  AddOrder(shop.conn(),
           {.orderId = "60301090000", .date = "2026-03-01 09:00:00", .lines = {{chips, "691", 1, 6.5}}});
  QWidget* page = window().showPage("Goodsbrwsheet");
  auto* grid = find<ui::DataGrid>(page, "goods1dbGrid");
  grid->selectAll();
  // The answer is queued before the click, because the confirmation is asked during the click
  // itself.
  prompter.answerYes();
  find<QToolButton>(page, "goodsDelBtn")->click();
  EXPECT_EQ(prompter.boxes().at(0).text, "是否确认删除选中数据？");
  EXPECT_EQ(grid->model()->rowCount(), 0);
  // Both rows leave the grid, but only chips is still in the table, with `hide` set to -1. Water,
  // which was never sold, is removed outright: the concatenation yields the single value "薯片-1".
  EXPECT_EQ(shop.conn().scalarText("SELECT group_concat(name || hide) FROM goods WHERE g_type = 1"),
            "薯片-1");
}

TEST_F(GoodsWindowsTest, LabelsQueuedFromTheGoodsList) {
  QWidget* page = window().showPage("Goodsbrwsheet");
  auto* grid = find<ui::DataGrid>(page, "goods1dbGrid");
  // Row 1 is chips, per the name order checked in the tree test.
  grid->selectRowAt(1);
  prompter.answerInput(QString("3"));
  // Action 3 of the popup queues labels. The count typed into the prompt ("3") becomes that many
  // rows in `barcode` for code 691.
  find<QMenu>(page, "goods1Popup")->actions().at(3)->trigger();
  EXPECT_EQ(prompter.boxes().at(0).caption, "加入到待打印条码中 ");
  EXPECT_EQ(prompter.boxes().at(0).detail, "2");
  EXPECT_EQ(prompter.lastText(), "已添加到待打印条码中，请在“条码打印”中打印出来");
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM barcode WHERE goods_No = '691'"), "3");
  // Cancelling the count prompt leaves only that prompt: no follow-up message, and the queue stays
  // at 3 rows.
  prompter.clear();
  prompter.answerInput(std::nullopt);
  find<QMenu>(page, "goods1Popup")->actions().at(3)->trigger();
  EXPECT_EQ(prompter.count(), 1);  // cancelled: nothing queued, no closing message
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM barcode"), "3");
}

TEST_F(GoodsWindowsTest, QueryPageFindsAndHidesCostWithoutFullRights) {
  QWidget* page = window(false).showPage("goodsquerysheet");
  auto* edit = find<QLineEdit>(page, "queryEdit");
  auto* grid = find<ui::DataGrid>(page, "goodsqeyGrid");
  // Without full rights the query grid hides column 10; the goods page hides column 8.
  EXPECT_TRUE(grid->isColumnHidden(10));
  edit->setText("薯");
  // The `mohuChk` box lets the partial text "薯" match "薯片", and Return runs the query.
  find<QCheckBox>(page, "mohuChk")->setChecked(true);
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(column(grid->model(), 2), (QStringList{"薯片"}));
  edit->setText("剪发");
  // The query finds no row for the service's name, and the first popup action stays disabled for
  // this user.
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_FALSE(find<QMenu>(page, "goodsqrypopMenu")->actions().at(0)->isEnabled());
}

// A save in a dialog reaches the page it changes: the query shown runs
// again, and a class added from the entry dialog shows in the tree.
TEST_F(GoodsWindowsTest, GoodsSavedFromTheQueryPageShowInTheQueryAgain) {
  QWidget* page = window().showPage("goodsquerysheet");
  auto* edit = find<QLineEdit>(page, "queryEdit");
  auto* grid = find<ui::DataGrid>(page, "goodsqeyGrid");
  edit->setText("薯");
  find<QCheckBox>(page, "mohuChk")->setChecked(true);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(column(grid->model(), 2), (QStringList{"薯片"}));
  // The editor is driven through `onDialog`: rename, then OK. After the double-click the grid
  // already shows the new name without pressing Return again, which shows the query ran once more
  // after the save.
  onDialog = [&](QDialog& d) {
    find<QLineEdit>(&d, "nameEdit")->setText("薯条");
    find<QPushButton>(&d, "okBtn")->click();
  };
  Q_EMIT grid->doubleClicked(grid->model()->index(0, 0));
  EXPECT_EQ(dialogs, QStringList{"TgoodsEditForm"});
  EXPECT_EQ(column(grid->model(), 2), (QStringList{"薯条"}));
}

TEST_F(GoodsWindowsTest, ClassAddedFromTheGoodsEntryShowsInTheTree) {
  QWidget* page = window().showPage("Goodsbrwsheet");
  // Both dialogs come through the same hook. The class button inside the entry dialog runs
  // `TclassFrm` as a nested dialog, so `dialogs` records the outer dialog first.
  onDialog = [&](QDialog& d) {
    if (d.objectName() == "TaddGoodsForm") {
      find<QPushButton>(&d, "gclassBtn")->click();
    } else if (d.objectName() == "TclassFrm") {
      find<QLineEdit>(&d, "nameEdit")->setText("日用");
      find<QLineEdit>(&d, "rateEdit")->setText("5");
      find<QPushButton>(&d, "cxButton1")->click();
    }
  };
  find<QToolButton>(page, "goodsAddBtn")->click();
  EXPECT_EQ(dialogs, (QStringList{"TaddGoodsForm", "TclassFrm"}));
  QTreeWidgetItem* goods = find<QTreeWidget>(page, "classTreeView")->topLevelItem(0);
  QStringList children;
  for (int i = 0; i < goods->childCount(); ++i) children << goods->child(i)->text(0);
  // The new class appears under the goods branch as soon as the nested dialog saves, while the
  // entry dialog is still the one being run.
  EXPECT_TRUE(children.contains("日用")) << children.join(",").toStdString();
}

TEST_F(GoodsWindowsTest, ServiceDialogStaysOpenAndUpdatesItsRow) {
  bo::TDM& d = openDm();
  const int64_t cut =
      std::get<int64_t>(*shop.conn().scalar("SELECT goods_id FROM goods WHERE barcode = 'S1'"));
  // The dialog opens on the existing service row `cut`.
  bo::TSvrEditForm dlg(d.conn(), {cut, true, {}}, QDate(2026, 3, 1), {});
  auto* price = find<QLineEdit>(&dlg, "priceEdit");
  price->setText("40");
  find<QPushButton>(&dlg, "cxButton1")->click();
  EXPECT_EQ(prompter.lastText(), "名称为\"剪发\"的服务项目已保存。");
  // A save reports success but does not accept the dialog, so the same window can be edited and
  // saved again.
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  price->setText("45");
  find<QPushButton>(&dlg, "cxButton1")->click();
  // The second save updates the same row, not a new one: the price reads 45.0 and `rowId()` is
  // still `cut`.
  EXPECT_EQ(shop.conn().scalarText("SELECT group_concat(price) FROM goods WHERE barcode = 'S1'"), "45.0");
  EXPECT_EQ(dlg.rowId(), cut);
}

TEST_F(GoodsWindowsTest, ServiceDialogReentryUpdatesTheStoredServiceAndRefusesBuiltIns) {
  bo::TDM& d = openDm();
  bo::TSvrEditForm dlg(d.conn(), {}, QDate(2026, 3, 1), {});
  auto* code = find<QLineEdit>(&dlg, "barcodeinputEdit");
  code->setText("bk");
  // "bk" is refused as a code taken by a built-in service, and the code field is emptied.
  dlg.barcodeinputEditExit();
  EXPECT_EQ(prompter.lastText(), "系统自带服务已占用,不能新增!");
  EXPECT_TRUE(code->text().isEmpty());
  code->setText("S1");
  prompter.answerYes();
  // Entering an existing service's code asks whether to reuse it; the queued yes loads "剪发" into
  // the form.
  dlg.barcodeinputEditExit();
  EXPECT_EQ(find<QLineEdit>(&dlg, "nameEdit")->text(), "剪发");
  find<QLineEdit>(&dlg, "priceEdit")->setText("33");
  find<QPushButton>(&dlg, "cxButton1")->click();
  // The save updates the stored service instead of adding a second one: there is still one `S1`
  // row, now priced 33.0.
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) || '|' || max(price) FROM goods WHERE barcode = 'S1'"),
            "1|33.0");
}

TEST_F(GoodsWindowsTest, StockInRestocksWithTheAverageCostAndStaysOpen) {
  bo::TDM& d = openDm();
  // Water is set to a cost of 10 and an amount of 5, so the average below comes out to round
  // numbers.
  shop.conn().exec("UPDATE goods SET costprice = 10, amount = 5 WHERE goods_id = ?", water);
  int refreshed = 0;
  // The options put the class box on "零食", and the callback counts refreshes of the page behind
  // the dialog.
  bo::TaddGoodsForm dlg(d.conn(), {true, "零食"}, QDate(2026, 3, 1), [&] { ++refreshed; }, {});
  EXPECT_EQ(find<QComboBox>(&dlg, "classCbx")->currentText(), "零食");
  find<QLineEdit>(&dlg, "barcodeinputEdit")->setText("690");
  prompter.answerYes();
  // A known goods code asks whether to restock. The yes loads the stored amount and cost and marks
  // the item as existing.
  dlg.barcodeinputEditExit();
  EXPECT_EQ(prompter.lastText(), "此编号已存在，可能此商品已经录入，是否进行补货操作？");
  EXPECT_EQ(find<QLabel>(&dlg, "kucunLbl")->text(), "库存:5");
  EXPECT_EQ(find<QLineEdit>(&dlg, "costpriceEdit")->text(), "10.00");
  EXPECT_TRUE(dlg.restock().IsExistingItem);
  find<QLineEdit>(&dlg, "costpriceEdit")->setText("12");
  find<QLineEdit>(&dlg, "amountEdit")->setText("5");
  find<QCheckBox>(&dlg, "avgPriceChk")->setChecked(true);
  // With averaging on, the new cost is the stock-weighted mean: (10·5 + 12·5) / (5 + 5) = 11, and
  // the amount becomes 5 + 5 = 10.
  find<QPushButton>(&dlg, "cxButton1")->click();
  EXPECT_EQ(prompter.lastText(), "条码为：690名称为\"矿泉水\"的商品已入库。");
  EXPECT_EQ(shop.conn().scalarText("SELECT costprice || '|' || amount FROM goods WHERE goods_id = ?", water),
            "11.0|10.0");
  // One save triggers one refresh. The form then clears the code and the existing-item mark but
  // keeps the averaging box for the next item.
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(find<QLineEdit>(&dlg, "barcodeinputEdit")->text().isEmpty());
  EXPECT_TRUE(find<QCheckBox>(&dlg, "avgPriceChk")->isChecked());  // kept for the next item
  EXPECT_FALSE(dlg.restock().IsExistingItem);
}

TEST_F(GoodsWindowsTest, StockInForAUserWithoutFullRightsKeepsTheStoredCost) {
  bo::TDM& d = openDm();
  bo::TaddGoodsForm dlg(d.conn(), {false, {}}, QDate(2026, 3, 1), {}, {});
  find<QLineEdit>(&dlg, "barcodeinputEdit")->setText("691");
  prompter.answerYes();
  dlg.barcodeinputEditExit();
  // Without full rights the stored cost is never loaded into the field, and averaging is disabled.
  EXPECT_TRUE(find<QLineEdit>(&dlg, "costpriceEdit")->text().isEmpty());
  EXPECT_FALSE(find<QCheckBox>(&dlg, "avgPriceChk")->isEnabled());
  find<QLineEdit>(&dlg, "amountEdit")->setText("4");
  find<QPushButton>(&dlg, "cxButton1")->click();
  // Restocking 4 onto chips' 2 gives 6, and the cost stays at the stored 3 even though the cost
  // field was left blank.
  EXPECT_EQ(shop.conn().scalarText("SELECT costprice || '|' || amount FROM goods WHERE goods_id = ?", chips),
            "3.0|6.0");
  // A service's code is refused.
  find<QLineEdit>(&dlg, "barcodeinputEdit")->setText("S1");
  dlg.barcodeinputEditExit();
  // `S1` is a service code, so the goods entry dialog refuses it.
  EXPECT_EQ(prompter.lastText(), "此编号与服务编号重复，请返回修改");
}

TEST_F(GoodsWindowsTest, MovementDialogLooksUpPicksAndSaves) {
  // A second row with code 690 makes the lookup ambiguous, so the dialog shows a pick list instead
  // of choosing a row itself.
  AddGoods(shop.conn(), {.barcode = "690", .name = "大瓶水", .price = 5, .amount = 10});
  bo::TDM& d = openDm();
  bo::TaddyidongForm dlg(d.conn(), QDate(2026, 3, 1));
  auto* code = find<QLineEdit>(&dlg, "DBEdit1");
  code->setText("nope");
  dlg.barcodeEnter();
  EXPECT_EQ(prompter.lastText(), "未找到此商品!");
  code->setText("690");
  // The two 690 rows fill the now-visible list. Return on row 1 picks "大瓶水" into the name field.
  dlg.barcodeEnter();
  auto* list = find<QTableWidget>(&dlg, "listGrid");
  EXPECT_FALSE(list->isHidden());
  EXPECT_EQ(list->rowCount(), 2);
  list->setCurrentCell(1, 0);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(find<QLineEdit>(&dlg, "DBEdit2")->text(), "大瓶水");
  find<QLineEdit>(&dlg, "DBEdit3")->setText("3");
  find<QComboBox>(&dlg, "DBComboBox1")->setCurrentText("赠送");
  find<QPushButton>(&dlg, "OKbtn")->click();
  EXPECT_TRUE(dlg.savedId());
  // A movement of 3 of type "赠送" lowers 大瓶水 from 10 to 7 and leaves water, which shares the code,
  // at 120.
  EXPECT_EQ(shop.conn().scalarText("SELECT amount FROM goods WHERE name = '大瓶水'"), "7");
  EXPECT_EQ(shop.conn().scalarText("SELECT amount FROM goods WHERE goods_id = ?", water), "120");
}

TEST_F(GoodsWindowsTest, MovementDialogSaysWhatIsMissingAndEscLeavesNothing) {
  bo::TDM& d = openDm();
  bo::TaddyidongForm dlg(d.conn(), QDate(2026, 3, 1));
  // OK with no goods chosen is refused with a message, before anything is written.
  find<QPushButton>(&dlg, "OKbtn")->click();
  EXPECT_EQ(prompter.lastText(), "请先输入条形码并选择商品");
  auto* code = find<QLineEdit>(&dlg, "DBEdit1");
  code->setText("691");
  dlg.barcodeEnter();
  // Another code forgets the choice.
  QTest::keyClick(code, Qt::Key_1);
  EXPECT_FALSE(dlg.chosen());
  dlg.show();
  QTest::keyClick(&dlg, Qt::Key_Escape);
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  // Escape rejects the dialog, and no movement row is written.
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM goodschange"), "0");
}

TEST_F(GoodsWindowsTest, MovementPageAddsDeletesAndExports) {
  QWidget* page = window().showPage("yidongsheet");
  // The driver records a movement of 2 of chips as "损坏" by calling the dialog's handlers directly.
  onDialog = [&](QDialog& dlg) {
    auto* f = static_cast<bo::TaddyidongForm*>(&dlg);
    find<QLineEdit>(f, "DBEdit1")->setText("691");
    f->barcodeEnter();
    find<QLineEdit>(f, "DBEdit3")->setText("2");
    find<QComboBox>(f, "DBComboBox1")->setCurrentText("损坏");
    f->OKbtnClick();
  };
  find<QPushButton>(page, "addYidongBtn")->click();
  auto* grid = find<ui::DataGrid>(page, "yidongGrid");
  ASSERT_EQ(grid->model()->rowCount(), 1);
  EXPECT_EQ(grid->footerText(0), "合计:");
  // The footer labels column 0 and sums column 3: one movement of 2 gives "2".
  EXPECT_EQ(grid->footerText(3), "2");
  // The answered path has no extension, and the export writes the file with ".xlsx" added,
  // reporting its native path.
  prompter.answerPath(shop.file("异动"));
  find<QPushButton>(page, "exportYidongBtn")->click();
  EXPECT_TRUE(QFile::exists(shop.file("异动.xlsx")));
  EXPECT_EQ(prompter.lastText(), "已导出到 " + QDir::toNativeSeparators(shop.file("异动.xlsx")));
  grid->selectRowAt(0);
  prompter.answerYes();
  find<QPushButton>(page, "delYidongBtn")->click();
  EXPECT_EQ(grid->model()->rowCount(), 0);
  // Chips began at 2 and lost 2 to the movement. Its amount is still 0 after the movement record
  // is deleted.
  EXPECT_EQ(shop.conn().scalarText("SELECT amount FROM goods WHERE goods_id = ?", chips), "0");
}

TEST_F(GoodsWindowsTest, LabelWindowPreviewsQueuesAndPrints) {
  bo::TDM& d = openDm();
  FakePrinter printer;
  // The printer fake records the last job and can be told to fail, which the end of this test
  // uses.
  bo::TFrmBarcodePrt dlg(d.connectionSource(), printer);
  auto* preview = find<QLabel>(&dlg, "preview");
  EXPECT_EQ(preview->size(), QSize(120, 90));
  find<QLineEdit>(&dlg, "Edit1")->setText("50");
  find<QLineEdit>(&dlg, "Edit2")->setText("25");
  // The exit handlers are called directly to apply the typed size. A 50 × 25 mm label turns the
  // 120 × 90 preview into 150 × 75.
  dlg.Edit1Exit();
  dlg.Edit2Exit();
  EXPECT_EQ(preview->size(), QSize(150, 75));
  find<QPushButton>(&dlg, "cxButton1")->click();
  EXPECT_EQ(find<QStackedWidget>(&dlg, "cxPageControl1")->currentIndex(), 1);
  auto* bar = find<QLineEdit>(&dlg, "barEdit");
  // The code field turns typed letters into capitals.
  QTest::keyClicks(bar, "ab12");
  EXPECT_EQ(bar->text(), "AB12");
  find<QLineEdit>(&dlg, "Edit3")->setText("标签");
  find<QLineEdit>(&dlg, "Edit4")->setText("15");
  find<QLineEdit>(&dlg, "iEdit")->setText("3");
  // With a count of 3, three queued rows appear, and the form resets the count to 1 and clears the
  // code.
  find<QPushButton>(&dlg, "cxButton6")->click();
  auto* grid = find<ui::DataGrid>(&dlg, "DBGridEh1");
  EXPECT_EQ(grid->model()->rowCount(), 3);
  // Prices show as money.
  EXPECT_EQ(grid->model()->index(0, 2).data().toString(), "￥15.00");
  EXPECT_EQ(find<QLineEdit>(&dlg, "iEdit")->text(), "1");
  EXPECT_TRUE(bar->text().isEmpty());
  // Printing sends one 50 × 25 mm page per queued label, then empties the queue. A second print
  // with an empty queue only says so.
  find<QPushButton>(&dlg, "cxButton3")->click();
  ASSERT_TRUE(printer.lastPrinted());
  EXPECT_EQ(printer.lastPrinted()->pageMm, QSizeF(50, 25));
  EXPECT_EQ(printer.lastPrinted()->pages, 3);
  EXPECT_EQ(grid->model()->rowCount(), 0);
  EXPECT_EQ(prompter.lastText(), "已打印3张标签，已从待打印列表中移除");
  find<QPushButton>(&dlg, "cxButton3")->click();
  EXPECT_EQ(prompter.lastText(), "没有待打印的标签");
  // A label too narrow for its code prints nothing and says why.
  (void)bo::QueueLabels(d.conn(), "6901234567892", "y", 1, 1);
  find<QLineEdit>(&dlg, "Edit1")->setText("20");
  // A width of 20 mm is below the 28 mm this 13-digit code needs, so nothing prints and the queued
  // row stays.
  find<QPushButton>(&dlg, "cxButton3")->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(prompter.lastText(), "标签宽度不够，条码“6901234567892”至少要28毫米宽");
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM barcode"), "1");
  bo::ClearLabels(d.conn());
  find<QLineEdit>(&dlg, "Edit1")->setText("50");
  // A printer that fails keeps the queue.
  (void)bo::QueueLabels(d.conn(), "X1", "x", 1, 2);
  printer.failAtStart = true;
  find<QPushButton>(&dlg, "cxButton3")->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Error);
  EXPECT_EQ(shop.conn().scalarText("SELECT count(*) FROM barcode"), "2");
}

TEST_F(GoodsWindowsTest, RibbonAddOpensTheDialogOfTheSelectedNodeWithItsClass) {
  TmainForm& main = window();
  QWidget* page = main.showPage("Goodsbrwsheet");
  auto* tree = find<QTreeWidget>(page, "classTreeView");
  QStringList presets;
  // Plain `findChild` is used so that a dialog without these widgets records an empty part instead
  // of failing the lookup.
  onDialog = [&](QDialog& d) {
    auto* c = d.findChild<QComboBox*>("classCbx");
    auto* rate = d.findChild<QLineEdit*>("rateEdit");
    // The class and its default points rate, as if it had been picked.
    presets << (c ? c->currentText() : QString()) + "/" + (rate ? rate->text() : QString());
  };
  clickTree(tree, "美发");
  main.button("goodsAddBtn")->click();
  clickTree(tree, "零食");
  main.button("goodsAddBtn")->click();
  clickTree(tree, "所有商品");
  main.button("goodsAddBtn")->click();
  main.showPage("yidongsheet");
  main.button("goodsAddBtn")->click();
  EXPECT_EQ(dialogs, (QStringList{"TSvrEditForm", "TaddGoodsForm", "TaddGoodsForm", "TaddGoodsForm"}));
  // A class node presets its class and rate: 美发 gives 8 and 零食 gives 5. The root node, and the
  // same ribbon button on the movement page, open the goods dialog with nothing preset.
  EXPECT_EQ(presets, (QStringList{"美发/8", "零食/5", "/", "/"}));
}

TEST_F(GoodsWindowsTest, GoodsEditorKeepsItsContentsWhenTheSaveIsRefused) {
  bo::TDM& d = openDm();
  bo::TgoodsEditForm dlg(d.conn(), chips, true, QDate(2026, 3, 1), {});
  find<QLineEdit>(&dlg, "nameEdit")->setText("新薯片");
  // "1..2" is not a number, so the sold field fails validation.
  find<QLineEdit>(&dlg, "soldEdit")->setText("1..2");
  find<QPushButton>(&dlg, "okBtn")->click();
  EXPECT_EQ(prompter.lastText(), "已卖出输入不正确，请返回修改");
  EXPECT_NE(dlg.result(), QDialog::Accepted);
  EXPECT_EQ(find<QLineEdit>(&dlg, "nameEdit")->text(), "新薯片");
  // The refused save neither accepts the dialog nor writes anything; the typed name stays in the
  // form and the stored name is unchanged.
  EXPECT_EQ(shop.conn().scalarText("SELECT name FROM goods WHERE goods_id = ?", chips), "薯片");
}

TEST_F(GoodsWindowsTest, GoodsEditorForAUserWithoutFullRightsNeverShowsOrBlanksTheCost) {
  bo::TDM& d = openDm();
  int saved = 0;
  bo::TgoodsEditForm dlg(d.conn(), chips, false, QDate(2026, 3, 1), [&] { ++saved; });
  // Without full rights the cost field stays empty and hidden.
  EXPECT_TRUE(find<QLineEdit>(&dlg, "costpriceEdit")->text().isEmpty());
  EXPECT_TRUE(find<QLineEdit>(&dlg, "costpriceEdit")->isHidden());
  find<QPushButton>(&dlg, "okBtn")->click();
  EXPECT_EQ(saved, 1);
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  // Saving with that empty field leaves the stored cost at 3, and the saved callback runs once.
  EXPECT_EQ(shop.conn().scalarText("SELECT costprice FROM goods WHERE goods_id = ?", chips), "3");
}

}  // namespace
}  // namespace shop::test
