#pragma once
// The card editor's service: one member row read into the editor's values
// and written back by rowid, only the columns whose values the user changed
// (so what the till adds to the card meanwhile survives). The number, the
// money, the uses spent, the service and the WeChat columns are never written.
#include <QDate>
#include <QString>
#include <cstdint>
#include <optional>

#include "common/core/db/busy_retry.h"
#include "common/core/db/connection.h"
#include "common/core/text/money.h"

namespace shop::bo {

// The editor's boxes, as texts where the user types them.
struct MemberEditValues {
  QString name;
  QString tel;
  QString email;
  QString addr;
  QString month = QStringLiteral("1");  // birthday boxes
  QString day = QStringLiteral("1");
  bool lunar = false;
  QString mtype;
  QString mbatch;
  QString discount;
  QString buyTimes;
  QString addup;
  QString exchange;
  // None: the card has no such date (and gets none unless the user sets one).
  std::optional<QDate> fromdate;
  std::optional<QDate> enddate;
  QString remark;
  bool status = true;
  bool countCard = false;
  QString count;
  bool operator==(const MemberEditValues&) const = default;
};

struct MemberEditCard {
  int64_t rowid = 0;
  QString card_id;
  bool found = false;
  Money totalrecharge;  // shown only
  Money balance;
  MemberEditValues values;
};

// The row as the editor shows it; found false when the row is gone.
MemberEditCard ReadMemberEditCard(db::Connection& conn, int64_t rowid);
// The first row with exactly this number (the editor opened by number).
std::optional<int64_t> MemberRowOfCard(db::Connection& conn, const QString& cardId);

// "0.0": points with one decimal.
QString PointsText(double points);
// Available points of the boxes: earned less used (used as a whole number).
QString AvailablePointsText(const QString& addup, const QString& exchange);

struct [[nodiscard]] MemberEditResult {
  bool ok = false;
  QString message;
  int columnsWritten = 0;
};

// Writes the columns whose values differ between before (as read) and after
// (as the boxes hold them). A discount above 100 is refused; a row that is
// gone is reported. A busy file is waited for and the save tried again whole.
MemberEditResult SaveMemberEdit(db::Connection& conn, int64_t rowid, const MemberEditValues& before,
                                const MemberEditValues& after, const db::BusyRetry& retry = {});

inline const QString kMemberEditFailed = QStringLiteral("编辑会员信息发生错误");

}  // namespace shop::bo
