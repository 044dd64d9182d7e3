// Applies one ledger change (customers, invoices, payments, expenses) in one transaction with its audit row.
// It must never leave a partial change behind, nor write anything for a refused or replayed request.
#pragma once

#include "database/connection.h"
#include "database/mutation.h"

#include <expected>
#include <string>

namespace quillon {

// Answers the affected record's id, or the message of the first failed check. The caller holds the Store lock.
std::expected<std::string, std::string> apply_mutation(Connection& connection, Mutation mutation);

}  // namespace quillon
