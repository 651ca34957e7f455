#pragma once
// Writes to the shop's one `setting` row that both programs make.
namespace shop::db {

class Connection;

// Stores whether the SMS gateway account is known to work (setting.newsms:
// -1 it is, 0 it is not known); a row already holding the value is left alone.
void SaveSmsGatewayFlag(Connection& conn, int newsms);

}  // namespace shop::db
