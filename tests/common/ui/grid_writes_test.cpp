// Grids and navigators write nothing by themselves: posting on leaving a row
// and the navigator's edit actions are off until the page switches them on.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "common/core/db/connection.h"
#include "common/ui/datagrid.h"
#include "common/ui/navigator.h"
#include "common/ui/sqlrowmodel.h"

namespace shop::ui {
namespace {

// Table t starts with two rows. The model's writers count each call, and the grid is made
// editable. The navigator shows every button and is attached to the grid, so each test can check
// whether anything was written.
class GridWritesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    conn = std::make_unique<db::Connection>(dir.filePath("dat.db").toStdString(), "testkey",
                                            db::OpenOptions{.create = true});
    conn->execScript("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('a'); INSERT INTO t VALUES ('b');");
    model.setConnection(conn.get());
    model.setTable(QStringLiteral("t"));
    model.setOrderBy(QStringLiteral("rowid"));
    // The first writer handles row edits and the second handles deletes. Both counters stay at
    // zero unless the model actually calls a writer.
    model.setWriters(
        [this](db::Connection& c, const RowEdit& e) {
          ++posts;
          return RowWriteResult::Written(WriteRowEdit(c, "t", e));
        },
        [this](db::Connection& c, int64_t rowid) {
          ++deletes;
          // A failed DeleteRowById is reported as a refusal and not as a written row.
          return DeleteRowById(c, "t", rowid) ? RowWriteResult::Written(rowid) : RowWriteResult::Refused("x");
        });
    model.refresh();
    grid.setModel(&model);
    // Editing is allowed here, but posting on row change and the navigator's default actions are
    // still off.
    grid.setReadOnly(false);
    nav.setVisibleButtons(DataNavigator::All);
    nav.setGrid(&grid);
  }

  QTemporaryDir dir;
  std::unique_ptr<db::Connection> conn;
  SqlRowModel model;
  DataGrid grid;
  DataNavigator nav;
  int posts = 0;
  int deletes = 0;
};

TEST_F(GridWritesTest, LeavingARowDoesNotPostUnlessAutoPostIsOn) {
  grid.selectRowAt(0);
  ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("a2")));
  // Moving to row 1 with the edit still pending posts nothing, and the table keeps 'a'.
  grid.selectRowAt(1);
  EXPECT_EQ(posts, 0);
  EXPECT_EQ(conn->scalarText("SELECT name FROM t WHERE rowid = 1"), "a");

  // cancel drops the pending 'a2', so the second half starts from a clean row.
  model.cancel();
  grid.setAutoPost(true);
  grid.selectRowAt(0);
  ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("a3")));
  grid.selectRowAt(1);
  // With auto-post on, leaving the row posts once, and the table now holds 'a3'.
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(conn->scalarText("SELECT name FROM t WHERE rowid = 1"), "a3");
}

TEST_F(GridWritesTest, NavigatorEditButtonsOnlySignalUntilDefaultActionsAreOn) {
  QSignalSpy inserted(&nav, &DataNavigator::insertClicked);
  QSignalSpy deleted(&nav, &DataNavigator::deleteClicked);
  grid.selectRowAt(0);
  // Insert and Delete only emit their signals. The model keeps two rows in Browse state, and no
  // writer runs.
  nav.button(DataNavigator::Insert)->click();
  nav.button(DataNavigator::Delete)->click();
  EXPECT_EQ(inserted.count(), 1);
  EXPECT_EQ(deleted.count(), 1);
  EXPECT_EQ(model.rowCount(), 2);
  EXPECT_EQ(model.state(), SqlRowModel::State::Browse);
  EXPECT_EQ(deletes, 0);
}

TEST_F(GridWritesTest, WithoutWritersTheDefaultActionsAreDisabled) {
  // This model is given no writers. Even with default actions asked for, the navigator's Insert
  // and Delete stay disabled.
  SqlRowModel plain(conn.get());
  plain.setTable(QStringLiteral("t"));
  plain.refresh();
  DataGrid g;
  g.setModel(&plain);
  DataNavigator n;
  n.setVisibleButtons(DataNavigator::All);
  n.setDefaultActions(true);
  n.setGrid(&g);
  g.selectRowAt(0);
  EXPECT_FALSE(n.button(DataNavigator::Insert)->isEnabled());
  EXPECT_FALSE(n.button(DataNavigator::Delete)->isEnabled());
}

}  // namespace
}  // namespace shop::ui
