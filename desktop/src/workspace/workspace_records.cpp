/*
 * Checks and saves workspace records, which are JSON bodies kept in workspace_records, and lists
 * them. save_workspace_record first runs the checks that need no database: the kind against
 * kKinds, the image, the size without the image, the trimmed name and the kind's own fields. It
 * then opens a transaction. Inside it, store_record picks the id, refuses a change of kind, runs
 * the quotation checks, upserts the body and writes an audit row; any failure there rolls back.
 * list_workspace_records steps through every body, newest rowid first, and fails as a whole if any
 * row cannot be read or parsed.
 */
#include "workspace/workspace_records.h"

#include "common/text.h"
#include "database/field_checks.h"
#include "database/ledger.h"
#include "database/records.h"

#include <array>
#include <utility>

namespace quillon {
namespace {

// The seven accepted kind texts; save_workspace_record refuses any kind not listed here.
constexpr std::array<std::string_view, 7> kKinds = {"business", "item",      "supplier",   "quote",
                                                     "bill",     "recurring", "credit_note"};

using Step = std::expected<void, std::string>;

// The value of `key` when it is a JSON text, else the empty text.
std::string text_or_empty(const Json& record, std::string_view key) {
  auto found = record.find(key);
  if (found != record.end() && found->is_string()) {
    return found->get<std::string>();
  }
  return {};
}

// The value of `key` when it is a JSON text; nullopt otherwise (absent, or another type).
const std::string* text_member(const Json& record, std::string_view key) {
  auto found = record.find(key);
  if (found != record.end() && found->is_string()) {
    return found->get_ptr<const std::string*>();
  }
  return nullptr;
}

// Only whether the text parses matters here; the parsed amount is dropped.
Step check_decimal(const std::string& text, int places) {
  auto parsed = parse_amount(text, places);
  if (!parsed) {
    return std::unexpected(std::move(parsed.error()));
  }
  return {};
}

// Kinds other than item, bill and credit_note pass this step unchecked.
Step check_kind_fields(const Json& record, std::string_view kind) {
  if (kind == "item") {
    // An item's price is always checked: when absent it is checked as "", and parse_amount decides
    // the outcome.
    if (auto price = check_decimal(text_or_empty(record, "price"), 2); !price) {
      return price;
    }
    auto tax = parse_amount(text_or_empty(record, "tax"), 2);
    if (!tax) {
      return std::unexpected(std::move(tax.error()));
    }
    // Only the upper bound of 10000 is tested here, against the value parsed with two places; the
    // message names the range as 0 to 100%.
    if (*tax > 10000) {
      return std::unexpected(std::string("Tax must be between 0 and 100%."));
    }
    // stock is optional: when absent, not a string, or empty, it is skipped; otherwise it is
    // checked with three places.
    if (const std::string* stock = text_member(record, "stock"); stock != nullptr && !stock->empty()) {
      if (auto checked = check_decimal(*stock, 3); !checked) {
        return checked;
      }
    }
    return {};
  }
  if (kind == "bill" || kind == "credit_note") {
    // amount is checked only when it is a string, and an empty string is still checked; a missing
    // amount passes.
    if (const std::string* amount = text_member(record, "amount"); amount != nullptr) {
      if (auto checked = check_decimal(*amount, 2); !checked) {
        return checked;
      }
    }
    // The issue date is checked only when it is a non-empty string, and the message names the
    // record's kind.
    if (const std::string* issued = text_member(record, "issued_on"); issued != nullptr && !issued->empty()) {
      if (!is_valid_date(*issued)) {
        return std::unexpected(
            std::string(kind == "bill" ? "Choose a valid bill date." : "Choose a valid credit note date."));
      }
    }
    if (kind == "bill") {
      if (const std::string* due = text_member(record, "due_on"); due != nullptr && !due->empty()) {
        if (!is_valid_date(*due)) {
          return std::unexpected(std::string("Choose a valid due date."));
        }
      }
    }
  }
  return {};
}

std::unexpected<std::string> fail(const DbError& error) { return std::unexpected(sql_error_text(error)); }
std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// One-row boolean query (SELECT EXISTS ...) with one text parameter.
std::expected<bool, DbError> exists(Connection& connection, std::string_view sql, std::string_view parameter) {
  auto row = connection.one_row(sql, parameter);
  if (!row) {
    return std::unexpected(std::move(row.error()));
  }
  auto value = row->int64(0);
  if (!value) {
    return std::unexpected(std::move(value.error()));
  }
  return *value != 0;
}

// Steps 7 to 12 of a save, inside the caller's transaction; answers the id.
std::expected<std::string, std::string> store_record(Connection& connection, Json& record, const std::string& kind) {
  std::string id;
  // The business kind always takes the fixed id and ignores any id sent, so at most one business
  // profile row can exist.
  if (kind == kBusinessRecordId) {
    id = std::string(kBusinessRecordId);
  } else if (const std::string* given = text_member(record, "id"); given != nullptr && !given->empty()) {
    // Another kind stored under the profile's id would lock the profile out of every later save.
    if (*given == kBusinessRecordId) {
      return fail(std::string(kBusinessIdTaken));
    }
    id = *given;
  } else {
    // With no usable id sent, SQLite makes 16 random bytes, written as 32 lowercase hex
    // characters.
    auto fresh = connection.one_row("SELECT lower(hex(randomblob(16)))");
    if (!fresh) {
      return fail(fresh.error());
    }
    auto text = fresh->text(0);
    if (!text) {
      return fail(text.error());
    }
    id = std::move(*text);
  }

  {
    // A stored row of another kind fails the save, so an id never moves between kinds; no row
    // means this save inserts.
    auto stored_kind = connection.find_row("SELECT kind FROM workspace_records WHERE id=?1", id);
    if (!stored_kind) {
      return fail(stored_kind.error());
    }
    if (*stored_kind) {
      auto text = (*stored_kind)->text(0);
      if (!text) {
        return fail(text.error());
      }
      if (*text != kind) {
        return fail("Record type cannot change.");
      }
    }
  }

  // A quotation whose id is in quotation_links is refused, which keeps a converted quote as it was
  // when converted.
  if (kind == "quote") {
    auto converted = exists(connection, "SELECT EXISTS(SELECT 1 FROM quotation_links WHERE quote_id=?1)", id);
    if (!converted) {
      return fail(converted.error());
    }
    if (*converted) {
      return fail("A converted quotation cannot be edited.");
    }
    auto lines_member = record.find("lines");
    static const Json kNull;
    // A bad lines value is reported with a fixed message, not with lines_from_value's own text.
    auto lines = lines_from_value(lines_member == record.end() ? kNull : *lines_member);
    if (!lines) {
      return fail("Add valid quotation items.");
    }
    auto totals = compute_invoice_totals(*lines);
    if (!totals) {
      return fail(std::move(totals.error()));
    }
    // total is recomputed and overwrites any total the client sent.
    record["total"] = totals->total;
    auto customer = exists(connection, "SELECT EXISTS(SELECT 1 FROM customers WHERE id=?1)",
                           text_or_empty(record, "customer_id"));
    if (!customer) {
      return fail(customer.error());
    }
    if (!*customer) {
      return fail("Choose a customer first.");
    }
    std::string issued_on = text_or_empty(record, "issued_on");
    std::string due_on = text_or_empty(record, "due_on");
    // due_on < issued_on compares texts, so it matches date order only while both dates share a
    // fixed-width, year-first form.
    if (!is_valid_date(issued_on) || !is_valid_date(due_on) || due_on < issued_on) {
      return fail("Choose a valid quotation date and expiry date.");
    }
  }

  // id and kind are written into the body, so every listed body carries both.
  record["id"] = id;
  record["kind"] = kind;
  std::string body = write_json(record);

  // On conflict only body changes; kind stays as first stored, which the check above already made
  // equal.
  auto upsert = connection.execute(
      "INSERT INTO workspace_records(id,kind,body) VALUES(?1,?2,?3) ON CONFLICT(id) DO UPDATE SET body=excluded.body",
      id, kind, body);
  if (!upsert) {
    return fail(upsert.error());
  }
  if (auto audit = insert_audit_row(connection, kind, id, "saved"); !audit) {
    return fail(audit.error());
  }
  return id;
}

}  // namespace

// The DbError message is passed through unchanged.
std::string sql_error_text(const DbError& error) { return error.message; }

std::expected<std::string, std::string> save_workspace_record(Connection& connection, const WorkspaceRecord& sent) {
  // A record that is not an object and a kind that is absent or not a string both give "Choose a
  // record type.".
  const std::string* kind_text = sent.is_object() ? text_member(sent, "kind") : nullptr;
  if (kind_text == nullptr) {
    return fail("Choose a record type.");
  }
  std::string kind = *kind_text;
  bool known = false;
  for (std::string_view candidate : kKinds) {
    known = known || candidate == kind;
  }
  if (!known) {
    return fail("Unsupported record type.");
  }

  // The image check sees "" when no string image was sent.
  if (auto image = check_image_data_url(text_or_empty(sent, "image")); !image) {
    return fail(std::move(image.error()));
  }

  Json record = sent;
  {
    // Measured on the record as sent, without its picture (which has its own limit).
    Json measured = std::move(record);
    auto image = measured.find("image");
    Json picture;
    bool had_picture = image != measured.end();
    if (had_picture) {
      picture = std::move(*image);
      measured.erase(image);
    }
    // size() counts bytes of the serialised text, not characters.
    bool too_large = write_json(measured).size() > kWorkspaceRecordSizeLimit;
    if (had_picture) {
      measured["image"] = std::move(picture);
    }
    record = std::move(measured);
    if (too_large) {
      return fail("Record is too large.");
    }
  }

  std::string name = text_or_empty(record, "name");
  std::string trimmed(trim_white_space(name));
  // The name is trimmed before both checks: an all-space name becomes empty and is refused, and
  // the 120 limit counts characters, not bytes; the trimmed form is what gets stored.
  if (trimmed.empty() || count_characters(trimmed) > 120) {
    return fail("Enter a name of up to 120 characters.");
  }
  record["name"] = trimmed;

  if (auto checked = check_kind_fields(record, kind); !checked) {
    return fail(std::move(checked.error()));
  }

  // The transaction opens only after every check that needs no database has passed.
  auto transaction = Transaction::begin(connection);
  if (!transaction) {
    return fail(transaction.error());
  }
  auto stored = store_record(connection, record, kind);
  if (!stored) {
    transaction->rollback();
    return stored;
  }
  if (auto committed = transaction->commit(); !committed) {
    return fail(committed.error());
  }
  return stored;
}

std::expected<std::vector<WorkspaceRecord>, std::string> list_workspace_records(Connection& connection) {
  auto statement = connection.query("SELECT body FROM workspace_records ORDER BY rowid DESC");
  if (!statement) {
    return fail(statement.error());
  }
  std::vector<WorkspaceRecord> records;
  // step fails on a database error and answers an empty value at the end of the rows, which ends
  // the loop with every body read.
  for (;;) {
    auto row = statement->step();
    if (!row) {
      return fail(row.error());
    }
    if (!*row) {
      return records;
    }
    auto body = statement->text(0);
    if (!body) {
      return fail(body.error());
    }
    // A single stored body that does not parse fails the whole listing.
    auto value = parse_json(*body);
    if (!value) {
      return fail(std::move(value.error()));
    }
    records.push_back(std::move(*value));
  }
}

}  // namespace quillon
