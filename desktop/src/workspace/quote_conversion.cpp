#include "workspace/quote_conversion.h"

#include "common/json.h"
#include "database/field_checks.h"
#include "database/records.h"
#include "database/workspace_database.h"
#include "workspace/workspace_records.h"

#include <ctime>
#include <initializer_list>
#include <optional>
#include <utility>

namespace quillon {
namespace {

std::unexpected<std::string> fail(const DbError& error) { return std::unexpected(sql_error_text(error)); }
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// The converted invoice's id when a link exists; nullopt for an open quotation.
std::expected<std::optional<std::string>, DbError> existing_link(Connection& connection, std::string_view quote_id) {
  auto find = connection.prepare_cached("SELECT invoice_id FROM quotation_links WHERE quote_id=?1");
  if (!find) {
    return std::unexpected(std::move(find.error()));
  }
  if (auto bound = find->bind(1, quote_id); !bound) {
    return std::unexpected(std::move(bound.error()));
  }
  auto row = find->step();
  if (!row) {
    return std::unexpected(std::move(row.error()));
  }
  if (!*row) {
    return std::nullopt;
  }
  auto invoice_id = find->text(0);
  if (!invoice_id) {
    return std::unexpected(std::move(invoice_id.error()));
  }
  return std::optional<std::string>(std::move(*invoice_id));
}

// Runs a statement for its effect with its text parameters bound in order.
std::expected<void, DbError> run(Connection& connection, std::string_view sql,
                                 std::initializer_list<std::string_view> parameters) {
  auto statement = connection.prepare_cached(sql);
  if (!statement) {
    return std::unexpected(std::move(statement.error()));
  }
  int index = 0;
  for (std::string_view parameter : parameters) {
    if (auto bound = statement->bind(++index, parameter); !bound) {
      return bound;
    }
  }
  return statement->run();
}

// Every step after the link check, inside the caller's transaction; answers the new invoice's id.
std::expected<std::string, std::string> convert(Connection& connection, std::string_view quote_id,
                                                const LocalDateClock& clock) {
  std::string body_text;
  {
    auto find = connection.prepare_cached("SELECT body FROM workspace_records WHERE id=?1 AND kind='quote'");
    if (!find) {
      return fail(find.error());
    }
    if (auto bound = find->bind(1, quote_id); !bound) {
      return fail(bound.error());
    }
    if (auto row = find->step_row(); !row) {
      return fail(row.error());
    }
    auto text = find->text(0);
    if (!text) {
      return fail(text.error());
    }
    body_text = std::move(*text);
  }
  auto body = parse_json(body_text);
  if (!body) {
    return fail(std::move(body.error()));
  }
  if (!body->is_object()) {
    return fail(invalid_type_message(*body, "a map"));
  }
  static const Json kNull;
  auto lines_member = body->find("lines");
  const Json& lines_value = lines_member == body->end() ? kNull : *lines_member;
  auto lines = lines_from_value(lines_value);
  if (!lines) {
    return fail(std::move(lines.error()));
  }
  auto totals = compute_invoice_totals(*lines);
  if (!totals) {
    return fail(std::move(totals.error()));
  }

  auto customer_member = body->find("customer_id");
  if (customer_member == body->end() || !customer_member->is_string()) {
    return fail("Missing customer.");
  }
  std::string customer_id = customer_member->get<std::string>();
  std::string customer_name;
  std::string customer_address;
  {
    auto find = connection.prepare_cached("SELECT name,address FROM customers WHERE id=?1");
    if (!find) {
      return fail(find.error());
    }
    if (auto bound = find->bind(1, customer_id); !bound) {
      return fail(bound.error());
    }
    if (auto row = find->step_row(); !row) {
      return fail(row.error());
    }
    auto name = find->text(0);
    auto address = find->text(1);
    if (!name) {
      return fail(name.error());
    }
    if (!address) {
      return fail(address.error());
    }
    customer_name = std::move(*name);
    customer_address = std::move(*address);
  }

  auto sequence = next_invoice_sequence(connection);
  if (!sequence) {
    return fail(sequence.error());
  }
  std::string number = invoice_number(*sequence);
  std::string today = clock.today();
  std::string notes;
  if (auto found = body->find("notes"); found != body->end() && found->is_string()) {
    notes = found->get<std::string>();
  }
  std::string lines_text = write_json(lines_value);

  std::string invoice_id;
  {
    auto insert = connection.prepare_cached(
        "INSERT INTO invoices(number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,lines,"
        "subtotal,tax,total) VALUES(?1,?2,?3,?4,?5,?5,'Draft',?6,?7,?8,?9,?10) RETURNING id");
    if (!insert) {
      return fail(insert.error());
    }
    std::expected<void, DbError> done = insert->bind(1, number);
    if (done) done = insert->bind(2, customer_id);
    if (done) done = insert->bind(3, customer_name);
    if (done) done = insert->bind(4, customer_address);
    if (done) done = insert->bind(5, today);
    if (done) done = insert->bind(6, notes);
    if (done) done = insert->bind(7, lines_text);
    if (done) done = insert->bind(8, totals->subtotal);
    if (done) done = insert->bind(9, totals->tax);
    if (done) done = insert->bind(10, totals->total);
    if (done) done = insert->step_row();
    if (!done) {
      return fail(done.error());
    }
    auto id = insert->text(0);
    if (!id) {
      return fail(id.error());
    }
    invoice_id = std::move(*id);
  }

  if (auto linked = run(connection, "INSERT INTO quotation_links VALUES(?1,?2)", {quote_id, invoice_id}); !linked) {
    return fail(linked.error());
  }
  (*body)["invoice_id"] = invoice_id;
  std::string new_body = write_json(*body);
  if (auto updated = run(connection, "UPDATE workspace_records SET body=?1 WHERE id=?2", {new_body, quote_id});
      !updated) {
    return fail(updated.error());
  }
  if (auto audit = run(connection,
                       "INSERT INTO audit(entity,record_id,action) VALUES('quotation',?1,'converted to draft invoice')",
                       {quote_id});
      !audit) {
    return fail(audit.error());
  }
  return invoice_id;
}

}  // namespace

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
  auto transaction = Transaction::begin(connection);
  if (!transaction) {
    return fail(transaction.error());
  }
  auto linked = existing_link(connection, quote_id);
  if (!linked) {
    transaction->rollback();
    return fail(linked.error());
  }
  if (linked->has_value()) {
    transaction->rollback();  // nothing written: no number, no audit row
    return std::move(**linked);
  }
  auto converted = convert(connection, quote_id, clock);
  if (!converted) {
    transaction->rollback();
    return converted;
  }
  if (auto committed = transaction->commit(); !committed) {
    return fail(committed.error());
  }
  return converted;
}

std::expected<std::string, std::string> convert_quote_to_invoice(Connection& connection, std::string_view quote_id) {
  return convert_quote_to_invoice(connection, quote_id, SystemLocalDateClock{});
}

}  // namespace quillon
