// 卡赠送设置 and 新增赠送方案: the lists, the delete question, and a new
// scheme put together box by box.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QPushButton>

#include "backoffice/card_classes/gift_settings_dialog.h"
#include "backoffice/card_classes/new_scheme_dialog.h"
#include "common/ui/datagrid.h"
#include "tests/support/backoffice/window_fixture.h"

namespace shop::test {
namespace {

// Seeds two classes, which get type ids 1 and 2 in insert order, one goods of g_type 1 and one
// service of g_type 2.
class GiftWindowsTest : public CardWindowTest {
 protected:
  void SetUp() override {
    CardWindowTest::SetUp();
    auto& c = shop.conn();
    c.exec("INSERT INTO mtype (mtype, mrate) VALUES ('金卡', 90)");
    c.exec("INSERT INTO mtype (mtype, mrate) VALUES ('银卡', 95)");
    c.exec("INSERT INTO goods (barcode, name, g_type) VALUES ('690001', '矿泉水', 1)");
    c.exec("INSERT INTO goods (barcode, name, g_type) VALUES ('S001', '洗剪吹', 2)");
  }
  // Writes a scheme and its gift straight into the tables. The gift amount is always 2, and the
  // goods is found by barcode, so an unknown barcode adds no gift row.
  void addScheme(const char* name, int typeId, const char* goodsBarcode) {
    shop.conn().exec(
        "INSERT INTO card_batch (type_id, mbatch, createdate, remark, enddate) VALUES (?, ?, '2026-12-01', "
        "'', "
        "'2027-01-01')",
        typeId, name);
    shop.conn().exec(
        "INSERT INTO card_gift (mbatch, goods_id, amount) SELECT ?, goods_id, 2 FROM goods WHERE barcode = ?",
        name, goodsBarcode);
  }
};

TEST_F(GiftWindowsTest, TheListShowsClassNamesAndTheGiftsOfTheSelectedScheme) {
  addScheme("开业礼", 1, "690001");
  // Type id 7 has no mtype row, so the list shows an empty class name for this scheme.
  addScheme("老客礼", 7, "S001");  // a class that is gone
  bo::TFrmCardGiftSet list(openDm(), mainForm());
  auto* schemes = Find<ui::DataGrid>(list, "batchGrid");
  auto* gifts = Find<ui::DataGrid>(list, "giftGrid");
  ASSERT_EQ(schemes->model()->rowCount(), 2);
  EXPECT_EQ(schemes->model()->index(0, 1).data().toString(), "金卡");
  EXPECT_EQ(schemes->model()->index(1, 1).data().toString(), "");
  EXPECT_EQ(schemes->model()->headerData(4, Qt::Horizontal).toString(), "有效日期");
  EXPECT_EQ(schemes->palette().color(QPalette::Highlight), QColor(0xA6, 0xCA, 0xF0));
  // The first scheme starts selected, so the gift grid already shows its gift before any click.
  EXPECT_EQ(gifts->model()->index(0, 0).data().toString(), "矿泉水");
  schemes->selectRowAt(1);
  ASSERT_EQ(gifts->model()->rowCount(), 1);
  EXPECT_EQ(gifts->model()->index(0, 1).data().toString(), "S001");
  EXPECT_EQ(gifts->model()->index(0, 2).data().toString(), "2");
}

TEST_F(GiftWindowsTest, DeleteRefusesASchemeInUseAndAsksForAFreeOne) {
  addScheme("开业礼", 1, "690001");
  addScheme("老客礼", 2, "S001");
  shop.conn().exec("INSERT INTO member (card_id, mbatch) VALUES ('8001', '开业礼')");
  bo::TFrmCardGiftSet list(openDm(), mainForm());
  auto* schemes = Find<ui::DataGrid>(list, "batchGrid");
  auto* del = Find<QPushButton>(list, "delBtn");
  // The first click acts on the starting selection, 开业礼, which a card uses, so it warns without
  // asking.
  del->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(), "已有会员卡使用此批次!不能删除!");
  schemes->selectRowAt(1);
  // The prompter's answer is set before the click that asks the question.
  prompter.answerNo();
  del->click();
  EXPECT_EQ(prompter.lastText(), "确定删除吗?");
  // Answering no leaves both schemes in place.
  EXPECT_EQ(schemes->model()->rowCount(), 2);
  prompter.answerYes();
  del->click();
  EXPECT_EQ(schemes->model()->rowCount(), 1);
  // Only 开业礼's gift remains, so deleting 老客礼 also took away its gift rows.
  EXPECT_EQ(shop.conn().scalarText("SELECT group_concat(mbatch) FROM card_gift"), "开业礼");
}

TEST_F(GiftWindowsTest, NewOpensTheSchemeDialogAndReadsTheListAgain) {
  bo::TFrmCardGiftSet list(openDm(), mainForm());
  // onDialog runs while the new-scheme dialog is open. Inserting a scheme there stands in for its
  // save, and the row count after the click shows that the list reads the table again.
  onDialog = [&](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), "新增赠送方案");
    addScheme("新方案", 1, "690001");
  };
  Find<QPushButton>(list, "addBtn")->click();
  // dialogs records each dialog that was opened, as its class name and title.
  EXPECT_EQ(dialogs, QStringList{"TFrmNewBatch:新增赠送方案"});
  EXPECT_EQ(Find<ui::DataGrid>(list, "batchGrid")->model()->rowCount(), 1);
}

// Opens TFrmNewBatch active. addGift types the goods text, leaves to the quantity box so the
// lookup runs, fills in the quantity and presses add.
class NewBatchTest : public GiftWindowsTest {
 protected:
  void SetUp() override {
    GiftWindowsTest::SetUp();
    form = std::make_unique<bo::TFrmNewBatch>(openDm());
    ShowActive(*form);
    name = Find<QLineEdit>(*form, "nameEdit");
    goods = Find<QLineEdit>(*form, "goodsEdit");
    qty = Find<QLineEdit>(*form, "qtyEdit");
    remark = Find<QLineEdit>(*form, "remarkEdit");
    add = Find<QPushButton>(*form, "addGiftBtn");
  }
  void TearDown() override {
    form.reset();
    GiftWindowsTest::TearDown();
  }
  void addGift(const char* text, const char* quantity) {
    TypeAndLeave(goods, QString::fromUtf8(text), qty);
    qty->setText(QString::fromUtf8(quantity));
    add->click();
  }
  std::unique_ptr<bo::TFrmNewBatch> form;
  QLineEdit *name = nullptr, *goods = nullptr, *qty = nullptr, *remark = nullptr;
  QPushButton* add = nullptr;
};

TEST_F(NewBatchTest, StartsAMonthAheadWithEveryClassAndATenCharacterName) {
  const QDate today = QDate::currentDate();
  // The end date starts one month after today.
  EXPECT_EQ(Find<QDateEdit>(*form, "endDateEdit")->date(), today.addMonths(1));
  auto* classes = Find<QComboBox>(*form, "classBox");
  ASSERT_EQ(classes->count(), 2);
  EXPECT_EQ(classes->itemText(1), "银卡");
  // The combo lists both classes but has none chosen.
  EXPECT_EQ(classes->currentIndex(), -1);
  EXPECT_EQ(name->maxLength(), 10);
}

TEST_F(NewBatchTest, EveryGiftColumnTitleFitsItsColumn) {
  QHeaderView* header = Find<ui::DataGrid>(*form, "giftGrid")->horizontalHeader();
  ASSERT_EQ(header->count(), 3);
  EXPECT_EQ(form->findChild<ui::DataGrid*>("giftGrid")->model()->headerData(0, Qt::Horizontal).toString(),
            "赠送商品/服务名称");
  // Each section is at least as wide as its size hint, so no column title is cut off.
  for (int c = 0; c < header->count(); ++c)
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << c;
}

TEST_F(NewBatchTest, EnterMovesOnFromBoxToBox) {
  name->setFocus(Qt::OtherFocusReason);
  // Enter in the name box moves focus on to the class box. In the remark box it moves focus away
  // with no message.
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_TRUE(Find<QComboBox>(*form, "classBox")->hasFocus());
  remark->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(remark, Qt::Key_Return);
  EXPECT_FALSE(remark->hasFocus());
  EXPECT_EQ(prompter.count(), 0);
}

TEST_F(NewBatchTest, ATakenNameIsClearedWithItsMessage) {
  addScheme("开业礼", 1, "690001");
  TypeAndLeave(name, QStringLiteral("开业礼"), remark);
  // The name check runs when focus leaves the box. WaitFor gives the single message up to 2000 ms
  // to appear.
  ASSERT_TRUE(WaitFor([&] { return prompter.count() == 1; }, 2000));
  EXPECT_EQ(prompter.lastText(), "批次号重复!");
  // The taken name is cleared and focus goes back to the name box so another name can be typed.
  EXPECT_EQ(name->text(), "");
  EXPECT_TRUE(name->hasFocus());
}

TEST_F(NewBatchTest, GiftsAreAddedByTheirRules) {
  // Pressing add before any goods has been found adds nothing.
  add->click();  // nothing found yet
  EXPECT_EQ(form->gifts().rowCount(), 0);
  TypeAndLeave(goods, QStringLiteral("无此商品"), qty);
  EXPECT_EQ(prompter.lastText(), "未找到此商品或者服务!");
  EXPECT_EQ(goods->text(), "");
  prompter.clear();
  // A quantity of 0 or an empty quantity adds no row and shows no message; focus just returns to
  // the quantity box.
  for (const char* q : {"0", ""}) {
    addGift("690001", q);
    EXPECT_TRUE(qty->hasFocus()) << q;
  }
  EXPECT_EQ(prompter.count(), 0);
  EXPECT_EQ(form->gifts().rowCount(), 0);
  addGift("690001", "2");
  addGift("洗剪吹", "1");
  ASSERT_EQ(form->gifts().rowCount(), 2);
  EXPECT_EQ(goods->text(), "");
  EXPECT_TRUE(goods->hasFocus());
  // S001 is the service already added by its name 洗剪吹, so the duplicate is caught by the goods
  // that was found, not by the typed text.
  addGift("S001", "3");
  EXPECT_EQ(prompter.lastText(), "商品或者服务重复!");
  EXPECT_EQ(form->gifts().rowCount(), 2);
  EXPECT_EQ(form->gifts().index(1, bo::GiftListModel::Name).data().toString(), "洗剪吹");
}

TEST_F(NewBatchTest, SaveStoresTheSchemeUnderTheNameTypedLast) {
  addGift("690001", "2");
  // Without a name, save does nothing and shows no message.
  Find<QPushButton>(*form, "saveBtn")->click();  // no name yet: nothing
  EXPECT_EQ(prompter.count(), 0);
  name->setText(QStringLiteral("开业礼"));
  Find<QComboBox>(*form, "classBox")->setCurrentIndex(1);
  remark->setText(QStringLiteral("开业"));
  Find<QPushButton>(*form, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), "新增成功!");
  EXPECT_EQ(form->result(), QDialog::Accepted);
  // Class index 1 is 银卡, stored as type_id 2. The name typed last is the one stored.
  EXPECT_EQ(rows("SELECT type_id, mbatch, remark FROM card_batch"), "2,开业礼,开业;");
  EXPECT_EQ(rows("SELECT mbatch, amount FROM card_gift"), "开业礼,2;");
}

TEST_F(NewBatchTest, ANameTakenMeanwhileIsRefusedInWords) {
  addGift("690001", "2");
  name->setText(QStringLiteral("开业礼"));
  // The clash appears only after the name was typed, so only the save can catch it. The dialog
  // stays open and keeps its gift.
  addScheme("开业礼", 1, "S001");  // another window saved it first
  Find<QPushButton>(*form, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), "批次号重复!");
  EXPECT_NE(form->result(), QDialog::Accepted);
  EXPECT_EQ(form->gifts().rowCount(), 1);
}

}  // namespace
}  // namespace shop::test
