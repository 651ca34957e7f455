#pragma once
// The members tests: a fresh shop with its data module, a clock that stands
// still, and a few helpers to put member rows in and read their columns.
#include <QDateTime>
#include <string>

#include "tests/support/backoffice/bo_fixture.h"
#include "tests/support/core/fixed_clock.h"

namespace shop::test {

class MembersTest : public BoTest {
 protected:
  db::Connection& conn() { return shop.conn(); }
  // A column of the member row as its text.
  std::string Col(int64_t rowid, const char* column) {
    return conn().scalarText(std::string("SELECT ") + column + " FROM member WHERE rowid = ?", rowid);
  }
  int64_t Count(const char* table, const std::string& where = "1") {
    return std::stoll(conn().scalarText(std::string("SELECT count(*) FROM ") + table + " WHERE " + where));
  }
  int64_t AddMember(const std::string& card, const std::string& name = "会员", const std::string& tel = "",
                    int64_t count = 0, const char* status = "-1") {
    conn().exec(std::string("INSERT INTO member (card_id, name, tel, count, status, balance, totalrecharge) "
                            "VALUES (?, ?, ?, ?, ") +
                    status + ", 0, 0)",
                card, name, tel, count);
    return conn().lastInsertRowid();
  }

  // The two card classes the installed sample shop has.
  void AddClasses() {
    conn().exec("INSERT INTO mtype (mtype, mrate) VALUES ('金卡', 90)");
    conn().exec("INSERT INTO mtype (mtype, mrate) VALUES ('银卡', 95)");
  }

  FixedClock clock{QDateTime(QDate(2026, 3, 7), QTime(10, 0, 0))};
};

}  // namespace shop::test
