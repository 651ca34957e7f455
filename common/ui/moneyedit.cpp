#include "common/ui/moneyedit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace shop::ui {

MoneyEdit::MoneyEdit(QWidget* parent) : QLineEdit(parent) {
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setMaxLength(16);
  updateValidator();
}

void MoneyEdit::setAllowNegative(bool allow) {
  allowNegative_ = allow;
  updateValidator();
}

void MoneyEdit::updateValidator() {
  // Up to 10 whole digits keeps every amount well inside Money's range.
  const QString sign = allowNegative_ ? QStringLiteral("-?") : QString();
  auto* v = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^") + sign + QStringLiteral("\\d{0,10}(\\.\\d{0,2})?$")), this);
  if (const QValidator* old = validator(); old && old->parent() == this) delete old;
  setValidator(v);
}

bool MoneyEdit::hasAmount() const {
  static const QRegularExpression complete(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  return complete.match(text()).hasMatch();
}

Money MoneyEdit::money() const {
  if (!hasAmount()) return Money();
  QString t = text();
  const bool neg = t.startsWith(u'-');
  if (neg) t.remove(0, 1);
  const qsizetype dot = t.indexOf(u'.');
  const QString whole = dot < 0 ? t : t.left(dot);
  QString frac = dot < 0 ? QString() : t.mid(dot + 1);
  frac = (frac + QStringLiteral("0000")).left(4);
  // Exact: built from the digits, not through a double.
  const int64_t units = whole.toLongLong() * Money::kScale + frac.toLongLong();
  return Money::FromUnits(neg ? -units : units);
}

void MoneyEdit::setMoney(Money m) { setText(QString::fromStdString(m.text2())); }

}  // namespace shop::ui
