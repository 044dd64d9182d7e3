/*
 * Database steps that run on a connection the caller supplies: the audit insert, the invoice
 * sequence increment and number format, the payment sum, the customer look-up, and the draft
 * invoice insert. Database failures pass through as DbError, except in write_audit, which turns
 * them into text with database_error. insert_draft_invoice takes the next sequence value before
 * inserting and returns early if that step fails.
 */
#include "database/ledger.h"

#include "database/workspace_database.h"

#include <cstdio>
#include <tuple>
#include <utility>

namespace quillon {

std::expected<void, DbError> insert_audit_row(Connection& connection, std::string_view entity,
                                              std::string_view record_id, std::string_view action) {
  // Values are bound as parameters ?1 to ?3, never spliced into the SQL.
  auto inserted =
      connection.execute("INSERT INTO audit(entity,record_id,action) VALUES (?1,?2,?3)", entity, record_id, action);
  if (!inserted) return std::unexpected(std::move(inserted.error()));
  return {};
}

std::expected<void, std::string> write_audit(Connection& connection, std::string_view entity,
                                             std::string_view record_id, std::string_view action) {
  if (auto inserted = insert_audit_row(connection, entity, record_id, action); !inserted) {
    return std::unexpected(database_error(inserted.error()));
  }
  return {};
}

std::expected<std::int64_t, DbError> next_invoice_sequence(Connection& connection) {
  // Increments and reads the counter in one statement on the row with id 1. The result is the new
  // value.
  auto row = connection.one_row("UPDATE sequence SET value=value+1 WHERE id=1 RETURNING value");
  if (!row) return std::unexpected(std::move(row.error()));
  return row->int64(0);
}

std::string invoice_number(std::int64_t sequence_value) {
  char digits[32];
  // Example: 42 becomes "INV-00042". 123456 keeps all six digits, "INV-123456". 32 bytes hold any
  // long long.
  std::snprintf(digits, sizeof digits, "%05lld", static_cast<long long>(sequence_value));
  return std::string("INV-") + digits;
}

std::expected<std::int64_t, DbError> sum_invoice_payments(Connection& connection, std::string_view invoice_id) {
  // COALESCE turns the NULL that SUM gives for no rows into 0.
  auto row = connection.one_row("SELECT COALESCE(SUM(amount),0) FROM payments WHERE invoice_id=?1", invoice_id);
  if (!row) return std::unexpected(std::move(row.error()));
  return row->int64(0);
}

std::expected<std::optional<CustomerParty>, DbError> find_customer(Connection& connection,
                                                                    std::string_view customer_id) {
  auto row = connection.find_row("SELECT name,address FROM customers WHERE id=?1", customer_id);
  if (!row) return std::unexpected(std::move(row.error()));
  // A missing customer is an empty optional, not an error.
  if (!*row) return std::nullopt;
  // Columns are read in SELECT order: name, then address.
  auto read = (*row)->columns<std::string, std::string>();
  if (!read) return std::unexpected(std::move(read.error()));
  auto& [name, address] = *read;
  return CustomerParty{std::move(name), std::move(address)};
}

std::expected<std::string, DbError> insert_draft_invoice(Connection& connection, const DraftInvoice& invoice) {
  auto sequence = next_invoice_sequence(connection);
  if (!sequence) return std::unexpected(std::move(sequence.error()));
  // The status is always the literal 'Draft'. The new row's id comes back through RETURNING.
  return connection.insert_returning_id(
      "INSERT INTO invoices(number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,lines,"
      "subtotal,tax,total) VALUES(?1,?2,?3,?4,?5,?6,'Draft',?7,?8,?9,?10,?11) RETURNING id",
      invoice_number(*sequence), invoice.customer_id, invoice.customer.name, invoice.customer.address,
      invoice.issued_on, invoice.due_on, invoice.notes, invoice.lines, invoice.subtotal, invoice.tax, invoice.total);
}

}  // namespace quillon
