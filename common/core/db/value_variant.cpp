/*
 * Converts database values to the QVariants that models hold and back, and gives each raw value a
 * column text and a sort order. ToVariant and ToValue map the value kinds both ways, and bools
 * become the -1/0 flag integers on the way in. ValueDisplayText and CompareRaw treat invalid and
 * null variants alike as NULL. CompareRaw orders texts by their ValueDisplayText.
 */
#include "common/core/db/value_variant.h"

#include <QByteArray>

#include "common/core/db/conventions.h"

namespace shop::ui {

namespace {

// Bool counts as a number here, so CompareRaw sorts flags among the numbers. A bool goes through
// toLongLong there, so true reads as 1 and compares equal to an integer 1.
bool IsNumberOrFlag(const QVariant& v) {
  switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

// Both the empty variant that ToVariant makes for NULL and a typed null variant count as NULL.
bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

}  // namespace

QString ValueDisplayText(const QVariant& raw) {
  if (IsNull(raw)) return {};
  switch (raw.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
      return QString::fromStdString(db::RealText(raw.toDouble()));
    case QMetaType::Bool:
      // A bool shows as a stored flag would: true as "-1", never "true".
      return raw.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QByteArray:
      return QString::fromUtf8(raw.toByteArray());
    default:
      return raw.toString();
  }
}

bool FlagIsSet(const QVariant& raw) {
  // The database's one flag rule: only -1 is yes (1, "", NULL are no).
  if (IsNull(raw)) return false;
  if (raw.typeId() == QMetaType::QString) return db::FlagIsYes(raw.toString().toStdString());
  bool ok = false;
  const double d = raw.toDouble(&ok);
  return ok && d == -1;
}

QVariant ToVariant(const db::Value& v) {
  struct V {
    QVariant operator()(db::Null) const { return {}; }
    QVariant operator()(int64_t i) const { return QVariant(static_cast<qlonglong>(i)); }
    QVariant operator()(double d) const { return QVariant(d); }
    QVariant operator()(const std::string& s) const { return QVariant(QString::fromStdString(s)); }
    QVariant operator()(const db::Blob& b) const {
      return QVariant(QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())));
    }
  };
  return std::visit(V{}, v);
}

db::Value ToValue(const QVariant& v) {
  if (IsNull(v)) return db::Null{};
  switch (v.typeId()) {
    case QMetaType::Bool:
      return static_cast<int64_t>(v.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
      return static_cast<int64_t>(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
      return v.toDouble();
    case QMetaType::QByteArray: {
      QByteArray b = v.toByteArray();
      // The bytes are copied into the blob, so it does not depend on the variant after the return.
      return db::Blob(b.begin(), b.end());
    }
    default:
      // Every other type, such as a date, is stored as its string form.
      return v.toString().toStdString();
  }
}

int CompareRaw(const QVariant& a, const QVariant& b) {
  const bool an = IsNull(a), bn = IsNull(b);
  // NULL sorts before everything: (NULL, 5) gives -1, (5, NULL) gives 1, and (NULL, NULL) gives 0.
  if (an || bn) return an == bn ? 0 : (an ? -1 : 1);
  const bool anum = IsNumberOrFlag(a), bnum = IsNumberOrFlag(b);
  if (anum && bnum) {
    // Two integers or flags compare exactly as 64-bit values. Only when a real is involved do both
    // sides go through double, so 3 against 2.5 gives 1.
    const bool aint = a.typeId() != QMetaType::Double && a.typeId() != QMetaType::Float;
    const bool bint = b.typeId() != QMetaType::Double && b.typeId() != QMetaType::Float;
    if (aint && bint) {
      const qlonglong x = a.toLongLong(), y = b.toLongLong();
      return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toDouble(), y = b.toDouble();
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  // A number always sorts before a text, so (5, "abc") gives -1.
  if (anum != bnum) return anum ? -1 : 1;
  // Two texts compare by their column texts under the locale's rules, so a byte array compares as
  // its UTF-8 text.
  return QString::localeAwareCompare(ValueDisplayText(a), ValueDisplayText(b));
}

}  // namespace shop::ui
