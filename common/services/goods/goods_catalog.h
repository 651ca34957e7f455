#pragma once
// The catalogue: goods (g_type 1) and services (g_type 2) of table goods,
// sorted into the classes of g_class. The goods page's lists and class tree,
// the deletes, the stock clear, the goods editor's, the service dialog's and
// the class dialog's saves, and the goods query. Every write is one
// transaction; a refusal comes back in the system's words and changes nothing.
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "common/core/db/row_source.h"
#include "common/core/text/money.h"
#include "common/services/shared/save_result.h"

namespace shop::db {
class Connection;
}

namespace shop::bo {

inline constexpr int kGoodsType = 1;
inline constexpr int kServiceType = 2;
// A service's stock: never counted down.
inline constexpr double kServiceStock = 999999;

// ---- lists ----

enum class GoodsCol {
  Barcode,
  GoodsNo,
  Name,
  Guige,
  ClassName,
  Amount,
  Sold,
  Price,
  Costprice,
  Price2,
  Ticheng,
  AddupRate,
  Ifdis,
  InDate,
  Remark
};
// The goods list's sortable titles.
QList<int> GoodsSortableColumns();

enum class ServiceCol { Barcode, Name, ClassName, Price, Price2, Ticheng, AddupRate, Ifdis, Remark };
QList<int> ServiceSortableColumns();

// The class tree: the goods classes (c_type 0) and the service classes
// (c_type 1), each in table order; other kinds are left out.
struct ClassTree {
  QStringList goodsClasses;
  QStringList serviceClasses;
};
ClassTree ReadClassTree(db::Connection& conn);

inline const QString kAllGoodsNode = QStringLiteral("所有商品");
inline const QString kUnclassifiedGoodsNode = QStringLiteral("未分类商品");
inline const QString kAllServicesNode = QStringLiteral("所有服务");
inline const QString kUnclassifiedServicesNode = QStringLiteral("未分类");

// What a node of the tree selects.
struct CatalogNode {
  enum class Kind {
    AllGoods,
    UnclassifiedGoods,
    GoodsClass,
    AllServices,
    UnclassifiedServices,
    ServiceClass
  };
  Kind kind = Kind::AllGoods;
  QString className{};  // GoodsClass, ServiceClass
  bool isServices() const { return kind >= Kind::AllServices; }
};
// A node by its text and its root's text (the root's own text for a root).
CatalogNode NodeOf(const QString& text, const QString& rootText);

// The low-stock threshold: setting.low_warning, 3 when empty or not a whole number.
double LowStockThreshold(db::Connection& conn);
// Low stock: the real stock at or below the threshold (12.5 is above 12).
bool IsLowStock(const QVariant& amount, double threshold);

// The rows a node shows: visible rows of its kind, of its class (or none),
// and, for goods, only low stock when asked. Every value is bound.
ui::RowSource GoodsListSource(const CatalogNode& node, std::optional<double> lowStockAtMost = std::nullopt);
ui::RowSource ServiceListSource(const CatalogNode& node);

// The query page: goods (hidden ones included, services never) whose
// barcode, else goods_no, else name equals the text, or, fuzzy, contains it
// (a typed "%" or "_" stands for itself).
ui::RowSource GoodsQuerySource(db::Connection& conn, const QString& text, bool fuzzy);

// ---- field rules ----

// The commission controls: the list's index (-1 none, 0 percentage, 1 fixed
// amount) and the number box.
struct CommissionControls {
  int index = -1;
  QString number{};
};
// The stored rule (empty for none): index 0 with "10" gives "10%", index 1
// with "5" gives "￥5.00". Empty when the number is not one (see
// CommissionNumberOk) or nothing is chosen.
QString CommissionText(const CommissionControls& c);
CommissionControls CommissionFromText(const QString& stored);
// The number box holds nothing or a number.
bool CommissionNumberOk(const QString& number);

// A price or cost box: empty reads 0, a number its value; nullopt for a
// text that is no amount (two points, letters).
std::optional<Money> ReadAmountBox(const QString& text);
// A quantity or rate box: empty reads 0; nullopt when it is no number.
std::optional<double> ReadNumberBox(const QString& text);
// A points-rate box (yuan spent per point): empty reads 0 (no points); any
// number from 0 up to the money bound, whole when asked; nullopt for letters,
// a negative or a larger number (a fraction where a whole one is asked).
std::optional<double> ReadPointsRateBox(const QString& text, bool whole = false);
// Its refusal, naming the box: "积分比例须为不小于0的数字，请返回修改".
QString PointsRateRefusal(const QString& label, bool whole = false);

// Codes and names of the built-in rows (card issue and recharge).
bool IsReservedCode(const QString& code);
bool IsReservedName(const QString& name);
bool IsBuiltInId(int64_t goodsId);

// ---- one row ----

struct GoodsRecord {
  int64_t goodsId = 0;
  int gType = kGoodsType;
  int hide = 0;
  QString barcode{};
  QString goodsNo{};
  QString name{};
  QString guige{};
  QString unit{};
  QString className{};
  QString ticheng{};
  QString remark{};
  QVariant costprice{};  // NULL stays NULL
  double price = 0, price2 = 0, amount = 0, sold = 0, addupRate = 0;
  bool ifdis = false;
};
std::optional<GoodsRecord> FindGoods(db::Connection& conn, int64_t goodsId);
// The first row with this code, any kind, hidden ones included.
std::optional<GoodsRecord> FindByBarcode(db::Connection& conn, const QString& barcode);
// The names of the classes of one kind (0 goods, 1 services), in table order.
QStringList ClassNames(db::Connection& conn, int cType);
// A class's default points rate; nullopt when there is no such class.
std::optional<double> ClassRate(db::Connection& conn, const QString& className);

// ---- the goods editor ----

struct GoodsEdit {
  int64_t goodsId = 0;
  QString className{};
  QString rateText{};
  QString name{};
  QString goodsNo{};
  QString priceText{};
  QString price2Text{};
  QString amountText{};
  QString soldText{};
  QString guige{};
  QString remark{};
  // nullopt: the editor did not show the cost (the stored cost stays).
  std::optional<QString> costText{};
  CommissionControls commission{};
  bool ifdis = false;
};
// Writes the row (cost NULL when empty or 0); refused for a box that holds
// no amount, a missing row, or a built-in row.
SaveResult SaveGoodsEdit(db::Connection& conn, const GoodsEdit& e, const QDate& today);

// ---- the service dialog ----

struct ServiceEdit {
  // The row the dialog edits: the one it was opened for, or the stored
  // service it loaded after "是" to the re-entry question; 0 inserts.
  int64_t goodsId = 0;
  QString barcode{};
  QString className{};
  QString rateText{};
  QString name{};
  QString priceText{};
  QString price2Text{};
  QString remark{};
  CommissionControls commission{};
  bool ifdis = false;
};
// The code check of the service dialog when its code box is left.
struct ServiceCodeCheck {
  enum class Kind { Free, Reserved, ExistingService, Goods } kind = Kind::Free;
  std::optional<GoodsRecord> row{};
};
ServiceCodeCheck CheckServiceCode(db::Connection& conn, const QString& code, int64_t editingId);
// Inserts or updates a service. The code checks run again here: an empty
// code, a reserved code or name on another row, a goods row's code or
// another service's code is refused.
SaveResult SaveService(db::Connection& conn, const ServiceEdit& e, const QDate& today);

// ---- the class dialog ----

struct ClassEdit {
  int64_t classId = 0;  // 0: a new class
  QString name{};
  QString rateText{};
  int cType = 0;
};
struct ClassRecord {
  int64_t classId = 0;
  QString name{};
  double addRate = 0;
  int cType = 0;
};
std::optional<ClassRecord> FindClass(db::Connection& conn, const QString& name);
// A new class's name must be free; an edit is not checked.
SaveResult SaveClass(db::Connection& conn, const ClassEdit& e);
// Deletes the classes of that name; their goods keep their class name. 0:
// none was left to delete.
[[nodiscard]] int DeleteClass(db::Connection& conn, const QString& name);

// ---- deletes and the stock clear ----

struct [[nodiscard]] DeleteResult {
  bool ok = false;
  QString message{};
  int deleted = 0;  // rows removed (with their time-slot and special prices)
  int hidden = 0;   // rows kept hidden because sales or cards refer to them
};
// All or nothing: a built-in row (by id, code or name) or a gift of a gift
// scheme refuses the whole selection, and any failure leaves every row as it
// was.
DeleteResult DeleteCatalogRows(db::Connection& conn, const std::vector<int64_t>& goodsIds);
// Every goods stock to 0 (hidden goods too; services keep theirs).
int ClearAllStock(db::Connection& conn);

}  // namespace shop::bo
