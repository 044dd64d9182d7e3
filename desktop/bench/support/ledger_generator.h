// A generated ledger for the benchmarks: customers, issued invoices of three lines, payments spread
// at random over the invoices and expenses, always the same for the same size.
#pragma once

#include <expected>
#include <string>

namespace quillon::bench {

struct LedgerSize {
  int customers = 5000;
  int invoices = 100000;
  int payments = 100000;
  int expenses = 50000;
};

// Creates the database at `path` (which must not exist yet) with the workspace's tables and fills it.
std::expected<void, std::string> generate_ledger(const std::string& path, const LedgerSize& size = {});

}  // namespace quillon::bench
