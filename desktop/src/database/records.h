// The ledger records that travel between the page and the store as JSON (Customer, InvoiceInput, Line),
// their readers in object and array form, their compact writers and the stored lines JSON of an invoice.
// Must never check content (that is the field checks' job) and never take a number for a text.
#pragma once

#include "common/json.h"

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct Customer {
  std::string image;  // PNG data URL, or "" for none; the one field with a default
  std::string id;
  std::string name;
  std::string email;
  std::string address;
  bool operator==(const Customer&) const = default;
};

struct Line {
  std::string description;
  std::string quantity;
  std::string price;
  std::string tax_rate;
  bool operator==(const Line&) const = default;
};

struct InvoiceInput {
  std::string id;  // "" for a new draft
  std::string customer_id;
  std::string issued_on;
  std::string due_on;
  std::string notes;
  std::vector<Line> lines;
  bool operator==(const InvoiceInput&) const = default;
};

// Where an array-form record came from; only the message for too many elements differs.
enum class RecordSource {
  kRequest,  // inside the `mutate` argument: "{} elements in sequence"
  kQuote,    // a quotation's lines: "fewer elements in array"
};

// Readers of already parsed values (object or array form). Messages carry no position.
std::expected<Customer, std::string> deserialize_customer(const Json& value);
std::expected<InvoiceInput, std::string> deserialize_invoice_input(const Json& value);
std::expected<std::vector<Line>, std::string> read_input_lines(const Json& value);
std::expected<Line, std::string> deserialize_line(const Json& value, RecordSource source);
// A quotation's `lines`; pass null when the member is absent.
std::expected<std::vector<Line>, std::string> lines_from_value(const Json& value);
std::expected<Line, std::string> read_quote_lines(const Json& value);

// The stored lines JSON of an invoice row, read straight from its text in text order (so a key that
// stands twice is refused). Every message ends with " at line L column C".
std::expected<std::vector<Line>, std::string> read_stored_lines(std::string_view text);

// Compact writers; keys in declaration order, every key always.
void serialize_customer(std::string& out, const Customer& customer);
void serialize_line(std::string& out, const Line& line);
// Appends the member "lines" with its array to an object being written; a comma first unless it is the
// object's first member.
void serialize_line_list(std::string& out, std::span<const Line> lines, bool first_member);
// The stored lines JSON of a saved draft: "[" lines "]".
std::string encode_lines_json(std::span<const Line> lines);
// True when `text` is exactly what encode_lines_json writes for some lines, so it can be copied through
// as it stands where those lines are to be written.
bool is_encoded_lines_json(std::string_view text);

}  // namespace quillon
