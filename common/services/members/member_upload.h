#pragma once
// The upload of every member card to the maker's cloud database
// ("/common/member/batch_add_member2"): one body builder that several
// buttons share, each passing the member fields in the order it sends them.
#include <span>
#include <string>

#include "common/core/net/http.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr const char* kMemberUploadPath = "/common/member/batch_add_member2";

// Member fields of one row, in the order a caller sends them. Names come
// from code only (they become column names of the read).
using MemberUploadOrder = std::span<const char* const>;

// After a points conversion.
extern const MemberUploadOrder kConversionMemberOrder;
// The members page's "会员同步到云端".
extern const MemberUploadOrder kMembersPageMemberOrder;

// {"shopid": shopId, "rows": [{field: column text, ...}, ...]}: every member
// row in table order, read in one snapshot, each value the column's text
// (NULL as "", 100.0 as "100"), written as the web API's JSON writer writes
// it (non-ASCII as \u escapes). Throws db::DbError when the read fails.
std::string MembersUploadBody(db::Connection& conn, const std::string& shopId, MemberUploadOrder fields);

// POSTs a finished body once (never re-sent after it went out) and returns
// the reply, empty on failure. Touches no database and no window, so it may
// run on the task pool.
std::string UploadMembersJson(const std::string& body, const HttpOptions& options = {});

}  // namespace shop::bo
