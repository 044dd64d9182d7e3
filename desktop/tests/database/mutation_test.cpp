/*
 * Checks deserialize_mutation, which reads the `mutation` member of a command's argument object
 * into one Mutation variant. It accepts two shapes: an object tagged by `kind` with named fields,
 * or an array whose first element is the tag and whose remaining elements are the fields in
 * declaration order. Every failure comes back as text beginning with kPrefix. The tests pin both
 * the wording of each message and which problem is reported when several are present. All table
 * cases go through the read helper so they share the same argument wrapping.
 */
#include "database/mutation.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Every error from deserialize_mutation starts with this text, argument-lookup failures included,
// so the tables below list only the part after it.
constexpr std::string_view kPrefix = "invalid args `mutation` for command `mutate`: ";
// Tail of each unknown-variant message, listing the seven accepted tags; matching is exact, so a
// change of case or a trailing space still fails.
constexpr std::string_view kVariants =
    "expected one of `SaveCustomer`, `SaveInvoice`, `IssueInvoice`, `CancelInvoice`, `AddPayment`, `AddExpense`, `ReverseExpense`";

// Parses the text and wraps it as {"mutation": value}. Unparsable text is flagged as a test
// failure and passed on as a null Json, so value_or never throws and the case still fails inside
// deserialization.
std::expected<Mutation, std::string> read(std::string_view mutation_text) {
  auto value = parse_json(mutation_text);
  EXPECT_TRUE(value.has_value()) << mutation_text;
  Json arguments = Json::object();
  arguments["mutation"] = value.value_or(Json());
  return deserialize_mutation(arguments);
}

// Object form tolerates any key order and unknown keys: the `note` and `customer` members in the
// AddPayment case are ignored. String values are kept verbatim, as the untrimmed " 1 " amount
// shows. For SaveCustomer, the array form fills the first Customer field, which the object form
// leaves empty.
TEST(DeserializeMutation, ReadsEveryVariantInBothForms) {
  const std::pair<std::string_view, Mutation> cases[] = {
      {R"({"kind":"SaveCustomer","customer":{"id":"","name":"N","email":"","address":""}})",
       SaveCustomer{{"", "", "N", "", ""}}},
      {R"(["SaveCustomer",["p","","N","",""]])", SaveCustomer{{"p", "", "N", "", ""}}},
      {R"({"invoice":{"id":"","customer_id":"c","issued_on":"a","due_on":"b","notes":"","lines":[["d","1","2","0"]]},"kind":"SaveInvoice"})",
       SaveInvoice{{"", "c", "a", "b", "", {{"d", "1", "2", "0"}}}}},
      {R"({"kind":"IssueInvoice","id":""})", IssueInvoice{""}},
      {R"(["IssueInvoice","x"])", IssueInvoice{"x"}},
      {R"(["CancelInvoice","i","why"])", CancelInvoice{"i", "why"}},
      {R"({"reason":"r","id":"i","kind":"CancelInvoice"})", CancelInvoice{"i", "r"}},
      {R"({"kind":"AddPayment","request_id":"q","invoice_id":"i","amount":"10","paid_on":"2024-01-01","method":"Cash","reference":"","note":5,"customer":{}})",
       AddPayment{"q", "i", "10", "2024-01-01", "Cash", ""}},
      {R"(["AddPayment","q","i","10","d","m","r"])", AddPayment{"q", "i", "10", "d", "m", "r"}},
      {R"({"method":"m","paid_on":"d","amount":" 1 ","category":"c","description":"x","request_id":"q","kind":"AddExpense"})",
       AddExpense{"q", "x", "c", " 1 ", "d", "m"}},
      {R"(["ReverseExpense","e","r"])", ReverseExpense{"e", "r"}},
  };
  for (const auto& [text, expected] : cases) {
    const auto mutation = read(text);
    ASSERT_TRUE(mutation.has_value()) << text << ": " << mutation.error();
    EXPECT_EQ(*mutation, expected) << text;
    // The kind name must follow the decoded variant, not just match on field values.
    EXPECT_EQ(mutation_kind_name(*mutation), mutation_kind_name(expected));
  }
}

// Each row pairs input text with the message expected after kPrefix. A top-level array must carry
// the tag as its first element, so an empty array reports a missing `kind` just like an object
// without one.
TEST(DeserializeMutation, MessagesAndWhichOneWins) {
  // Array length is counted without the tag, and short and long arrays get different wording. For
  // example, ["CancelInvoice","i"] reports 1 against a struct variant with 2 elements, while three
  // fields report "expected 2 elements in sequence".
  const std::pair<std::string_view, std::string> cases[] = {
      {R"({"id":"x"})", "missing field `kind`"},
      {R"([])", "missing field `kind`"},
      {R"("IssueInvoice")", "invalid type: string \"IssueInvoice\", expected internally tagged enum Mutation"},
      {R"(null)", "invalid type: null, expected internally tagged enum Mutation"},
      {R"(7)", "invalid type: integer `7`, expected internally tagged enum Mutation"},
      {R"({"kind":5,"id":"x"})", "invalid type: integer `5`, expected variant identifier"},
      {R"([null,"x"])", "invalid type: null, expected variant identifier"},
      {R"({"kind":"issueInvoice","id":"x"})", "unknown variant `issueInvoice`, " + std::string(kVariants)},
      {R"({"kind":"IssueInvoice ","id":"x"})", "unknown variant `IssueInvoice `, " + std::string(kVariants)},
      {R"(["Refund"])", "unknown variant `Refund`, " + std::string(kVariants)},
      // The tag is judged before any field, whatever else is wrong.
      {R"({"amount":5,"kind":"Nope"})", "unknown variant `Nope`, " + std::string(kVariants)},
      {R"({"kind":"AddPayment","request_id":"q","invoice_id":"i","amount":10,"paid_on":"d","method":"m","reference":""})",
       "invalid type: integer `10`, expected a string"},
      {R"({"kind":"AddPayment","request_id":"q","invoice_id":"i","amount":10.5,"paid_on":"d","method":"m","reference":""})",
       "invalid type: floating point `10.5`, expected a string"},
      // Several missing: the earliest in declaration order; a wrong type beats a missing field.
      {R"({"kind":"AddExpense","request_id":"q","description":"x","amount":"1","paid_on":"d"})", "missing field `category`"},
      {R"({"kind":"AddExpense","request_id":"q","description":"x","amount":1,"paid_on":"d"})",
       "invalid type: integer `1`, expected a string"},
      {R"({"kind":"CancelInvoice","id":"i"})", "missing field `reason`"},
      {R"({"kind":"SaveCustomer","customer":{"name":"N"}})", "missing field `id`"},
      {R"({"kind":"SaveCustomer","customer":["a","b","c","d","e","f"]})", "invalid length 6, expected 5 elements in sequence"},
      {R"({"kind":"SaveInvoice","invoice":{"id":"","customer_id":"c","issued_on":"a","due_on":"b","notes":"","lines":[["d","1","2","0","x"]]}})",
       "invalid length 5, expected 4 elements in sequence"},
      {R"(["CancelInvoice","i"])", "invalid length 1, expected struct variant Mutation::CancelInvoice with 2 elements"},
      {R"(["CancelInvoice","i","r","x"])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["IssueInvoice"])", "invalid length 0, expected struct variant Mutation::IssueInvoice with 1 element"},
      {R"(["IssueInvoice","a","b"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["AddPayment","q","i","1"])", "invalid length 3, expected struct variant Mutation::AddPayment with 6 elements"},
      {R"(["AddExpense","q","i","1","d","m","r","x"])", "invalid length 7, expected 6 elements in sequence"},
      {R"(["ReverseExpense",1])", "invalid type: integer `1`, expected a string"},
      {R"(["SaveInvoice",{}])", "missing field `id`"},
  };
  // ASSERT_FALSE stops a row that unexpectedly succeeds before error() is read from a held value.
  for (const auto& [text, message] : cases) {
    const auto mutation = read(text);
    ASSERT_FALSE(mutation.has_value()) << text;
    EXPECT_EQ(mutation.error(), std::string(kPrefix) + message) << text;
  }
}

// The argument holder must be an object with a key spelled exactly `mutation`; an object without
// it, an array, null and a differently cased key all yield the same missing-key message.
TEST(DeserializeMutation, ArgumentLookup) {
  const std::string missing = std::string(kPrefix) + "command mutate missing required key mutation";
  EXPECT_EQ(deserialize_mutation(Json::object()).error(), missing);
  EXPECT_EQ(deserialize_mutation(Json::array()).error(), missing);
  EXPECT_EQ(deserialize_mutation(Json(nullptr)).error(), missing);
  EXPECT_EQ(deserialize_mutation(parse_json(R"({"Mutation":{"kind":"IssueInvoice","id":"x"}})").value()).error(), missing);
  // The bytes-payload case has its own message, produced without any input.
  EXPECT_EQ(mutation_bytes_payload_error(),
            std::string(kPrefix) + "command mutate expected a value for key mutation but the IPC call used a bytes payload");
}

// Tag lookup is exact string matching, so the empty string is an unknown variant and appears as
// empty backticks.
TEST(DeserializeMutation, KindLookup) {
  EXPECT_EQ(visit_mutation_kind("ReverseExpense").value(), MutationKind::kReverseExpense);
  EXPECT_EQ(visit_mutation_kind("").error(), "unknown variant ``, " + std::string(kVariants));
}

}  // namespace
}  // namespace quillon
