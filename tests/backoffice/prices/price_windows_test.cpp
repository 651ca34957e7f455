// The price pages and the time-slot dialog: search, the dialog's boxes and
// messages, special prices, promotions and the conversion with its upload.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTableView>

#include "backoffice/prices/offer_price_page.h"
#include "backoffice/prices/price_columns.h"
#include "backoffice/prices/promotions_page.h"
#include "backoffice/prices/time_slot_price_dialog.h"
#include "backoffice/prices/time_slot_price_page.h"
#include "common/core/net/request_form.h"
#include "common/services/members/member_upload.h"
#include "common/ui/datagrid.h"
#include "common/ui/moneyedit.h"
#include "tests/support/backoffice/window_fixture.h"

namespace shop::test {
namespace {

class PriceWindowsTest : public CardWindowTest {
 protected:
  void SetUp() override {
    // SetUp adds three goods, two of them sharing barcode 690002, and one time-slot price for
    // goods 11 from 09:00 to 12:00.
    CardWindowTest::SetUp();
    auto& c = shop.conn();
    c.exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, g_type) VALUES (11, '690001', 'YL001', "
        "'矿泉水', 1)");
    c.exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, g_type) VALUES (12, '690002', 'YL002', "
        "'绿茶', 1)");
    c.exec(
        "INSERT INTO goods (goods_id, barcode, goods_no, name, g_type) VALUES (13, '690002', 'YL003', "
        "'红茶', 1)");
    c.exec(
        "INSERT INTO goods_price (goods_id, price, price2, from_time, to_time) VALUES (11, 1.5, 1.2, "
        "'09:00:00', "
        "'12:00:00')");
  }
  // Reads every slot in p_id order; in the text, fields are joined by commas and each row ends in
  // a semicolon.
  std::string slotRows() {
    return rows("SELECT goods_id, price, price2, from_time, to_time FROM goods_price ORDER BY p_id");
  }
};

TEST_F(PriceWindowsTest, TheDialogFindsGoodsByBarcodeAndSavesTheSlot) {
  // A dialog given an empty slot is titled for adding and starts at hour 12.
  bo::TFrmAddPrice d(openDm(), {});
  ShowActive(d);
  EXPECT_EQ(d.windowTitle(), "新增时段价格");
  auto* barcode = Find<QLineEdit>(d, "barcodeEdit");
  EXPECT_TRUE(barcode->hasFocus());
  EXPECT_EQ(Find<bo::HourBox>(d, "startHourBox")->text(), "12");
  // Saving before any goods has been found is refused with an info box.
  Find<QPushButton>(d, "saveBtn")->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Info);
  EXPECT_EQ(prompter.lastText(), "未找到此商品,请重新输入!");

  barcode->setText("999");
  QTest::keyClick(barcode, Qt::Key_Return);
  EXPECT_EQ(prompter.lastText(), "未找到此商品,请重新输入!");
  // A barcode that matches nothing stays selected, so the next typing replaces it.
  EXPECT_EQ(barcode->selectedText(), "999");

  barcode->setText("690002");  // two items share it: the pick list
  QTest::keyClick(barcode, Qt::Key_Return);
  auto* pick = Find<QTableView>(d, "pickGrid");
  ASSERT_TRUE(pick->isVisible());
  ASSERT_EQ(pick->model()->rowCount(), 2);
  // Row 1 of the pick list is goods 13; choosing it fills in the name, stores the goods ID and
  // hides the list.
  pick->selectRow(1);
  QTest::keyClick(pick, Qt::Key_Return);
  EXPECT_EQ(Find<QLineEdit>(d, "nameEdit")->text(), "红茶");
  EXPECT_EQ(d.slot().GdsID, "13");
  EXPECT_FALSE(pick->isVisible());

  auto* price = Find<QLineEdit>(d, "priceEdit");
  // After a pick the focus moves on to the price box.
  EXPECT_TRUE(price->hasFocus());
  price->setText("8.5");
  Find<QPushButton>(d, "saveBtn")->click();
  // The member price box is still empty, so the save is refused and the focus goes to that box.
  EXPECT_EQ(prompter.lastText(), "会员价格式不正确,请重新输入!");
  EXPECT_TRUE(Find<QLineEdit>(d, "price2Edit")->hasFocus());
  Find<QLineEdit>(d, "price2Edit")->setText("8");
  Find<bo::HourBox>(d, "startHourBox")->setValue(8);
  Find<bo::HourBox>(d, "endHourBox")->setValue(9);
  Find<QPushButton>(d, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), "保存成功!");
  EXPECT_EQ(d.result(), QDialog::Accepted);
  // The new slot follows the one from SetUp, with hours 8 and 9 stored as 08:00:00 and 09:00:00.
  EXPECT_EQ(slotRows(), "11,1.5,1.2,09:00:00,12:00:00;13,8.5,8,08:00:00,09:00:00;");
}

TEST_F(PriceWindowsTest, ABarcodeTypedAnewForgetsTheItemFound) {
  // The slot starts out pointing at goods 11 and its barcode, as if an item had already been
  // found.
  bo::AddPriceSlot s;
  s.GdsID = "11";
  s.barcode = "690001";
  s.price = "1";
  s.price2 = "1";
  bo::TFrmAddPrice d(openDm(), s);
  ShowActive(d);
  // Typing changes the barcode, so the slot's goods ID is no longer used and the save looks up the
  // new text, finds nothing and leaves only the row from SetUp.
  QTest::keyClicks(Find<QLineEdit>(d, "barcodeEdit"), "9");
  Find<QPushButton>(d, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), "未找到此商品,请重新输入!");
  EXPECT_EQ(slotRows(), "11,1.5,1.2,09:00:00,12:00:00;");
}

TEST_F(PriceWindowsTest, ThePageSearchesChangesAndDeletes) {
  bo::TmainForm& w = mainForm();
  auto* page = qobject_cast<bo::TpricePage*>(w.showPage("pricesheet"));
  ASSERT_NE(page, nullptr);
  ShowActive(w);
  // pageActivated loads the list and puts the focus on the search box.
  page->pageActivated();
  EXPECT_TRUE(Find<QLineEdit>(*page, "priceQryEdit")->hasFocus());
  ASSERT_EQ(page->model().rowCount(), 1);
  EXPECT_EQ(page->model().text(0, bo::PriceSlotCol::Price), "￥1.50");
  EXPECT_EQ(page->model().text(0, bo::PriceSlotCol::GoodsNo), "YL001");

  bo::AddPriceSlot shown;
  // onDialog receives each dialog the page opens, and dialogs records its class and title.
  onDialog = [&](QDialog& d) { shown = static_cast<bo::TFrmAddPrice&>(d).slot(); };
  auto* grid = Find<ui::DataGrid>(*page, "priceGrid");
  // A double-click opens the dialog titled for a change and filled from the row: goods 11, price
  // 1.5, hours 9 to 12.
  emit grid->doubleClicked(grid->model()->index(0, 0));
  ASSERT_EQ(dialogs, QStringList{"TFrmAddPrice:修改价格"});
  EXPECT_EQ(shown.GdsID, "11");
  EXPECT_EQ(shown.price, "1.5");
  EXPECT_EQ(shown.startHour, 9);
  EXPECT_EQ(shown.endHour, 12);
  QStringList items;
  for (QAction* a : page->contextMenu()->actions()) items << a->text();
  EXPECT_EQ(items, (QStringList{"新增价格", "修改价格", "删除价格"}));

  // The plain search finds nothing for "6900", while with the fuzzy box checked the one listed
  // slot is found again.
  Find<QLineEdit>(*page, "priceQryEdit")->setText("6900");
  page->priceQryBtnClick();
  EXPECT_EQ(page->model().rowCount(), 0);
  Find<QCheckBox>(*page, "fuzzyCheck")->setChecked(true);
  page->priceQryBtnClick();
  EXPECT_EQ(page->model().rowCount(), 1);

  // The first box asks for confirmation and is answered yes; the last one reports the delete,
  // after which both the list and the table are empty.
  prompter.answerYes();
  page->delPriceClick();
  EXPECT_EQ(prompter.boxes().at(0).text, "确定要删除该记录吗?");
  EXPECT_EQ(prompter.lastText(), "删除成功!");
  EXPECT_EQ(page->model().rowCount(), 0);
  EXPECT_EQ(slotRows(), "");
}

// The other program, or another window, removed the row after the list was read.
TEST_F(PriceWindowsTest, ADeleteWhoseRowIsGoneSaysSo) {
  bo::TmainForm& w = mainForm();
  auto* page = qobject_cast<bo::TpricePage*>(w.showPage("pricesheet"));
  ASSERT_NE(page, nullptr);
  page->pageActivated();
  ASSERT_EQ(page->model().rowCount(), 1);
  // The row is removed after the page read it, so the delete finds nothing, warns, and reloads the
  // list.
  shop.conn().exec("DELETE FROM goods_price");
  prompter.answerYes();
  page->delPriceClick();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(), "该记录已不存在，请刷新后再试");
  EXPECT_EQ(page->model().rowCount(), 0) << "the list is read again";

  // A special price removed after its page read the list gets the same warning.
  shop.conn().exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (3, '金卡', 90)");
  shop.conn().exec("INSERT INTO tejia (goods_id, mtype_id, tprice) VALUES (11, 3, 1.2)");
  bo::TtejiaPage tejia(openDm(), nullptr);
  tejia.pageActivated();
  ASSERT_EQ(tejia.model().rowCount(), 1);
  shop.conn().exec("DELETE FROM tejia");
  prompter.answerYes();
  Find<ui::DataGrid>(tejia, "tejiaGrid")->selectRowAt(0);
  Find<QPushButton>(tejia, "delBtn")->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning);
  EXPECT_EQ(prompter.lastText(), "该记录已不存在，请刷新后再试");
}

TEST_F(PriceWindowsTest, SpecialPricesAreAddedForAClassAndDeleted) {
  // Class 3 is the only member class stored; the box also lists the non-member entry first, which
  // makes two.
  shop.conn().exec("INSERT INTO mtype (type_id, mtype, mrate) VALUES (3, '金卡', 90)");
  bo::TtejiaPage page(openDm(), nullptr);
  ShowActive(page);
  page.pageActivated();
  auto* classes = Find<QComboBox>(page, "classBox");
  ASSERT_EQ(classes->count(), 2);
  EXPECT_EQ(classes->itemText(0), "非会员");
  auto* goods = Find<QLineEdit>(page, "goodsEdit");
  // Leaving the goods box with a name that matches nothing prompts and clears the box.
  TypeAndLeave(goods, QStringLiteral("无此商品"), classes);
  EXPECT_EQ(prompter.lastText(), "未找到此商品!");
  EXPECT_EQ(goods->text(), "");

  goods->setText(QStringLiteral("矿泉水"));
  classes->setCurrentIndex(0);
  Find<QPushButton>(page, "addBtn")->click();
  // Without a special price the add is refused.
  EXPECT_EQ(prompter.lastText(), "特价格式不正确,请重新输入!");
  Find<QLineEdit>(page, "tpriceEdit")->setText("1.2");
  Find<QPushButton>(page, "addBtn")->click();
  // The goods is added once for the non-member entry and once for class 3; adding it again for
  // class 3 is refused as a duplicate.
  classes->setCurrentIndex(1);
  Find<QPushButton>(page, "addBtn")->click();
  Find<QPushButton>(page, "addBtn")->click();
  EXPECT_EQ(prompter.lastText(), "该商品已有此会员类别的特价!");
  ASSERT_EQ(page.model().rowCount(), 2);
  EXPECT_EQ(page.model().text(0, bo::TejiaCol::ClassName), "非会员");
  EXPECT_EQ(page.model().text(1, bo::TejiaCol::ClassName), "金卡");
  EXPECT_EQ(page.model().text(1, bo::TejiaCol::Price), "￥1.20");
  // The non-member entry is stored with mtype_id 0.
  EXPECT_EQ(shop.conn().scalarText("SELECT group_concat(mtype_id) FROM tejia"), "0,3");

  prompter.answerYes();
  // Deleting row 0 after the confirmation removes the non-member price and leaves class 3.
  Find<ui::DataGrid>(page, "tejiaGrid")->selectRowAt(0);
  Find<QPushButton>(page, "delBtn")->click();
  EXPECT_EQ(prompter.lastText(), "确定要删除该条特价吗?");
  EXPECT_EQ(shop.conn().scalarText("SELECT group_concat(mtype_id) FROM tejia"), "3");
}

class PromotionPageTest : public PriceWindowsTest {
 protected:
  // The page is built, shown and activated once, on first use, so a test can set up the database
  // before calling this.
  bo::TcuxiaoPage& page() {
    if (!page_) {
      page_ = std::make_unique<bo::TcuxiaoPage>(openDm(), nullptr);
      ShowActive(*page_);
      page_->pageActivated();
    }
    return *page_;
  }
  void TearDown() override {
    // The page is destroyed before the base fixture tears down.
    page_.reset();
    PriceWindowsTest::TearDown();
  }
  std::unique_ptr<bo::TcuxiaoPage> page_;
};

TEST_F(PromotionPageTest, LinesFollowTheirBoxesAndSaveSaysTheTillNeedsARestart) {
  // With jf2recharge 0 the points line starts hidden, and manjian is not set, so its line starts
  // hidden too.
  shop.conn().exec(
      "UPDATE setting SET alldiscount = -1, allzhekou = 90, jf2recharge = 0, jf = 100, mindis = 70");
  bo::TcuxiaoPage& p = page();
  EXPECT_FALSE(Find<QWidget>(p, "jfLine")->isVisible());
  EXPECT_FALSE(Find<QWidget>(p, "manjianLine")->isVisible());
  EXPECT_EQ(Find<QLineEdit>(p, "zhekouEdit")->text(), "90");
  Find<QCheckBox>(p, "manjianCheck")->setChecked(true);
  EXPECT_TRUE(Find<QWidget>(p, "manjianLine")->isVisible());
  Find<QPushButton>(p, "saveBtn")->click();
  // With the spend-over box checked, an empty amount is refused.
  EXPECT_EQ(prompter.lastText(), "“消费满”的金额须大于0!");
  Find<ui::MoneyEdit>(p, "manEdit")->setText("99.50");
  Find<ui::MoneyEdit>(p, "jianEdit")->setText("10");
  Find<QPushButton>(p, "saveBtn")->click();
  EXPECT_EQ(prompter.lastText(), "保存成功，收银台需要下一次启动才能应用本次改动。");
  // The save writes manjian -1 and the two amounts, and keeps the discount and minimum already
  // stored.
  EXPECT_EQ(rows("SELECT manjian, man, jian, allzhekou, mindis FROM setting"), "-1,99.5,10,90,70;");
}

TEST_F(PromotionPageTest, ConversionOfflineSendsNothing) {
  FakeWebApi fake;
  useFake(fake);
  shop.conn().exec("INSERT INTO member (card_id, addup, exchange, balance) VALUES ('8001', 250, 0, 0)");
  bo::TcuxiaoPage& p = page();
  Find<QLineEdit>(p, "jfEdit")->setText("100");
  prompter.answerYes();
  p.convertBtnClick();
  EXPECT_EQ(prompter.lastText(), "积分已兑换成会员卡余额，共兑换1张会员卡");
  // At 100 points per yuan, 250 points give 2 yuan, so 200 points are marked exchanged and 50
  // remain.
  EXPECT_EQ(rows("SELECT exchange, balance FROM member"), "200,2;");
  WaitForTasks(5000);
  // Offline, the conversion sends no member upload.
  EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(PromotionPageTest, ConversionAsksNamingTheCardsAndTheStoredValue) {
  // Available points are addup minus exchange: 250, 99 and 310, so only the first and third cards
  // reach 100.
  shop.conn().exec(
      "INSERT INTO member (card_id, addup, exchange, balance) VALUES ('8001', 250, 0, 0), "
      "('8002', 99, 0, 5), ('8003', 320, 10, 0)");
  bo::TcuxiaoPage& p = page();
  Find<QLineEdit>(p, "jfEdit")->setText("100");
  prompter.answerNo();
  Find<QPushButton>(p, "convertBtn")->click();
  EXPECT_EQ(prompter.last().kind, ui::BoxKind::Question);
  // The question names 2 cards and 2 + 3 = 5 yuan; answered no, nothing changes.
  EXPECT_EQ(prompter.lastText(),
            "将按每100个积分兑换1元，把2张会员卡的积分转为储值，共增加储值￥5.00。确定转换吗?");
  EXPECT_EQ(rows("SELECT exchange, balance FROM member ORDER BY card_id"), "0,0;0,5;10,0;");
  prompter.answerYes();
  Find<QPushButton>(p, "convertBtn")->click();
  EXPECT_EQ(prompter.lastText(), "积分已兑换成会员卡余额，共兑换2张会员卡");
  // Card 8001 gains 2 yuan with exchange 200, card 8003 gains 3 yuan with exchange 10 + 300 = 310,
  // and 8002 stays as it was.
  EXPECT_EQ(rows("SELECT exchange, balance FROM member ORDER BY card_id"), "200,2;0,5;310,3;");
  // Nothing left to convert: said without a question.
  prompter.clear();
  // Now 50, 99 and 10 points remain, and none of them reaches 100.
  Find<QPushButton>(p, "convertBtn")->click();
  EXPECT_EQ(prompter.count(ui::BoxKind::Question), 0);
  EXPECT_EQ(prompter.lastText(), "没有会员卡的可用积分达到100，未兑换");
}

TEST_F(PromotionPageTest, ConversionRefusesWhatSaveRefusesInTheSameWords) {
  shop.conn().exec(
      "INSERT INTO member (card_id, addup, exchange, balance) VALUES ('8001', 250, 0, 0), "
      "('8002', 99, 0, 5), ('8003', 120, 10, 0)");
  // Every refused conversion must leave the members exactly like this.
  const std::string members = "0,0;0,5;10,0;";
  bo::TcuxiaoPage& p = page();
  // The recharge switch is turned on first, and the points box is then checked on save.
  Find<QCheckBox>(p, "jf2rechargeCheck")->setChecked(true);
  auto* box = Find<QLineEdit>(p, "jfEdit");
  const char* notWhole = "兑换所需的积分须为整数!";
  const char* nothingToConvertAt = "兑换1元所需的积分须为大于0的整数，请重新填写";
  struct Row {
    const char* name;
    const char* text;
    bool byKeys;           // typed; else pasted (the box takes only digits and "." from keys)
    const char* saveSays;  // nullptr: saved
    const char* convertSays;
  };
  for (const Row& r :
       {Row{"a fraction", "100.5", true, notWhole, notWhole},
        Row{"no whole part", "0.5", true, notWhole, notWhole},
        Row{"letters", "abc", false, notWhole, notWhole}, Row{"negative", "-3", false, notWhole, notWhole},
        // Saved (no conversion offered), but nothing converts at it.
        Row{"empty", "", true, nullptr, nothingToConvertAt},
        Row{"zero", "0", true, nullptr, nothingToConvertAt}}) {
    // Each case clears the box, enters the text either by keys or by setText, then tries a save
    // and a conversion in turn.
    box->clear();
    box->setFocus();
    if (r.byKeys)
      QTest::keyClicks(box, r.text);
    else
      box->setText(QString::fromUtf8(r.text));
    ASSERT_EQ(box->text(), QString::fromUtf8(r.text)) << r.name;
    // The stored value is read before the save, so a refused save can be shown to have written
    // nothing.
    const std::string stored = rows("SELECT ifnull(jf, '-') FROM setting");
    Find<QPushButton>(p, "saveBtn")->click();
    if (r.saveSays) {
      EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning) << r.name;
      EXPECT_EQ(prompter.lastText(), r.saveSays) << r.name;
      EXPECT_EQ(rows("SELECT ifnull(jf, '-') FROM setting"), stored) << r.name;
    } else {
      EXPECT_EQ(prompter.lastText(), "保存成功，收银台需要下一次启动才能应用本次改动。") << r.name;
    }
    box->setText(QString::fromUtf8(r.text));  // the save shows the row as stored
    Find<QPushButton>(p, "convertBtn")->click();
    // A refused conversion warns without asking first, leaves the members unchanged and gives the
    // focus back to the box.
    EXPECT_EQ(prompter.count(ui::BoxKind::Question), 0) << r.name;
    EXPECT_EQ(prompter.last().kind, ui::BoxKind::Warning) << r.name;
    EXPECT_EQ(prompter.lastText(), r.convertSays) << r.name;
    EXPECT_EQ(rows("SELECT exchange, balance FROM member ORDER BY card_id"), members) << r.name;
    EXPECT_TRUE(box->hasFocus()) << r.name;
    prompter.clear();
  }
  // 1000 is accepted as a value, but no card has that many available points; the most is 250.
  box->setText("1000");
  p.convertBtnClick();
  EXPECT_EQ(prompter.lastText(), "没有会员卡的可用积分达到1000，未兑换");
}

TEST_F(PromotionPageTest, AFractionTypedIntoAWholeNumberBoxIsRefusedOnSave) {
  // These stored settings must be the same after both refused saves.
  const std::string stored = rows("SELECT ifnull(jf, '-'), ifnull(allzhekou, '-') FROM setting");
  bo::TcuxiaoPage& p = page();
  Find<QCheckBox>(p, "jf2rechargeCheck")->setChecked(true);
  struct Row {
    const char* name;
    const char* box;
    const char* typed;
    const char* message;
  };
  for (const Row& r : {Row{"points", "jfEdit", "100.5", "兑换所需的积分须为整数!"},
                       Row{"store_wide_rate", "zhekouEdit", "8.5", "全场折扣须为1到100的整数!"}}) {
    // The store-wide discount switch is turned on before its rate box is tried.
    if (std::string(r.box) == "zhekouEdit") Find<QCheckBox>(p, "alldiscountCheck")->setChecked(true);
    auto* box = Find<QLineEdit>(p, r.box);
    box->clear();
    box->setFocus();
    QTest::keyClicks(box, r.typed);
    EXPECT_EQ(box->text(), r.typed) << r.name;
    Find<QPushButton>(p, "saveBtn")->click();
    EXPECT_EQ(prompter.lastText(), r.message) << r.name;
    // Putting 100 back in the box keeps it from refusing the next case's save.
    box->setText("100");
  }
  EXPECT_EQ(rows("SELECT ifnull(jf, '-'), ifnull(allzhekou, '-') FROM setting"), stored);
}

TEST_F(PromotionPageTest, ConversionOnlineUploadsTheMembersOnce) {
  FakeWebApi fake;
  useFake(fake);
  fake.setReply(bo::kMemberUploadPath, FakeReply{R"({"success":"true"})"});
  shop.conn().exec(
      "INSERT INTO member (card_id, name, addup, exchange, balance) VALUES ('8001', '张三', 250, 0, 0)");
  // Online with shop ID S1, the conversion must be followed by exactly one member upload.
  openDm().state().IsOnline = true;
  openDm().state().ShopID = "S1";
  bo::TcuxiaoPage& p = page();
  Find<QLineEdit>(p, "jfEdit")->setText("100");
  prompter.answerYes();
  p.convertBtnClick();
  ASSERT_TRUE(fake.waitForRequests(1, std::chrono::seconds(10)));
  WaitForTasks(5000);
  const auto sent = fake.requestsTo(bo::kMemberUploadPath);
  ASSERT_EQ(sent.size(), 1u);
  const ApiJson body = ApiJson::parse(sent[0].body);
  EXPECT_EQ(body["shopid"], "S1");
  EXPECT_EQ(body["rows"][0]["exchange"], "200");  // read after the conversion
  EXPECT_EQ(body["rows"][0]["balance"], "2");
  // The first key of the uploaded row is name.
  EXPECT_EQ(body["rows"][0].begin().key(), "name");
}

}  // namespace
}  // namespace shop::test
