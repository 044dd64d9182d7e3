// The whole ledger read in one call (customers, invoices with paid sums, payments, expenses) as its JSON text,
// written straight from the rows. It must never write, and never answer part of a snapshot when any row fails
// to read.
#pragma once

#include "database/connection.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// Compact JSON: {"customers":[...],"invoices":[...],"payments":[...],"expenses":[...]}.
// Failure text: "Database operation failed: " and the database layer's message.
std::expected<std::string, std::string> snapshot_json(Connection& connection);

// The four queries the snapshot steps, in order (for measuring it against them).
std::span<const std::string_view> snapshot_queries();

}  // namespace quillon
