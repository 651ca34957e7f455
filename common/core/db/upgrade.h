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
// A file that lacks one of the base tables is refused before anything is
// written (a DbError with kNotShopFileText).
bool PrepareShopDatabase(Connection& conn);
// Throws the refusal above when a base table is missing; reads only.
void RefuseWithoutBaseTables(Connection& conn);

inline constexpr const char* kNotShopFileText = "不是本系统的数据库文件（缺少本系统的数据表）";

}  // namespace shop::db
