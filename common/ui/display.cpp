#include "common/ui/display.h"

#include <optional>

#include "common/core/text/numbers.h"

namespace shop::ui {

namespace {

bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

QString MoneyGetText(const QVariant& raw) {
  std::optional<double> d;
  if (!IsNull(raw)) {
    bool ok = false;
    const double v = raw.toDouble(&ok);
    d = ok ? v : 0.0;
  }
  return QString::fromStdString(shop::MoneyGetText(d));
}

QString MoneyText(Money m) {
  // The grids' money look is the one of the text units, from the exact value.
  const QString t = QString::fromStdString(m.text2());
  return t.startsWith(u'-') ? QStringLiteral("-￥") + t.mid(1) : QStringLiteral("￥") + t;
}

QString NullAsEmptyGetText(const QVariant& raw) { return IsNull(raw) ? QString() : ValueDisplayText(raw); }

}  // namespace shop::ui
