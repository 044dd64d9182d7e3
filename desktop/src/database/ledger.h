// The ledger's shared steps inside a change transaction: audit rows, invoice numbering, paid sums, the
// customer look-up and the draft invoice insert. They never begin or end a transaction themselves.
#pragma once

#include "database/connection.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quillon {

// One audit row; the failure is the database's own error.
std::expected<void, DbError> insert_audit_row(Connection& connection, std::string_view entity,
                                              std::string_view record_id, std::string_view action);

// The same for the ledger's own changes: failure is database_error of the insert.
std::expected<void, std::string> write_audit(Connection& connection, std::string_view entity,
                                             std::string_view record_id, std::string_view action);

// Takes the next value of the one invoice sequence.
std::expected<std::int64_t, DbError> next_invoice_sequence(Connection& connection);

// "INV-" and the value, zero-padded to at least five digits.
std::string invoice_number(std::int64_t sequence_value);

// The sum of an invoice's payments, 0 when it has none.
std::expected<std::int64_t, DbError> sum_invoice_payments(Connection& connection, std::string_view invoice_id);

// The name and address an invoice copies from its customer.
struct CustomerParty {
  std::string name;
  std::string address;
};

// The customer with this id, or nothing when there is none.
std::expected<std::optional<CustomerParty>, DbError> find_customer(Connection& connection,
                                                                    std::string_view customer_id);

// A new draft invoice, numbered from the sequence; `lines` is the stored lines text.
struct DraftInvoice {
  std::string_view customer_id;
  const CustomerParty& customer;
  std::string_view issued_on;
  std::string_view due_on;
  std::string_view notes;
  std::string_view lines;
  std::int64_t subtotal = 0;
  std::int64_t tax = 0;
  std::int64_t total = 0;
};

// Takes the next number and inserts the draft; answers its id.
std::expected<std::string, DbError> insert_draft_invoice(Connection& connection, const DraftInvoice& invoice);

}  // namespace quillon
