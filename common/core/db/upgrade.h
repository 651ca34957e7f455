#pragma once
// The idempotent schema upgrade both programs run when they open dat.db.
#include <string>

namespace shop::db {

class Connection;

// True when the table has the column (names compare without regard to case).
bool CheckField(Connection& conn, const std::string& table, const std::string& field);
// Runs addSql when the column is missing. Errors pass to the caller.
void CheckField(Connection& conn, const std::string& table, const std::string& field,
                const std::string& addSql);

// The ordered upgrade steps, inside the caller's transaction. Throws DbError
// when the file cannot be brought up to date; the marker is written only when
// every table, column and built-in row is present.
void updateDatabase(Connection& conn);

// What each program runs at open: the per-start checks and, when the marker is
// not set, the upgrade; all in one BEGIN IMMEDIATE transaction, and nothing is
// written when the file is already up to date. Returns true when it wrote.
bool PrepareShopDatabase(Connection& conn);

}  // namespace shop::db
