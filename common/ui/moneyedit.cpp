#include "common/ui/moneyedit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "common/core/text/numbers.h"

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
  // Thirteen whole digits reach the money limit; beyond it is no amount.
  const QString sign = allowNegative_ ? QStringLiteral("-?") : QString();
  auto* v = new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^") + sign + QStringLiteral("\\d{0,13}(\\.\\d{0,2})?$")), this);
  if (const QValidator* old = validator(); old && old->parent() == this) delete old;
  setValidator(v);
}

bool MoneyEdit::hasAmount() const {
  static const QRegularExpression complete(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
  static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
  if (!complete.match(text()).hasMatch()) return false;
  // Beyond the limit the parser reads 0: that is no amount either.
  return !money().isZero() || !nonZero.match(text()).hasMatch();
}

Money MoneyEdit::money() const {
  // The one money parser: exact from the digits, 0 beyond the limit.
  return ParseMoneyValue(text().toStdString());
}

void MoneyEdit::setMoney(Money m) { setText(QString::fromStdString(m.text2())); }

}  // namespace shop::ui
