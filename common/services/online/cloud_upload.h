#pragma once
// "上报库存": every goods row sent to the maker's cloud database, each value
// the column's text (empty for NULL). The members' upload has its own body
// builder (member_upload).
#include <QDate>
#include <QString>
#include <string>

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr const char* kUploadStockPath = "/common/goods/batch_upload_goods";

// {"shopid", "fendian", "rows": [15 members per goods row]}, "in_date" the
// day of the upload.
std::string UploadStockBody(db::Connection& conn, const QString& shopId, const QDate& today);

// Posts the body; the text to show: the success text, else the failure text.
struct [[nodiscard]] UploadResult {
  bool ok = false;
  QString message;
};
UploadResult UploadStock(const std::string& body);

}  // namespace shop::bo
