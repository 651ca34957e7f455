#pragma once
// MemberData over the shop database. The look-up statements are prepared
// once and kept: the card box runs up to four of them per look-up.
#include <map>
#include <memory>

#include "cashier/member_card/member_card.h"

namespace shop::db {
class Connection;
class Statement;
}  // namespace shop::db

namespace shop::till {

class DbMemberData : public MemberData {
 public:
  explicit DbMemberData(db::Connection& conn);
  ~DbMemberData() override;
  DbMemberData(const DbMemberData&) = delete;
  DbMemberData& operator=(const DbMemberData&) = delete;

  std::vector<MemberRow> Members(MemberMatch how, const std::string& text) override;
  std::optional<MemberRow> MemberByRowid(int64_t rowid) override;
  std::vector<PointsLevel> PointsLevels() override;
  std::vector<CardGiftRow> CardGifts(const MemberRow& member) override;
  bool AddExchange(int64_t rowid, int64_t points) override;
  WxBindResult BindWxCard(int64_t rowid, const WxBinding& binding) override;

 private:
  db::Statement& lookup(MemberMatch how);

  db::Connection& conn_;
  std::map<MemberMatch, std::unique_ptr<db::Statement>> lookups_;
};

}  // namespace shop::till
