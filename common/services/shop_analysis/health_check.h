#pragma once
// The health check's figures, read part by part so that the page shows each
// part as soon as it is read. Each part reads what its figures need once and
// totals it here: the business days by one seek of the order-date index per
// day, goods and services in one pass over goods, member spending in one
// pass over the orders (which gives the sales totals as well) and one over
// the members. SQLite 3.15 would sort every GROUP BY of a five-year shop's
// orders through a temporary B-tree instead.
#include <QDate>
#include <QString>
#include <functional>

#include "common/services/shop_analysis/shop_analysis.h"

namespace shop::db {
class Connection;
}

namespace shop::bo::analysis {

// The parts in the order they are read; a part's figures are final once it
// is done.
enum class HealthPart { Days, Items, MemberCount, Spending, Sales, Files };
inline constexpr int kHealthParts = 6;

struct HealthRun {
  // Asked between parts and now and then within the long reads.
  std::function<bool()> cancelled;
  // After each part, with the figures so far.
  std::function<void(HealthPart, const HealthFigures&)> partDone;
};

// Reads every part into h, in order. False when cancelled (h then holds the
// parts done).
[[nodiscard]] bool ReadHealthFigures(db::Connection& conn, const QString& appPath, const QDate& today,
                                     HealthFigures& h, const HealthRun& run = {});

}  // namespace shop::bo::analysis
