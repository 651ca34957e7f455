// A back-office page put together the way every page is (common/ui/page_model.h):
// a service with its named query, its post and its delete; a column enum with
// its table; a page that owns its model, grid and navigator. The suppliers
// list stands in for any page that edits in its grid.
#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "common/ui/navigator.h"
#include "common/ui/page_model.h"
#include "tests/support/backoffice/bo_fixture.h"

namespace shop::test {
namespace {

using ui::ColumnKind;
using ui::FooterKind;
using ui::RowEdit;
using ui::RowWriteResult;

// ---- the column table (backoffice/<feature>/<thing>_columns.h/.cpp in the program) ----

enum class SupplierCol { Id, Name };

// Each entry's id must sit at the position of its enum value; ColumnSpecs throws std::logic_error
// otherwise, as the last test shows. The Count footer fills %1 with the row count, so two
// suppliers read "共2家".
const ui::PageColumns<SupplierCol>& SupplierColumns() {
  static const ui::PageColumns<SupplierCol> columns = {
      {.id = SupplierCol::Id,
       .caption = "编号",
       .field = "sup_id",
       .kind = ColumnKind::Number,
       .readOnly = true},
      {.id = SupplierCol::Name,
       .caption = "供应商名称",
       .field = "sup_name",
       .footer = {FooterKind::Count, QStringLiteral("共%1家")},
       .width = 160},
  };
  return columns;
}

// ---- the service unit (common/services/<feature>/<thing>.h/.cpp in the program) ----

ui::RowSource SupplierList() { return ui::RowSource::Table("supplier", {}, {}, "sup_id"); }

// The name is checked only when the edit touches sup_name or adds a row. It is trimmed first, so a
// name of only spaces counts as empty. Every refusal returns before tx.commit(), so nothing is
// committed for it.
RowWriteResult PostSupplier(db::Connection& conn, const RowEdit& edit) {
  db::Transaction tx(conn);
  if (edit.has("sup_name") || edit.isNew()) {
    const QString name = QString::fromStdString(edit.text("sup_name")).trimmed();
    if (name.isEmpty()) return RowWriteResult::Refused(QStringLiteral("供应商名称不能为空"));
    // "rowid <> ?" leaves out the row being edited, so posting a row under its own unchanged name
    // is not a duplicate.
    auto same = conn.scalar("SELECT count(*) FROM supplier WHERE sup_name = ? AND rowid <> ?",
                            name.toStdString(), edit.rowid);
    // An empty result from scalar counts as no duplicate.
    if (same && std::get<int64_t>(*same) > 0)
      return RowWriteResult::Refused(QStringLiteral("供应商“%1”已存在").arg(name));
  }
  const int64_t rowid = ui::WriteRowEdit(conn, "supplier", edit);
  // A zero rowid from WriteRowEdit means the row was not there to write, for example deleted
  // elsewhere since the list was read.
  if (rowid == 0) return RowWriteResult::Refused(QStringLiteral("该记录已不存在，请刷新后再试"));
  tx.commit();
  return RowWriteResult::Written(rowid);
}

// An example rule: a supplier that stock-ins name is kept.
RowWriteResult DeleteSupplier(db::Connection& conn, int64_t rowid) {
  db::Transaction tx(conn);
  // Maps the grid's rowid to sup_id, then counts stock-ins whose pifa_id names it. In the fixture,
  // goodsIn row 5 has pifa_id 2, so 乙批发 stays.
  auto used = conn.scalar(
      "SELECT count(*) FROM goodsIn WHERE pifa_id = (SELECT sup_id FROM supplier WHERE rowid = ?)", rowid);
  if (used && std::get<int64_t>(*used) > 0)
    return RowWriteResult::Refused(QStringLiteral("该供应商已有进货记录，不能删除"));
  // A false result means no row had that rowid, so it is refused in the same words as a vanished
  // post.
  if (!ui::DeleteRowById(conn, "supplier", rowid))
    return RowWriteResult::Refused(QStringLiteral("该记录已不存在，请刷新后再试"));
  tx.commit();
  return RowWriteResult::Written(rowid);
}

// ---- the page (backoffice/pages/<page>.cpp in the program) ----

class SupplierPage : public QWidget {
 public:
  // The model is given its columns, connection, source and writers before the grid and navigator
  // attach to it. refresh() runs last, once everything is wired. With autoPost on, moving off an
  // edited row posts it through PostSupplier.
  explicit SupplierPage(bo::TDM& dm, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName("supplierSheet");
    model_ = new ui::PageModel<SupplierCol>(SupplierColumns(), this);
    model_->setConnectionSource(dm.connectionSource());
    model_->setSource(SupplierList());
    model_->setWriters(&PostSupplier, &DeleteSupplier);
    grid_ = new ui::DataGrid(this);
    grid_->setObjectName("supplierGrid");
    grid_->setModel(model_);
    grid_->setReadOnly(false);
    grid_->setAutoPost(true);
    ui::ShowColumns(*grid_, SupplierColumns());
    nav_ = new ui::DataNavigator(this);
    nav_->setObjectName("supplierNav");
    nav_->setVisibleButtons(ui::DataNavigator::All);
    nav_->setDefaultActions(true);
    nav_->setGrid(grid_);
    auto* v = new QVBoxLayout(this);
    v->addWidget(nav_);
    v->addWidget(grid_);
    model_->refresh();
  }

  // Read-only access, so tests inspect rows and state without going around the grid.
  const ui::PageModel<SupplierCol>& model() const { return *model_; }

 private:
  // The model, grid and navigator are parented to the page, so Qt deletes them with it.
  ui::PageModel<SupplierCol>* model_;
  ui::DataGrid* grid_;
  ui::DataNavigator* nav_;
};

// ---- the tests ----

class PagePatternTest : public BoTest {
 protected:
  // Two suppliers are seeded, with one stock-in pointing at sup_id 2. This happens before the page
  // is built, because its constructor's refresh reads them.
  void SetUp() override {
    BoTest::SetUp();
    auto& c = shop.conn();
    c.exec("INSERT INTO supplier (sup_id, sup_name) VALUES (1, '甲批发')");
    c.exec("INSERT INTO supplier (sup_id, sup_name) VALUES (2, '乙批发')");
    c.exec("INSERT INTO goodsIn (goods_id, pifa_id) VALUES (5, 2)");
    page = std::make_unique<SupplierPage>(openDm());
    page->resize(420, 300);
    page->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    grid = page->findChild<ui::DataGrid*>("supplierGrid");
    ASSERT_NE(grid, nullptr);
  }
  void TearDown() override {
    page.reset();
    BoTest::TearDown();
  }

  QToolButton* navButton(const char* name) { return page->findChild<QToolButton*>(name); }
  void typeInto(int row, SupplierCol c, const QString& text) {
    // Writes through the grid's model at the page model's cell, as typing would. It fails the test
    // if the model rejects the value.
    ASSERT_TRUE(grid->model()->setData(page->model().cell(row, c), text));
  }
  // Reads the database itself, not the grid, ordered by sup_id and joined with ";", as in
  // "甲批发;乙批发;".
  std::string namesInFile() {
    std::string out;
    auto st = shop.conn().prepare("SELECT sup_name FROM supplier ORDER BY sup_id");
    while (st.step()) out += st.getString(0) + ";";
    return out;
  }

  std::unique_ptr<SupplierPage> page;
  ui::DataGrid* grid = nullptr;
};

TEST_F(PagePatternTest, ListsTheNamedQueryByColumnEnum) {
  const auto& m = page->model();
  ASSERT_EQ(m.rowCount(), 2);
  EXPECT_EQ(m.raw(1, SupplierCol::Id).toLongLong(), 2);
  EXPECT_EQ(m.text(0, SupplierCol::Name), QStringLiteral("甲批发"));
  EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), QStringLiteral("供应商名称"));
  EXPECT_EQ(grid->footerText(1), QStringLiteral("共2家"));
  EXPECT_EQ(grid->columnWidth(1), 160);
  EXPECT_FALSE(m.flags(m.cell(0, SupplierCol::Id)) & Qt::ItemIsEditable);
  EXPECT_TRUE(m.flags(m.cell(0, SupplierCol::Name)) & Qt::ItemIsEditable);
}

TEST_F(PagePatternTest, LeavingAnEditedRowPostsItThroughTheService) {
  grid->selectRowAt(0);
  typeInto(0, SupplierCol::Name, QStringLiteral("甲批发新"));
  // Selecting another row is what triggers the automatic post.
  grid->selectRowAt(1);
  EXPECT_EQ(namesInFile(), "甲批发新;乙批发;");
  EXPECT_EQ(page->model().state(), ui::SqlRowModel::State::Browse);
  EXPECT_EQ(prompter.count(), 0);
}

TEST_F(PagePatternTest, ARefusedPostIsShownInWordsAndTheGridGoesBack) {
  grid->selectRowAt(0);
  typeInto(0, SupplierCol::Name, QStringLiteral("乙批发"));
  // Renaming row 0 to row 1's name hits the duplicate check. The grid then moves back to row 0,
  // and the database keeps both names.
  grid->selectRowAt(1);
  EXPECT_EQ(prompter.lastText(), QStringLiteral("供应商“乙批发”已存在"));
  EXPECT_TRUE(WaitFor([&] { return grid->currentRow() == 0; }, 2000));
  EXPECT_EQ(page->model().state(), ui::SqlRowModel::State::Edit);  // kept for the user to correct
  EXPECT_EQ(namesInFile(), "甲批发;乙批发;");
}

TEST_F(PagePatternTest, NavigatorInsertsAndPostsThroughTheService) {
  navButton("navInsert")->click();
  const int row = page->model().editRow();
  // The new row follows the two seeded rows, so its index is 2.
  ASSERT_EQ(row, 2);
  // This first post has an empty name and is refused, so the row stays open for typing.
  navButton("navPost")->click();
  EXPECT_EQ(prompter.lastText(), QStringLiteral("供应商名称不能为空"));
  typeInto(row, SupplierCol::Name, QStringLiteral("丙批发"));
  navButton("navPost")->click();
  EXPECT_EQ(namesInFile(), "甲批发;乙批发;丙批发;");
  EXPECT_GT(page->model().raw(row, SupplierCol::Id).toLongLong(), 2);  // the row as the file has it
  EXPECT_EQ(grid->footerText(1), QStringLiteral("共3家"));
}

// answer is what the prompter replies to the confirm question. expectedMessage is the last box
// shown: the question itself, or the refusal when the service keeps the row.
struct DeleteCase {
  const char* name;
  int row;
  bool answer;
  const char* expectedNames;
  const char* expectedMessage;
};

class PagePatternDeleteTest : public PagePatternTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(PagePatternDeleteTest, DeleteAsksThenGoesThroughTheService) {
  const DeleteCase& c = GetParam();
  // The answer is queued before the click, because the delete asks at once.
  prompter.answer(c.answer);
  grid->selectRowAt(c.row);
  navButton("navDelete")->click();
  EXPECT_EQ(namesInFile(), c.expectedNames);
  EXPECT_EQ(prompter.lastText(), QString::fromUtf8(c.expectedMessage));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagePatternDeleteTest,
    ::testing::Values(DeleteCase{"unused_supplier_goes", 0, true, "乙批发;", "是否删除当前记录？"},
                      DeleteCase{"answer_no_keeps_it", 0, false, "甲批发;乙批发;", "是否删除当前记录？"},
                      DeleteCase{"used_supplier_is_refused", 1, true, "甲批发;乙批发;",
                                 "该供应商已有进货记录，不能删除"}),
    [](const auto& info) { return std::string(info.param.name); });

// Columns listed as Name then Id do not match the enum order Id, Name.
TEST(PageColumnsTest, ATableOutOfEnumOrderIsRefused) {
  const ui::PageColumns<SupplierCol> swapped = {
      {.id = SupplierCol::Name, .caption = "供应商名称", .field = "sup_name"},
      {.id = SupplierCol::Id, .caption = "编号", .field = "sup_id"},
  };
  EXPECT_THROW(ui::ColumnSpecs(swapped), std::logic_error);
}

}  // namespace
}  // namespace shop::test
