/*
 * Builds the shared pieces of back-office forms: date boxes, named buttons, read-only grids, the
 * period row, the seller box, money and count text, money footers, key filters for Enter and
 * numeric boxes, a scoped wait cursor and the report preview. Each maker parents its widgets to
 * the `parent` it is given. The period row's layout has no parent until the caller adds it
 * somewhere. The key helpers install event filters that are children of the form or box they
 * serve, so a filter is deleted with its widget. Footers sum each row's raw value, not its display
 * text.
 */
#include "backoffice/shared/page_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "backoffice/shared/page_host.h"
#include "backoffice/shared/tdm.h"
#include "common/core/db/connection.h"
#include "common/report/report_print.h"
#include "common/services/statistics/statistics.h"
#include "common/ui/datagrid.h"
#include "common/ui/roles.h"

namespace shop::bo {

QDateEdit* MakeDateBox(const QString& objectName, QWidget* parent) {
  auto* d = new QDateEdit(parent);
  d->setObjectName(objectName);
  d->setDisplayFormat(QString::fromLatin1(kDateFormat));
  d->setCalendarPopup(true);
  d->setMinimumWidth(120);
  return d;
}

QPushButton* MakeButton(const QString& objectName, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(objectName);
  return b;
}

ui::DataGrid* MakeGrid(const QString& objectName, QAbstractItemModel* model, QWidget* parent) {
  auto* g = new ui::DataGrid(parent);
  g->setObjectName(objectName);
  g->setModel(model);
  g->setReadOnly(true);
  g->setAutoPost(false);
  // The last column takes up the spare width, so the grid fills its page whatever the column
  // widths are.
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

QHBoxLayout* MakePeriodBar(QDateEdit* from, QDateEdit* to, QWidget* parent) {
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("从："), parent));
  bar->addWidget(from);
  bar->addWidget(new QLabel(QStringLiteral("至："), parent));
  bar->addWidget(to);
  return bar;
}

QComboBox* MakeSellerBox(const QString& objectName, QWidget* parent) {
  auto* box = new QComboBox(parent);
  box->setObjectName(objectName);
  box->setMinimumWidth(140);
  return box;
}

void FillSellers(QComboBox* box, db::Connection& conn) {
  box->clear();
  box->addItems(stats::SellerChoices(conn));
  // The first choice is selected after every refill, so a refill drops whatever the user had
  // chosen before.
  box->setCurrentIndex(0);
}

QString YuanText(Money m) {
  const std::string t = m.text2();
  // The sign goes before the currency sign: a text of "-0.50" becomes "-￥0.50", not "￥-0.50".
  if (!t.empty() && t[0] == '-') return QStringLiteral("-￥") + QString::fromStdString(t.substr(1));
  return QStringLiteral("￥") + QString::fromStdString(t);
}

QString CountText(double amount) { return QString::fromStdString(db::RealText(amount)); }

Money ColumnMoneySum(const QAbstractItemModel& model, int column) {
  Money sum;
  for (int r = 0; r < model.rowCount(); ++r) {
    // This reads RawRole because display text such as "￥12.30" would not convert to a number.
    const QVariant v = model.index(r, column).data(ui::RawRole);
    // Empty and null cells add nothing. Each value becomes Money before it is added, so the total
    // is summed as Money, not as doubles.
    if (v.isValid() && !v.isNull()) sum += Money::FromDouble(v.toDouble());
  }
  return sum;
}

void SetYuanFooter(ui::DataGrid& grid, int column) {
  // A grid with no model shows a zero total in the shop's money form.
  grid.setFooterText(column,
                     grid.model() ? YuanText(ColumnMoneySum(*grid.model(), column)) : YuanText(Money()));
}

bool EnterMovesOn(QWidget* form, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
  // As Tab would: the form's own focus chain decides what comes next.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
  // The form itself receives the synthetic Tab. Returning true lets the caller's filter swallow
  // the Enter key.
  QCoreApplication::sendEvent(form, &tab);
  return true;
}

namespace {
class EnterKeys : public QObject {
 public:
  // One filter serves all the boxes. It is a child of the form, so it is deleted with the form.
  explicit EnterKeys(QWidget* form) : QObject(form), form_(form) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Any event other than Enter goes on to the default handling.
    return EnterMovesOn(form_, event) || QObject::eventFilter(watched, event);
  }

 private:
  QWidget* form_;
};
}  // namespace

void EnterMovesOn(QWidget* form, const std::vector<QWidget*>& boxes) {
  auto* keys = new EnterKeys(form);
  for (QWidget* w : boxes) w->installEventFilter(keys);
}

namespace {
class NumberKeys : public QObject {
 public:
  explicit NumberKeys(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const auto* k = static_cast<QKeyEvent*>(event);
      const QString t = k->text();
      // This drops a single printable character that is neither a digit nor ".", for example "a"
      // or "-". Ctrl and Alt combinations pass, so shortcuts still work. Keys with no text, such
      // as Backspace and the arrows, also pass.
      if (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && t.size() == 1 && t[0].isPrint() &&
          !t[0].isDigit() && t[0] != u'.')
        return true;
      // This check ignores the modifiers, so such digits are dropped even with Ctrl or Alt held.
      if (t.size() == 1 && t[0].isDigit() && t[0].unicode() > 0x7f) return true;  // full-width digits
    }
    return QObject::eventFilter(watched, event);
  }
};
}  // namespace

// The filter is a child of the box, so it is deleted with the box.
void AcceptNumberKeysOnly(QLineEdit* box) { box->installEventFilter(new NumberKeys(box)); }

// Qt stacks override cursors, so nested WaitCursors each restore only their own.
WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
WaitCursor::~WaitCursor() { QApplication::restoreOverrideCursor(); }

void ShowReport(TDM& dm, PageHost& main, const char* stem, const report::ReportData& data) {
  // The preview lays the report out on the pool, page by page.
  report::RunReport(
      dm.state().AppPath, QString::fromLatin1(stem), data, main.dialogParent(),
      [&main](QDialog& d) { main.runModal(d); }, [&main](const QString& path) { main.openUrl(path); });
}

}  // namespace shop::bo
