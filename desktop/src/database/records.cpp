/*
 * Reads and writes the request and stored forms of Customer, InvoiceInput and Line. Parsed JSON
 * goes through read_record, which accepts an object by key or an array by position and fills
 * fields through a callback from each record type. The stored lines text is read separately with a
 * JsonPullReader, which sees raw keys and so checks duplicates itself. The writers emit fixed key
 * order with no whitespace, and is_encoded_lines_json accepts exactly that form. RecordSource
 * changes only the wording of the too-many-elements message.
 */
#include "database/records.h"

#include <array>

namespace quillon {
namespace {

// One record shape for the generic reader: its keys in declaration order and how to fill field i.
struct RecordShape {
  // Used as the expected type in type-mismatch and short-array messages.
  std::string_view name;                    // "struct Customer"
  std::span<const std::string_view> keys;   // declaration order
  // When true, key 0 may be missing from an object or an array and keeps its default value.
  bool first_has_default;                   // `image` of Customer
};

// For Customer this gives "struct Customer with 5 elements".
std::string too_short_text(const RecordShape& shape) {
  return std::string(shape.name) + " with " + std::to_string(shape.keys.size()) + " elements";
}

// Reads a record from a parsed value: objects by key (the value holds them in ascending order, once
// each), arrays by position. The first failure wins.
// `read_field`(i, value) fills field i.
template <class FieldReader>
std::expected<void, std::string> read_record(const Json& value, const RecordShape& shape, RecordSource source,
                                             FieldReader&& read_field) {
  const std::size_t count = shape.keys.size();
  if (const auto* object = value.get_ptr<const Json::object_t*>()) {
    // There is room for shapes of up to 8 keys; the largest shape here has 6.
    std::array<bool, 8> filled{};
    // A key that matches no entry in shape.keys is ignored.
    for (const auto& [key, member] : *object) {
      for (std::size_t i = 0; i < count; ++i) {
        if (key != shape.keys[i]) continue;
        if (filled[i]) return std::unexpected(duplicate_field_message(key));
        if (auto ok = read_field(i, member); !ok) return ok;
        filled[i] = true;
        break;
      }
    }
    // Only key 0 can be excused, and only for a shape with first_has_default set.
    for (std::size_t i = 0; i < count; ++i) {
      if (!filled[i] && !(i == 0 && shape.first_has_default)) {
        return std::unexpected(missing_field_message(shape.keys[i]));
      }
    }
    return {};
  }
  if (const auto* array = value.get_ptr<const Json::array_t*>()) {
    // Elements fill fields by position. A Customer array of 3 strings fills image, id and name,
    // then fails at index 3 with "struct Customer with 5 elements".
    for (std::size_t i = 0; i < count; ++i) {
      if (i < array->size()) {
        if (auto ok = read_field(i, (*array)[i]); !ok) return ok;
      } else if (!(i == 0 && shape.first_has_default)) {
        return std::unexpected(invalid_length_message(i, too_short_text(shape)));
      }
    }
    // Extra elements are checked only after all fields were read. For a 7-element Line array the
    // message names length 7 with "fewer elements in array" for quotes and "4 elements in
    // sequence" for requests.
    if (array->size() > count) {
      const std::string expected = source == RecordSource::kQuote
                                       ? std::string("fewer elements in array")
                                       : std::to_string(count) + " elements in sequence";
      return std::unexpected(invalid_length_message(array->size(), expected));
    }
    return {};
  }
  // Any value that is neither an object nor an array is reported against the shape's name.
  return std::unexpected(invalid_type_message(value, shape.name));
}

// target changes only on success, so a failed read leaves it as it was.
std::expected<void, std::string> read_text_into(std::string& target, const Json& value) {
  auto text = read_json_text(value);
  if (!text) return std::unexpected(text.error());
  target = std::move(*text);
  return {};
}

constexpr std::array<std::string_view, 5> kCustomerKeys = {"image", "id", "name", "email", "address"};
constexpr std::array<std::string_view, 6> kInvoiceKeys = {"id", "customer_id", "issued_on", "due_on", "notes", "lines"};
constexpr std::array<std::string_view, 4> kLineKeys = {"description", "quantity", "price", "tax_rate"};

// Maps key index to field in kLineKeys order. Any index of 3 or more selects tax_rate; the callers
// pass 0 to 3.
std::string* line_field(Line& line, std::size_t i) {
  switch (i) {
    case 0: return &line.description;
    case 1: return &line.quantity;
    case 2: return &line.price;
    default: return &line.tax_rate;
  }
}

// A non-array is reported as wanting "a sequence". Lines are read in order and the first bad one
// ends the read.
std::expected<std::vector<Line>, std::string> read_line_array(const Json& value, RecordSource source) {
  const auto* array = value.get_ptr<const Json::array_t*>();
  if (array == nullptr) return std::unexpected(invalid_type_message(value, "a sequence"));
  std::vector<Line> lines;
  lines.reserve(array->size());
  for (const auto& element : *array) {
    auto line = deserialize_line(element, source);
    if (!line) return std::unexpected(line.error());
    lines.push_back(std::move(*line));
  }
  return lines;
}

// --- the stored lines JSON, read from text -------------------------------------------------------

std::expected<void, std::string> read_stored_text(JsonPullReader& reader, std::string& target) {
  // A non-string value is still read in full so that its type can be named in the error, which
  // error_here then attaches to the reader.
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  if (*kind == JsonPullReader::Kind::kString) {
    auto text = reader.read_string();
    if (!text) return std::unexpected(text.error());
    target = std::move(*text);
    return {};
  }
  auto other = reader.read_value();
  if (!other) return std::unexpected(other.error());
  return std::unexpected(reader.error_here(invalid_type_message(*other, "a string")));
}

std::expected<Line, std::string> read_stored_line(JsonPullReader& reader) {
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  Line line;
  // The array form reads exactly four strings in key order and fails at the first missing index,
  // e.g. 2 for a two-element array.
  if (*kind == JsonPullReader::Kind::kArray) {
    if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
    for (std::size_t i = 0; i < kLineKeys.size(); ++i) {
      auto more = reader.next_element(i == 0);
      if (!more) return std::unexpected(more.error());
      if (!*more) {
        return std::unexpected(reader.error_here(invalid_length_message(i, "struct Line with 4 elements")));
      }
      if (auto ok = read_stored_text(reader, *line_field(line, i)); !ok) return std::unexpected(ok.error());
    }
    if (auto ok = reader.end_array_early(); !ok) return std::unexpected(ok.error());
    return line;
  }
  if (*kind == JsonPullReader::Kind::kObject) {
    if (auto ok = reader.begin_object(); !ok) return std::unexpected(ok.error());
    std::array<bool, 4> filled{};
    for (bool first = true;; first = false) {
      auto key = reader.next_key(first);
      if (!key) return std::unexpected(key.error());
      if (!*key) break;
      // kLineKeys.size() serves as the "no match" sentinel, so an unknown key has its value
      // skipped.
      std::size_t index = kLineKeys.size();
      for (std::size_t i = 0; i < kLineKeys.size(); ++i) {
        if (**key == kLineKeys[i]) index = i;
      }
      if (index == kLineKeys.size()) {
        if (auto ok = reader.skip_value(); !ok) return std::unexpected(ok.error());
        continue;
      }
      // The pull reader delivers every key as written, so a repeated key is caught here.
      if (filled[index]) return std::unexpected(reader.error_here(duplicate_field_message(kLineKeys[index])));
      if (auto ok = read_stored_text(reader, *line_field(line, index)); !ok) return std::unexpected(ok.error());
      filled[index] = true;
    }
    for (std::size_t i = 0; i < kLineKeys.size(); ++i) {
      if (!filled[i]) return std::unexpected(reader.error_here(missing_field_message(kLineKeys[i])));
    }
    return line;
  }
  auto other = reader.read_value();
  if (!other) return std::unexpected(other.error());
  return std::unexpected(reader.error_here(invalid_type_message(*other, "struct Line")));
}

}  // namespace

std::expected<Customer, std::string> deserialize_customer(const Json& value) {
  static constexpr RecordShape kShape{"struct Customer", kCustomerKeys, true};
  Customer customer;
  // Field pointers follow kCustomerKeys order, so index i from read_record selects the matching
  // member.
  std::string* fields[] = {&customer.image, &customer.id, &customer.name, &customer.email, &customer.address};
  auto ok = read_record(value, kShape, RecordSource::kRequest,
                        [&](std::size_t i, const Json& v) { return read_text_into(*fields[i], v); });
  if (!ok) return std::unexpected(ok.error());
  return customer;
}

std::expected<InvoiceInput, std::string> deserialize_invoice_input(const Json& value) {
  static constexpr RecordShape kShape{"struct InvoiceInput", kInvoiceKeys, false};
  InvoiceInput invoice;
  std::string* fields[] = {&invoice.id, &invoice.customer_id, &invoice.issued_on, &invoice.due_on, &invoice.notes};
  // Indexes 0 to 4 are text fields; index 5 is lines, read as an array of Line. Every key is
  // required, since first_has_default is false.
  auto ok = read_record(value, kShape, RecordSource::kRequest, [&](std::size_t i, const Json& v) -> std::expected<void, std::string> {
    if (i < 5) return read_text_into(*fields[i], v);
    auto lines = read_input_lines(v);
    if (!lines) return std::unexpected(lines.error());
    invoice.lines = std::move(*lines);
    return {};
  });
  if (!ok) return std::unexpected(ok.error());
  return invoice;
}

std::expected<std::vector<Line>, std::string> read_input_lines(const Json& value) {
  return read_line_array(value, RecordSource::kRequest);
}

std::expected<Line, std::string> deserialize_line(const Json& value, RecordSource source) {
  static constexpr RecordShape kShape{"struct Line", kLineKeys, false};
  Line line;
  auto ok = read_record(value, kShape, source,
                        [&](std::size_t i, const Json& v) { return read_text_into(*line_field(line, i), v); });
  if (!ok) return std::unexpected(ok.error());
  return line;
}

std::expected<std::vector<Line>, std::string> lines_from_value(const Json& value) {
  return read_line_array(value, RecordSource::kQuote);
}

// Reads a single Line, with quote wording for the too-many-elements error.
std::expected<Line, std::string> read_quote_lines(const Json& value) { return deserialize_line(value, RecordSource::kQuote); }

// The text must hold one top-level array; "[]" gives an empty vector. finish runs only after the
// array closes, so its errors are reported after any line error.
std::expected<std::vector<Line>, std::string> read_stored_lines(std::string_view text) {
  JsonPullReader reader(text);
  auto kind = reader.peek_value();
  if (!kind) return std::unexpected(kind.error());
  if (*kind != JsonPullReader::Kind::kArray) {
    auto other = reader.read_value();
    if (!other) return std::unexpected(other.error());
    return std::unexpected(reader.error_here(invalid_type_message(*other, "a sequence")));
  }
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
  std::vector<Line> lines;
  for (bool first = true;; first = false) {
    auto more = reader.next_element(first);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto line = read_stored_line(reader);
    if (!line) return std::unexpected(line.error());
    lines.push_back(std::move(*line));
  }
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return lines;
}

// Writes all five fields in kCustomerKeys order, including an empty image.
void serialize_customer(std::string& out, const Customer& customer) {
  out.append("{\"image\":");
  append_json_string(out, customer.image);
  out.append(",\"id\":");
  append_json_string(out, customer.id);
  out.append(",\"name\":");
  append_json_string(out, customer.name);
  out.append(",\"email\":");
  append_json_string(out, customer.email);
  out.append(",\"address\":");
  append_json_string(out, customer.address);
  out.push_back('}');
}

void serialize_line(std::string& out, const Line& line) {
  out.append("{\"description\":");
  append_json_string(out, line.description);
  out.append(",\"quantity\":");
  append_json_string(out, line.quantity);
  out.append(",\"price\":");
  append_json_string(out, line.price);
  out.append(",\"tax_rate\":");
  append_json_string(out, line.tax_rate);
  out.push_back('}');
}

// Writes a "lines" member for an enclosing object. first_member decides whether a separating comma
// comes first.
void serialize_line_list(std::string& out, std::span<const Line> lines, bool first_member) {
  if (!first_member) out.push_back(',');
  out.append("\"lines\":[");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back(',');
    serialize_line(out, lines[i]);
  }
  out.push_back(']');
}

// Produces the same array as serialize_line_list without the key. This is the form saved as an
// invoice's lines and accepted by is_encoded_lines_json.
std::string encode_lines_json(std::span<const Line> lines) {
  std::string out = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out.push_back(',');
    serialize_line(out, lines[i]);
  }
  out.push_back(']');
  return out;
}

// Checks byte for byte for the encode_lines_json layout: no whitespace, exactly the four keys in
// order, and each value a string that end_of_written_json_string can close. "[]" passes and "[ ]"
// fails.
bool is_encoded_lines_json(std::string_view text) {
  std::size_t pos = 0;
  const auto take = [&](std::string_view expected) {
    if (text.substr(pos, expected.size()) != expected) return false;
    pos += expected.size();
    return true;
  };
  if (!take("[")) return false;
  // An empty array must also end the text; trailing bytes fail.
  if (take("]")) return pos == text.size();
  for (;;) {
    for (std::size_t i = 0; i < kLineKeys.size(); ++i) {
      // The first key follows "{" and each later key follows ",", so a reordered or missing key
      // fails.
      if (!take(i == 0 ? "{\"" : ",\"") || !take(kLineKeys[i]) || !take("\":")) return false;
      pos = end_of_written_json_string(text, pos);
      if (pos == std::string_view::npos) return false;
    }
    if (!take("}")) return false;
    if (take("]")) return pos == text.size();
    if (!take(",")) return false;
  }
}

}  // namespace quillon
