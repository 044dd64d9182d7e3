/*
 * Checks the JSON text that snapshot_json builds from a ledger database: the four lists and their
 * key orders, the sort order of each list, how stored invoice lines are copied or rewritten, long
 * escaped texts, and the failures that end the call. Each test builds a fresh Ledger, fills it
 * through ledger requests or raw SQL, and compares the whole text, a parsed copy or a substring.
 * Raw inserts add the customer 'c' first, because insert_invoice writes every invoice against that
 * customer id.
 */
#include "database/snapshot.h"
#include "ledger_fixture.h"
#include "png_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using testing::exec;
using testing::Ledger;
using testing::line;

// Uses EXPECT rather than ASSERT, so a failed snapshot records its error text and returns an empty
// string. The caller's own comparison then fails with its own message.
std::string snapshot_json(Ledger& ledger) {
  auto snapshot = quillon::snapshot_json(ledger.connection());
  EXPECT_TRUE(snapshot.has_value()) << (snapshot ? "" : snapshot.error());
  return snapshot ? std::move(*snapshot) : "";
}

// Writes a Draft invoice for customer 'c' with the fixed amounts subtotal 1, tax 0 and total 1,
// leaving only id, number and the raw lines text to the caller. The lines are bound as given, so
// malformed text reaches the table unchanged. The ASSERTs return from this helper only, not from
// the calling test.
void insert_invoice(Ledger& ledger, const std::string& id, const std::string& number, const std::string& lines) {
  auto insert = ledger.connection().prepare(
      "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,lines,"
      "subtotal,tax,total) VALUES(?1,?2,'c','C','','2026-01-01','2026-01-01','Draft','',?3,1,0,1)");
  ASSERT_TRUE(insert.has_value());
  ASSERT_TRUE(insert->bind(1, id).has_value());
  ASSERT_TRUE(insert->bind(2, number).has_value());
  ASSERT_TRUE(insert->bind(3, lines).has_value());
  ASSERT_TRUE(insert->run().has_value());
}

TEST(Snapshot, EmptyDatabase) {
  Ledger ledger;
  // An empty database still gives all four keys, each with an empty list, in this fixed order.
  EXPECT_EQ(snapshot_json(ledger), R"({"customers":[],"invoices":[],"payments":[],"expenses":[]})");
}

TEST(Snapshot, WholeLedgerInItsKeyOrders) {
  Ledger ledger;
  std::string image = testing::png_data_url(8, 8);
  std::string ann = ledger.ok(Ledger::save_customer_request("", "Ann", "a@b", "1 \"Road\"", image));
  // The extra sku key does not appear in the expected snapshot, which lists only the four line
  // keys.
  Json lines = Json::array({line("Fix", "1.5", "3.33", "15")});
  lines[0]["sku"] = "F-1";
  std::string invoice =
      ledger.ok(Ledger::save_invoice_request("", ann, "2026-03-01", "2026-03-31", "thanks\n", lines));
  ledger.ok(Json{{"kind", "IssueInvoice"}, {"id", invoice}});
  std::string payment = ledger.ok(Ledger::payment("p1", invoice, "1.25", "2026-03-02", "Cash", "r/1"));
  std::string expense = ledger.ok(Ledger::expense("e1", "Paper", "Office", "12.50", "2026-03-03", "Card"));
  // Reversing keeps the expense in the list, with reversed true and the given reason.
  ledger.ok(Json{{"kind", "ReverseExpense"}, {"id", expense}, {"reason", "dup"}});

  // Amounts come back as whole hundredths. For the line, 1.5 × 3.33 = 4.995 gives subtotal 500;
  // 15% of that gives tax 75, and the total is 575. The payment of 1.25 becomes 125 and also shows
  // as the invoice's paid, and the expense of 12.50 becomes 1250. Quotes and the newline are
  // escaped, and each customer lists image first, ahead of id.
  std::string expected =
      R"({"customers":[{"image":")" + image + R"(","id":")" + ann +
      R"(","name":"Ann","email":"a@b","address":"1 \"Road\""}],"invoices":[{"id":")" + invoice +
      R"(","number":"INV-00001","customer_id":")" + ann +
      R"(","customer_name":"Ann","customer_address":"1 \"Road\"","issued_on":"2026-03-01","due_on":"2026-03-31",)"
      R"("status":"Issued","notes":"thanks\n","lines":[{"description":"Fix","quantity":"1.5","price":"3.33",)"
      R"("tax_rate":"15"}],"subtotal":500,"tax":75,"total":575,"paid":125}],"payments":[{"id":")" + payment +
      R"(","request_id":"p1","invoice_id":")" + invoice +
      R"(","amount":125,"paid_on":"2026-03-02","method":"Cash","reference":"r/1"}],"expenses":[{"id":")" + expense +
      R"(","request_id":"e1","description":"Paper","category":"Office","amount":1250,"paid_on":"2026-03-03",)"
      R"("method":"Card","reversed":true,"reason":"dup"}]})";
  EXPECT_EQ(snapshot_json(ledger), expected);
}

TEST(Snapshot, Orders) {
  Ledger ledger;
  for (const char* name : {"beta", "Alpha", "adam", "Zed"}) {
    ledger.customer(name);
  }
  exec(ledger.connection(), "INSERT INTO customers(id,name,email,address) VALUES('c','C','','')");
  // These numbers make text order and numeric order differ.
  for (const char* number : {"INV-00009", "INV-100000", "INV-00010", "INV-99999"}) {
    insert_invoice(ledger, std::string("id-") + number, number, "[]");
  }
  exec(ledger.connection(),
       "UPDATE invoices SET status='Issued';"
       "INSERT INTO payments(id,request_id,invoice_id,amount,paid_on,method,reference) VALUES"
       "('b','r1','id-INV-00009',1,'2026-01-02','Cash',''),('a','r2','id-INV-00009',1,'2026-01-02','Cash',''),"
       "('c','r3','id-INV-00009',1,'2026-01-05','Cash','');"
       "INSERT INTO expenses(id,request_id,description,category,amount,paid_on,method) VALUES"
       "('y','x1','d','c',1,'2026-01-01','Cash'),('x','x2','d','c',1,'2026-01-01','Cash'),"
       "('z','x3','d','c',1,'2026-02-01','Cash');");
  auto snapshot = parse_json(snapshot_json(ledger));
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  auto texts = [&](const char* list, const char* key) {
    std::vector<std::string> values;
    for (const auto& row : (*snapshot)[list]) values.push_back(row[key].get<std::string>());
    return values;
  };
  // Customers sort by name in byte order, so upper-case names come before lower-case ones.
  EXPECT_EQ(texts("customers", "name"), (std::vector<std::string>{"Alpha", "C", "Zed", "adam", "beta"}));
  // Invoices sort by number text, descending: INV-99999 comes before INV-100000 because '9' is
  // greater than '1'.
  EXPECT_EQ(texts("invoices", "number"),
            (std::vector<std::string>{"INV-99999", "INV-100000", "INV-00010", "INV-00009"}));
  // Payments and expenses sort newest paid_on first and, within one date, by id ascending. For
  // payments that gives c (01-05), then a and b (both 01-02).
  EXPECT_EQ(texts("payments", "id"), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(texts("expenses", "id"), (std::vector<std::string>{"z", "x", "y"}));
  // paid sums each invoice's payments: INV-00009, last in order, has three payments of 1, and
  // INV-99999 has none.
  EXPECT_EQ((*snapshot)["invoices"].back()["paid"], 3);
  EXPECT_EQ((*snapshot)["invoices"].front()["paid"], 0);
  // An expense with no reversal reads as false.
  EXPECT_EQ((*snapshot)["expenses"].front()["reversed"], false);
}

TEST(Snapshot, StoredLinesInEitherFormReadBackToTheFourKeys) {
  Ledger ledger;
  exec(ledger.connection(), "INSERT INTO customers(id,name,email,address) VALUES('c','C','','')");
  // The stored text has surrounding whitespace, keys out of order and an extra unit key. Its
  // second line is stored as a plain array of four strings in description, quantity, price,
  // tax_rate order. Both lines come back as objects with just the four keys.
  insert_invoice(ledger, "a", "INV-00001",
                 " [{\"description\":\"D\",\"price\":\"2\",\"quantity\":\"1\",\"tax_rate\":\"0\",\"unit\":[1,{}]},"
                 "[\"E\",\"3\",\"4\",\"5\"]] \n");
  std::string json = snapshot_json(ledger);
  EXPECT_NE(json.find(R"("lines":[{"description":"D","quantity":"1","price":"2","tax_rate":"0"},)"
                      R"({"description":"E","quantity":"3","price":"4","tax_rate":"5"}])"),
            std::string::npos)
      << json;
}

// Lines stored exactly as they are written are copied through; any other form is read and written again.
TEST(Snapshot, StoredLinesAreCopiedThroughOrWrittenAgain) {
  // This text is already in the written form: the four keys in order, non-ASCII bytes left raw, a
  // slash left unescaped, and only the quote, newline and control byte 1 escaped. Empty strings
  // are accepted in every field.
  const std::string written =
      "[{\"description\":\"Say \\\"hi\\\"\\n\xc3\xa9\xf0\x9f\x98\x80 a/b\\u0001\x7f\",\"quantity\":\"2\","
      "\"price\":\"9.99\",\"tax_rate\":\"0\"},{\"description\":\"\",\"quantity\":\"\",\"price\":\"\",\"tax_rate\":\"\"}]";
  struct Case {
    std::string stored;
    std::string answered;
  };
  const Case cases[] = {
      {written, written},
      {"[]", "[]"},
      {R"([{"description":"a\/b \u00e9\u000A\u0001","quantity":"1","price":"2","tax_rate":"3"}])",
       "[{\"description\":\"a/b \xc3\xa9\\n\\u0001\",\"quantity\":\"1\",\"price\":\"2\",\"tax_rate\":\"3\"}]"},
      {R"([{"tax_rate":"3","price":"2","quantity":"1","description":"d"}])",
       R"([{"description":"d","quantity":"1","price":"2","tax_rate":"3"}])"},
  };
  for (const Case& c : cases) {
    Ledger ledger;
    exec(ledger.connection(), "INSERT INTO customers(id,name,email,address) VALUES('c','C','','')");
    insert_invoice(ledger, "a", "INV-00001", c.stored);
    std::string json = snapshot_json(ledger);
    // The search is framed by the neighbouring keys, so a match proves the whole lines value
    // rather than a prefix of it. Subtotal 1 is what insert_invoice stores.
    EXPECT_NE(json.find(",\"lines\":" + c.answered + ",\"subtotal\":1,"), std::string::npos) << json;
  }
}

// The text is sized from the database before it is written; texts that grow when escaped still come
// out whole.
TEST(Snapshot, TextLongerThanItsEstimateIsWrittenWhole) {
  Ledger ledger;
  const std::string address(300000, '\x01');
  const std::string notes = std::string(100000, '"') + "\xc3\xa9";
  exec(ledger.connection(), "INSERT INTO customers(id,name,email,address) VALUES('c','C','',char(1))");
  auto fill = ledger.connection().prepare("UPDATE customers SET address=?1");
  ASSERT_TRUE(fill.has_value());
  ASSERT_TRUE(fill->bind(1, address).has_value());
  ASSERT_TRUE(fill->run().has_value());
  insert_invoice(ledger, "a", "INV-00001", "[]");
  auto notes_fill = ledger.connection().prepare("UPDATE invoices SET notes=?1");
  ASSERT_TRUE(notes_fill.has_value());
  ASSERT_TRUE(notes_fill->bind(1, notes).has_value());
  ASSERT_TRUE(notes_fill->run().has_value());

  std::string json = snapshot_json(ledger);
  EXPECT_GT(json.size(), address.size() * 6 + notes.size() * 2);
  EXPECT_TRUE(json.ends_with(R"("payments":[],"expenses":[]})"));
  // Parsing the text back proves both long texts arrive whole and unchanged.
  auto parsed = parse_json(json);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ((*parsed)["customers"][0]["address"], address);
  EXPECT_EQ((*parsed)["invoices"][0]["notes"], notes);
}

TEST(Snapshot, OneUnreadableRowFailsTheWholeCall) {
  struct Case {
    std::string lines;
    std::string expected_start;
  };
  // Index 9 is the lines column of the invoice row, which follows the key order id, number,
  // customer_id, customer_name, customer_address, issued_on, due_on, status, notes, lines. Only
  // the start of each message is compared, so any text after it may vary.
  const std::string prefix = "Database operation failed: Conversion error from type Text at index: 9, ";
  std::vector<Case> cases = {
      {"@", prefix + "expected value at line 1 column 1"},
      {"not json", prefix + "expected ident at line 1 column 2"},
      {"", prefix + "EOF while parsing a value at line 1 column 0"},
      {"[] x", prefix + "trailing characters at line 1 column 4"},
      {R"([{"description":"D","quantity":"1","price":"2"}])", prefix + "missing field `tax_rate`"},
  };
  for (const Case& c : cases) {
    Ledger ledger;
    ledger.customer("Ann");
    exec(ledger.connection(), "INSERT INTO customers(id,name,email,address) VALUES('c','C','','')");
    // A readable invoice sits beside the bad one, yet the call returns only the error and no
    // partial text.
    insert_invoice(ledger, "good", "INV-00001", "[]");
    insert_invoice(ledger, "bad", "INV-00002", c.lines);
    auto snapshot = quillon::snapshot_json(ledger.connection());
    ASSERT_FALSE(snapshot.has_value()) << c.lines;
    EXPECT_EQ(snapshot.error().substr(0, c.expected_start.size()), c.expected_start) << snapshot.error();
  }
}

TEST(Snapshot, ValueOfAnotherStorageClassFailsTheCall) {
  Ledger ledger;
  exec(ledger.connection(),
       "INSERT INTO expenses(id,request_id,description,category,amount,paid_on,method) VALUES"
       "('x','r','d','c','twelve','2026-01-01','Cash')");
  // A text value in the amount column, index 4 of the expense row, fails the whole call, and the
  // message names the column.
  auto snapshot = quillon::snapshot_json(ledger.connection());
  ASSERT_FALSE(snapshot.has_value());
  EXPECT_EQ(snapshot.error(), "Database operation failed: Invalid column type Text at index: 4, name: amount");
}

TEST(Snapshot, RepeatedSnapshotsUseTheStatementCache) {
  Ledger ledger;
  snapshot_json(ledger);
  // The second call adds no statements, so the ones prepared by the first are reused. There are at
  // least four, as many as the lists.
  std::size_t cached = ledger.connection().cached_statement_count();
  snapshot_json(ledger);
  EXPECT_EQ(ledger.connection().cached_statement_count(), cached);
  EXPECT_GE(cached, 4u);
}

}  // namespace
}  // namespace quillon
