// The generic workspace records (business profile, items, suppliers, quotations, bills, recurring templates,
// credit notes): their checks, their upsert with an audit row, and the list. Never trusts a stored kind to
// change, never answers a half-written record, and never builds SQL from a record.
#pragma once

#include "common/json.h"
#include "database/connection.h"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// A JSON object with at least "kind"; every key the store does not check is kept as sent.
using WorkspaceRecord = Json;

inline constexpr std::string_view kBusinessRecordId = "business";
// The answer to a record of another kind sent with the business profile's id.
inline constexpr std::string_view kBusinessIdTaken = "The id business is reserved for the business profile.";
inline constexpr std::size_t kWorkspaceRecordSizeLimit = 32000;

// SQLite's own text (or "Query returned no rows"), without any prefix.
std::string sql_error_text(const DbError& error);

// Checks and stores one record in its own change transaction; answers its id. Callers: the workspace_save
// command and the account actions that write the business profile. The caller holds the Store lock.
std::expected<std::string, std::string> save_workspace_record(Connection& connection, const WorkspaceRecord& record);

// Every stored body, newest row first (a replaced body keeps its place).
std::expected<std::vector<WorkspaceRecord>, std::string> list_workspace_records(Connection& connection);

}  // namespace quillon
