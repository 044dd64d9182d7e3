/*
 * Converts a stored quotation into a draft invoice inside one transaction.
 * convert_quote_to_invoice begins the transaction, and existing_link looks for a row in
 * quotation_links. If a row is found, it rolls back and answers that invoice id, so a repeat call
 * writes nothing. Otherwise convert reads the quote body, derives totals from its lines, checks
 * the customer, inserts the draft invoice, records the link, writes invoice_id into the quote body
 * and adds an audit row. Any failure rolls all of it back. The date comes from a LocalDateClock so
 * tests can supply a fixed one.
 */
#include "workspace/quote_conversion.h"

#include "common/json.h"
#include "database/field_checks.h"
#include "database/records.h"
#include "database/ledger.h"
#include "workspace/workspace_records.h"

#include <ctime>
#include <optional>
#include <utility>

namespace quillon {
namespace {

// Both fail overloads build the text error result used throughout this file; database errors pass
// through sql_error_text first.
std::unexpected<std::string> fail(const DbError& error) { return std::unexpected(sql_error_text(error)); }
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// The converted invoice's id when a link exists; nullopt for an open quotation.
std::expected<std::optional<std::string>, DbError> existing_link(Connection& connection, std::string_view quote_id) {
  // find_row answers a failure for a database error, and an empty optional when the quotation has
  // no link yet; only a present row carries an invoice id.
  auto found = connection.find_row("SELECT invoice_id FROM quotation_links WHERE quote_id=?1", quote_id);
  if (!found) {
    return std::unexpected(std::move(found.error()));
  }
  if (!*found) {
    return std::nullopt;
  }
  auto invoice_id = (*found)->text(0);
  if (!invoice_id) {
    return std::unexpected(std::move(invoice_id.error()));
  }
  return std::optional<std::string>(std::move(*invoice_id));
}

// Every step after the link check, inside the caller's transaction; answers the new invoice's id.
std::expected<std::string, std::string> convert(Connection& connection, std::string_view quote_id,
                                                const LocalDateClock& clock) {
  // The row handle and its text stay inside this block; only the copied body_text is used by the
  // later statements.
  std::string body_text;
  {
    auto found = connection.find_row("SELECT body FROM workspace_records WHERE id=?1 AND kind='quote'", quote_id);
    if (!found) {
      return fail(found.error());
    }
    // The query filters on kind='quote', so an id stored under another kind is answered the same
    // as an absent id.
    if (!*found) {
      return fail(std::string(kQuotationNotFound));
    }
    auto text = (*found)->text(0);
    if (!text) {
      return fail(text.error());
    }
    body_text = std::move(*text);
  }
  auto body = parse_json(body_text);
  if (!body) {
    return fail(std::move(body.error()));
  }
  // A body that parses but is not a JSON object, such as an array, is refused before any member
  // lookup.
  if (!body->is_object()) {
    return fail(invalid_type_message(*body, "a map"));
  }
  // A missing lines member is passed on as JSON null, leaving lines_from_value to decide how
  // absence is reported.
  static const Json kNull;
  auto lines_member = body->find("lines");
  const Json& lines_value = lines_member == body->end() ? kNull : *lines_member;
  auto lines = lines_from_value(lines_value);
  if (!lines) {
    return fail(std::move(lines.error()));
  }
  // Totals are recomputed from the lines, not read from the stored body, so the invoice's
  // subtotal, tax and total always follow the lines it carries.
  auto totals = compute_invoice_totals(*lines);
  if (!totals) {
    return fail(std::move(totals.error()));
  }

  // customer_id must be a JSON string; an absent key or a number both give "Missing customer.".
  auto customer_member = body->find("customer_id");
  if (customer_member == body->end() || !customer_member->is_string()) {
    return fail("Missing customer.");
  }
  std::string customer_id = customer_member->get<std::string>();
  auto customer = find_customer(connection, customer_id);
  if (!customer) {
    return fail(customer.error());
  }
  // A customer_id that matches no customer row fails with the no_rows_error text.
  if (!*customer) {
    return fail(no_rows_error());
  }
  // The same today value is passed twice into DraftInvoice, so the draft starts with both of those
  // dates equal.
  std::string today = clock.today();
  std::string notes;
  if (auto found = body->find("notes"); found != body->end() && found->is_string()) {
    notes = found->get<std::string>();
  }
  // The invoice stores the lines exactly as the quote held them, serialised from the original JSON
  // value rather than from the parsed lines.
  std::string lines_text = write_json(lines_value);

  auto inserted = insert_draft_invoice(connection, DraftInvoice{customer_id, **customer, today, today, notes,
                                                                 lines_text, totals->subtotal, totals->tax,
                                                                 totals->total});
  if (!inserted) {
    return fail(inserted.error());
  }
  const std::string& invoice_id = *inserted;

  // This link row is what existing_link finds on any later call, so a second conversion answers
  // this same invoice id; store_record also refuses to edit a quote that has it.
  if (auto linked = connection.execute("INSERT INTO quotation_links VALUES(?1,?2)", quote_id, invoice_id); !linked) {
    return fail(linked.error());
  }
  (*body)["invoice_id"] = invoice_id;
  std::string new_body = write_json(*body);
  if (auto updated = connection.execute("UPDATE workspace_records SET body=?1 WHERE id=?2", new_body, quote_id);
      !updated) {
    return fail(updated.error());
  }
  // Every step here fails through fail, and the caller rolls back on any failure, so no audit row
  // survives a conversion that did not complete.
  if (auto audit = insert_audit_row(connection, "quotation", quote_id, "converted to draft invoice"); !audit) {
    return fail(audit.error());
  }
  return invoice_id;
}

}  // namespace

// localtime_r fills a local broken-down time; the 16-byte buffer holds the ten characters of
// YYYY-MM-DD plus its terminator.
std::string SystemLocalDateClock::today() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::expected<std::string, std::string> convert_quote_to_invoice(Connection& connection, std::string_view quote_id,
                                                                 const LocalDateClock& clock) {
  // The link check and every write share this transaction, so either the invoice, the link, the
  // body change and the audit row are all kept, or none is.
  auto transaction = Transaction::begin(connection);
  if (!transaction) {
    return fail(transaction.error());
  }
  auto linked = existing_link(connection, quote_id);
  if (!linked) {
    transaction->rollback();
    return fail(linked.error());
  }
  // Already converted: the stored invoice id is answered as a success, not as an error.
  if (linked->has_value()) {
    transaction->rollback();  // nothing written: no number, no audit row
    return std::move(**linked);
  }
  auto converted = convert(connection, quote_id, clock);
  if (!converted) {
    transaction->rollback();
    return converted;
  }
  // The new id is answered only after the commit succeeds.
  if (auto committed = transaction->commit(); !committed) {
    return fail(committed.error());
  }
  return converted;
}

// Same conversion, dated by the system's local clock.
std::expected<std::string, std::string> convert_quote_to_invoice(Connection& connection, std::string_view quote_id) {
  return convert_quote_to_invoice(connection, quote_id, SystemLocalDateClock{});
}

}  // namespace quillon
