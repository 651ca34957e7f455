#pragma once
// The shop's single-row tables (shop_info, setting, dx) as the back office
// reads and writes them. Each write saves only its own columns, in one
// transaction, and returns what is stored afterwards.
#include <QString>
#include <cstdint>
#include <optional>

namespace shop::db {
class Connection;
}

namespace shop::bo {

struct ShopBasics {
  QString name;  // shop_info.shop_name
  QString tel;   // shop_info.tel, the owner's mobile
};

// The SMS gateway account of table dx (empty when none is set up).
struct SmsAccount {
  QString user;
  QString pass;
};

// shop_info.tel, the owner's mobile.
QString ReadShopTel(db::Connection& conn);
// setting.newsms is -1: the gateway account is known to be usable.
bool ReadNewSmsSet(db::Connection& conn);
SmsAccount ReadSmsAccount(db::Connection& conn);

// The shop's name must hold more than blanks ("店铺名称没有填写"); the
// owner's mobile, when given, digits only ("店主手机只能填写数字"). The
// wizard and the settings page ask the same.
[[nodiscard]] std::optional<QString> CheckShopBasics(const QString& name, const QString& tel);

// The wizard's first step: name and mobile, stored as typed (the caller
// checks them first).
ShopBasics SaveShopBasics(db::Connection& conn, const QString& name, const QString& tel);
// The receipt title (shop_info.print_title); returns the stored title.
QString SavePrintTitle(db::Connection& conn, const QString& title);
// setting.newsms as the SMS gateway reports it; returns the stored value.
int64_t SaveNewSms(db::Connection& conn, int64_t newsms);

}  // namespace shop::bo
