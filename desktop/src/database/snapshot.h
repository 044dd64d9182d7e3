// The whole ledger read in one call (customers, invoices with paid sums, payments, expenses) and its JSON text.
// It must never write, and never answer part of a snapshot when any row fails to read.
#pragma once

#include "database/connection.h"
#include "database/records.h"

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace quillon {

struct InvoiceRow {
  std::string id;
  std::string number;
  std::string customer_id;
  std::string customer_name;
  std::string customer_address;
  std::string issued_on;
  std::string due_on;
  std::string status;
  std::string notes;
  std::vector<Line> lines;
  std::int64_t subtotal = 0;
  std::int64_t tax = 0;
  std::int64_t total = 0;
  std::int64_t paid = 0;
};

struct PaymentRow {
  std::string id;
  std::string request_id;
  std::string invoice_id;
  std::int64_t amount = 0;
  std::string paid_on;
  std::string method;
  std::string reference;
};

struct ExpenseRow {
  std::string id;
  std::string request_id;
  std::string description;
  std::string category;
  std::int64_t amount = 0;
  std::string paid_on;
  std::string method;
  bool reversed = false;
  std::string reason;
};

struct Snapshot {
  std::vector<Customer> customers;
  std::vector<InvoiceRow> invoices;
  std::vector<PaymentRow> payments;
  std::vector<ExpenseRow> expenses;
};

// Failure text: "Database operation failed: " and the database layer's message.
std::expected<Snapshot, std::string> load_snapshot(Connection& connection);

// Compact JSON: {"customers":[...],"invoices":[...],"payments":[...],"expenses":[...]}.
std::string snapshot_to_json(Snapshot snapshot);

}  // namespace quillon
