// Preparing the workspace database (pragmas, schema version 1, extra tables) and the database failure text.
// It must never change a file written by a newer program, and never build SQL from input.
#pragma once

#include "database/connection.h"

#include <expected>
#include <string>
#include <string_view>

namespace quillon {

inline constexpr std::string_view kDatabaseFileName = "quillon.sqlite3";
inline constexpr std::string_view kNewerApplicationMessage = "This database requires a newer application.";

// The eleven statements of schema version 1, one per line.
extern const std::string_view kSchemaVersion1;

// "Database operation failed: " followed by the database's own text.
std::string database_error(const DbError& error);
std::string database_error(std::string_view database_text);

// Busy time-out, schema version check (a newer file is refused before anything in it changes), pragmas,
// IMMEDIATE change transactions, schema creation (the version read again under the write lock),
// customer_images. Failure texts are database_error(...) or kNewerApplicationMessage.
std::expected<void, std::string> open_database(Connection& connection);

// workspace_records and quotation_links; failure is the database's own text without prefix.
std::expected<void, std::string> create_workspace_tables(Connection& connection);

}  // namespace quillon
