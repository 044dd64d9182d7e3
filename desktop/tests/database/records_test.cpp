/*
 * Exercises the record readers and writers. deserialize_customer, deserialize_invoice_input and
 * the line readers take an already parsed Json value, in either object form (named keys, extras
 * ignored) or array form (fields by position). read_stored_lines instead parses raw stored text
 * and adds a line and column to each message. The writers produce compact JSON with fields in
 * declaration order, and is_encoded_lines_json accepts exactly what encode_lines_json emits.
 * Round-trip checks tie the two sides together, and several tables pin which of several faults is
 * reported.
 */
#include "database/records.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Same guard as in the mutation tests: a parse failure is reported, then null is passed on so the
// reader under test still runs.
Json parse(std::string_view text) {
  auto value = parse_json(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(Json());
}

// Success maps to an empty string, so comparing against an expected message fails visibly instead
// of calling error() on a held value.
template <typename T>
std::string message_of(const std::expected<T, std::string>& result) {
  return result.has_value() ? std::string() : result.error();
}

// The object form leaves the first Customer field (the image) empty and ignores unknown keys, but
// an `image` key that is present must hold a string. Key names are matched case-sensitively.
TEST(CustomerReader, ObjectAndArrayForms) {
  EXPECT_EQ(deserialize_customer(parse(R"({"id":"1","name":"N","email":"e","address":"a","extra":{"x":[1]}})")).value(),
            (Customer{"", "1", "N", "e", "a"}));
  EXPECT_EQ(deserialize_customer(parse(R"(["img","1","N","e","a"])")).value(), (Customer{"img", "1", "N", "e", "a"}));
  const std::pair<std::string_view, std::string_view> failures[] = {
      {R"({"image":null,"id":"1","name":"N","email":"e","address":"a"})", "invalid type: null, expected a string"},
      {R"({"name":"N"})", "missing field `id`"},
      {R"({"id":"1","name":"N","email":"e"})", "missing field `address`"},
      {R"({"ID":"1","name":"N","email":"e","address":"a"})", "missing field `id`"},
      // Members are read in ascending key order: `address` before `name`, and a wrong type before a missing key.
      {R"({"name":5,"address":true})", "invalid type: boolean `true`, expected a string"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string"},
      {R"([])", "invalid length 1, expected struct Customer with 5 elements"},
      {R"(["img"])", "invalid length 1, expected struct Customer with 5 elements"},
      {R"(["i","1","N","e"])", "invalid length 4, expected struct Customer with 5 elements"},
      {R"(["i","1","N","e","a","x"])", "invalid length 6, expected 5 elements in sequence"},
      {R"(["i",1,"N"])", "invalid type: integer `1`, expected a string"},
      {R"("text")", "invalid type: string \"text\", expected struct Customer"},
      {R"(null)", "invalid type: null, expected struct Customer"},
      {R"(-2.5)", "invalid type: floating point `-2.5`, expected struct Customer"},
  };
  // A row that unexpectedly succeeds shows up as an empty string in the failure output.
  for (const auto& [text, message] : failures) EXPECT_EQ(message_of(deserialize_customer(parse(text))), message) << text;
}

// Lines in one invoice may mix object and array form. The object line's extra `unit` key is
// dropped, leaving the four fields description, quantity, price and tax_rate.
TEST(InvoiceInputReader, FieldsLinesAndMessages) {
  const auto invoice = deserialize_invoice_input(parse(
      R"({"lines":[{"description":"S","quantity":"2","price":"9.99","tax_rate":"0","unit":"h"},["D","1","2","3"]],
          "notes":"n","due_on":"d2","issued_on":"d1","customer_id":"c","id":""})"));
  ASSERT_TRUE(invoice.has_value()) << invoice.error();
  EXPECT_EQ(*invoice, (InvoiceInput{"", "c", "d1", "d2", "n", {{"S", "2", "9.99", "0"}, {"D", "1", "2", "3"}}}));
  const std::pair<std::string_view, std::string_view> failures[] = {
      {R"({"id":"","customer_id":"c","issued_on":"d","due_on":"d","notes":"","lines":{}})",
       "invalid type: map, expected a sequence"},
      {R"({"id":"","customer_id":"c","issued_on":"d","due_on":"d","notes":""})", "missing field `lines`"},
      {R"({"lines":[]})", "missing field `id`"},
      {R"({"lines":[{"description":"a","quantity":2,"price":"1","tax_rate":"0"}]})",
       "invalid type: integer `2`, expected a string"},
      // `price` sorts before `quantity`, so the price is reported.
      {R"({"lines":[{"description":"a","quantity":2,"price":3,"tax_rate":"0"}]})",
       "invalid type: integer `3`, expected a string"},
      {R"({"lines":[{"description":"a","quantity":2.5,"price":"1","tax_rate":"0"}]})",
       "invalid type: floating point `2.5`, expected a string"},
      {R"({"lines":[{"Description":"a","quantity":"2","price":"1","tax_rate":"0"}]})", "missing field `description`"},
      {R"({"lines":[["a","1","2"]]})", "invalid length 3, expected struct Line with 4 elements"},
      {R"({"lines":[["a","1","2","3","4"]]})", "invalid length 5, expected 4 elements in sequence"},
      {R"({"lines":[7]})", "invalid type: integer `7`, expected struct Line"},
      {R"(["","c","d","d","n",[],"x"])", "invalid length 7, expected 6 elements in sequence"},
      {R"(["","c","d","d","n"])", "invalid length 5, expected struct InvoiceInput with 6 elements"},
      {R"(true)", "invalid type: boolean `true`, expected struct InvoiceInput"},
  };
  for (const auto& [text, message] : failures) {
    EXPECT_EQ(message_of(deserialize_invoice_input(parse(text))), message) << text;
  }
  // Array form with an empty lines array is valid and yields no lines.
  const auto empty = deserialize_invoice_input(parse(R"(["","c","d","d","n",[]])"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->lines.empty());
}

// lines_from_value demands a sequence. For an over-long array line it uses its own wording,
// "expected fewer elements in array", rather than the "elements in sequence" text of the record
// readers, while a short line reads as before.
TEST(QuoteLines, SequenceRequiredAndTheirOwnLengthText) {
  EXPECT_EQ(message_of(lines_from_value(Json())), "invalid type: null, expected a sequence");
  EXPECT_EQ(message_of(lines_from_value(parse(R"({"a":1})"))), "invalid type: map, expected a sequence");
  EXPECT_EQ(message_of(lines_from_value(parse(R"([["a","1","2","3","4"]])"))),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(message_of(lines_from_value(parse(R"([["a","1","2"]])"))),
            "invalid length 3, expected struct Line with 4 elements");
  const auto lines = lines_from_value(parse(R"([{"price":"2","description":"d","tax_rate":"0","quantity":"1","sku":9},["e","3","4","5"]])"));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(*lines, (std::vector<Line>{{"d", "1", "2", "0"}, {"e", "3", "4", "5"}}));
  // read_quote_lines reads a single line, here from its four-element array form.
  EXPECT_EQ(read_quote_lines(parse(R"(["a","b","c","d"])")).value(), (Line{"a", "b", "c", "d"}));
}

// Starting from raw text, both stored forms decode to the same Line; surrounding whitespace is
// skipped and a nested unknown member is ignored.
TEST(StoredLines, ReadsBothStoredForms) {
  const std::vector<Line> expected = {{"Service", "2", "9.99", "0"}};
  EXPECT_EQ(read_stored_lines(R"([{"description":"Service","quantity":"2","price":"9.99","tax_rate":"0"}])").value(), expected);
  // A quotation conversion stores keys in ascending order, with extra keys, and array-form lines as arrays.
  EXPECT_EQ(read_stored_lines(R"([{"description":"Service","price":"9.99","quantity":"2","tax_rate":"0","unit":{"a":[1,null]}}])").value(),
            expected);
  EXPECT_EQ(read_stored_lines(" \n\t[ [\"Service\",\"2\",\"9.99\",\"0\"] ] \r\n").value(), expected);
  EXPECT_TRUE(read_stored_lines("[]").value().empty());
}

// Positions use 1-based lines and the column of the last character read: "[1]" fails at column 2
// on the integer, and empty text reports column 0. Reading from text keeps a duplicate key an
// error and checks fields in the order they appear, unlike the sorted order used for a parsed
// value.
TEST(StoredLines, MessagesCarryTheirPosition) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"[] x", "trailing characters at line 1 column 4"},
      {"[]]", "trailing characters at line 1 column 3"},
      {"{}", "invalid type: map, expected a sequence at line 1 column 2"},
      {"\"abc\"", "invalid type: string \"abc\", expected a sequence at line 1 column 5"},
      {"5", "invalid type: integer `5`, expected a sequence at line 1 column 1"},
      {"[1]", "invalid type: integer `1`, expected struct Line at line 1 column 2"},
      {R"([{"description":"a","description":"b","quantity":"1","price":"1","tax_rate":"0"}])",
       "duplicate field `description` at line 1 column 34"},
      // In text order the quantity stands first, so it is reported (unlike a parsed value).
      {R"([{"quantity":2,"price":3,"description":"a","tax_rate":"0"}])",
       "invalid type: integer `2`, expected a string at line 1 column 14"},
      {R"([{"description":"a","quantity":"1","price":"1"}])", "missing field `tax_rate` at line 1 column 47"},
      {R"([["a","1","2"]])", "invalid length 3, expected struct Line with 4 elements at line 1 column 14"},
      {R"([["a","1","2","3","4"]])", "trailing characters at line 1 column 19"},
      {R"([["a","1","2","3",]])", "trailing comma at line 1 column 19"},
      {R"([{"description":"a","quantity":"1","price":"1","tax_rate":"0","x":[}])", "expected value at line 1 column 68"},
      {"[{\"description\":\"a\",\n\"quantity\":\"1\",\n\"price\":\"1\",\n\"tax_rate\":\"0\"},\n]",
       "trailing comma at line 5 column 1"},
      {"[{\"description\":\"a\"", "EOF while parsing an object at line 1 column 19"},
      {"[", "EOF while parsing a list at line 1 column 1"},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(message_of(read_stored_lines(text)), message) << text;
}

// Unknown members are skipped but still parsed, so they must be valid JSON and stay within
// kJsonNestingLimit; the limit counts every open bracket, not only those inside the ignored
// member.
TEST(StoredLines, IgnoredMembersMustBeWellFormedAndShallow) {
  // The list and the line object count towards the nesting limit, so 126 more levels still read.
  const auto nested = [](int depth) {
    return R"([{"description":"a","quantity":"1","price":"1","tax_rate":"0","x":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}]";
  };
  // nested(limit - 2) opens limit brackets in total (outer list, line object, then limit - 2
  // arrays) and reads; one more level fails.
  EXPECT_TRUE(read_stored_lines(nested(kJsonNestingLimit - 2)).has_value());
  EXPECT_TRUE(message_of(read_stored_lines(nested(kJsonNestingLimit - 1))).starts_with("recursion limit exceeded at line 1"));
  // A bad literal inside an ignored member fails at its own position, here column 70.
  EXPECT_EQ(message_of(read_stored_lines(R"([{"description":"a","quantity":"1","price":"1","tax_rate":"0","x":tru}])")),
            "expected ident at line 1 column 70");
}

TEST(Writers, CompactTextInDeclarationOrder) {
  std::string out;
  serialize_customer(out, Customer{"", "id1", "N\"ame", "e@x", "line1\nline2"});
  EXPECT_EQ(out, R"({"image":"","id":"id1","name":"N\"ame","email":"e@x","address":"line1\nline2"})");

  const std::vector<Line> lines = {{"Say \"hi\"\n\xc3\xa9\xf0\x9f\x98\x80 a/b\x01\x7f", "2", "9.99", "0"}};
  EXPECT_EQ(encode_lines_json(lines),
            "[{\"description\":\"Say \\\"hi\\\"\\n\xc3\xa9\xf0\x9f\x98\x80 a/b\\u0001\x7f\",\"quantity\":\"2\",\"price\":\"9.99\",\"tax_rate\":\"0\"}]");
  EXPECT_EQ(encode_lines_json({}), "[]");
  const std::vector<Line> two = {{"Service", "2", "9.99", "0"}, {"B", "1", "1", "15"}};
  // Encoding is deterministic, and the encoded text reads back to the same lines, including the
  // escaped description.
  EXPECT_EQ(encode_lines_json(two), encode_lines_json(two));
  EXPECT_EQ(read_stored_lines(encode_lines_json(two)).value(), two);
  EXPECT_EQ(read_stored_lines(encode_lines_json(lines)).value(), lines);

  // serialize_line_list appends a `lines` member, and its flag marks whether that member is the
  // object's first. With false it adds a leading comma after `id`; with true it writes none after
  // `{`. The caller closes the object itself.
  out = "{\"id\":\"x\"";
  serialize_line_list(out, two, false);
  out.push_back('}');
  EXPECT_EQ(out, R"({"id":"x","lines":[{"description":"Service","quantity":"2","price":"9.99","tax_rate":"0"},{"description":"B","quantity":"1","price":"1","tax_rate":"15"}]})");
  out = "{";
  serialize_line_list(out, {}, true);
  EXPECT_EQ(out, "{\"lines\":[]");
}

// Stored lines are copied through only when they stand exactly as they would be written again.
TEST(Writers, EncodedLinesAreRecognisedByteForByte) {
  // The samples cover an empty list, all-empty fields, and control characters including backslash,
  // backspace, form feed, carriage return and tab, each of which must come back recognised.
  const std::vector<std::vector<Line>> written = {
      {},
      {{"Say \"hi\"\n\xc3\xa9\xf0\x9f\x98\x80 a/b\x01\x1f\x7f\\ \b\f\r\t", "2", "9.99", "0"}},
      {{"", "", "", ""}, {"B", "1", "1", "15"}},
  };
  for (const auto& lines : written) EXPECT_TRUE(is_encoded_lines_json(encode_lines_json(lines))) << encode_lines_json(lines);

  const char* others[] = {
      "",
      "[",
      " []",
      "[]\n",
      "[{}]",
      R"([["a","1","2","3"]])",
      R"([{"description":"a","price":"2","quantity":"1","tax_rate":"3"}])",
      R"([{"description":"a","quantity":"1","price":"2","tax_rate":"3","unit":"kg"}])",
      R"([{"description":"a","quantity":"1","price":"2","tax_rate":"3"},])",
      R"([{"description":"a","quantity":"1","price":"2","tax_rate":"3"})",
      R"([{"description": "a","quantity":"1","price":"2","tax_rate":"3"}])",
      R"([{"description":"a\/b","quantity":"1","price":"2","tax_rate":"3"}])",
      R"([{"description":"\u0041","quantity":"1","price":"2","tax_rate":"3"}])",
      R"([{"description":"\u000a","quantity":"1","price":"2","tax_rate":"3"}])",
      R"([{"description":"\u001F","quantity":"1","price":"2","tax_rate":"3"}])",
      R"([{"description":"\ud83d\ude00","quantity":"1","price":"2","tax_rate":"3"}])",
      "[{\"description\":\"a\nb\",\"quantity\":\"1\",\"price\":\"2\",\"tax_rate\":\"3\"}]",
      "[{\"description\":\"\xff\",\"quantity\":\"1\",\"price\":\"2\",\"tax_rate\":\"3\"}]",
      R"([{"description":1,"quantity":"1","price":"2","tax_rate":"3"}])",
      R"([{"description":"a,"quantity":"1","price":"2","tax_rate":"3"}])",
  };
  for (const char* text : others) EXPECT_FALSE(is_encoded_lines_json(text)) << text;
}

// A line read with RecordSource::kRequest keeps only the four known fields, so the writer emits no
// `unit`.
TEST(Writers, LineWithExtraKeysKeepsOnlyTheFour) {
  const auto line = deserialize_line(parse(R"({"description":"d","quantity":"1","price":"2","tax_rate":"3","unit":"kg"})"),
                                     RecordSource::kRequest);
  std::string out;
  serialize_line(out, line.value());
  EXPECT_EQ(out, R"({"description":"d","quantity":"1","price":"2","tax_rate":"3"})");
}

}  // namespace
}  // namespace quillon
