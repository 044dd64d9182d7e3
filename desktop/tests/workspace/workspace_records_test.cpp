/*
 * Tests for saving, listing and converting workspace records against a fresh Ledger database. Each
 * record is a JSON body with a "kind". save_workspace_record checks the body for its kind, then
 * writes one row to workspace_records and one row to audit, and answers the record's id or an
 * error message. list_workspace_records reads the records back. convert_quote_to_invoice turns a
 * saved quotation into a numbered draft invoice, links the two, and refuses later edits to the
 * quotation. Each test checks both the answer and the rows left in workspace_records, audit,
 * invoices, quotation_links and sequence.
 */
#include "database/snapshot.h"
#include "database/ledger_fixture.h"
#include "database/png_fixture.h"
#include "workspace/quote_conversion.h"
#include "workspace/workspace_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon {
namespace {

using testing::exec;
using testing::Ledger;
using testing::line;
using testing::query_int;
using testing::query_text;

// Builds strings of an exact length for the limit checks. For example, repeat("a", 121) is one
// character past the 120-character name limit.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// A quotation that saves when customer_id names an existing customer: issued 2026-03-01, due
// 2026-03-15, one line of 2 at 50 with 10% tax. Tests change single fields of it to reach one
// check at a time.
Json quote(const std::string& customer_id, Json lines = Json::array({line("Design", "2", "50", "10")})) {
  return Json{{"kind", "quote"},       {"name", "Q1"},           {"customer_id", customer_id},
              {"issued_on", "2026-03-01"}, {"due_on", "2026-03-15"}, {"lines", std::move(lines)}};
}

TEST(SaveWorkspaceRecord, ChecksAndMessages) {
  struct Case {
    Json record;
    std::string expected;  // empty: saved
  };
  std::vector<Case> cases = {
      {Json{{"kind", "Item"}, {"name", "x"}}, "Unsupported record type."},
      {Json{{"kind", ""}, {"name", "x"}}, "Unsupported record type."},
      {Json{{"kind", 5}, {"name", "x"}}, "Choose a record type."},
      {Json{{"name", "x"}}, "Choose a record type."},
      {Json::array({"item"}), "Choose a record type."},
      {Json{{"kind", "supplier"}, {"name", "x"}, {"image", "data:image/gif;base64,R0lG"}},
       "Choose a PNG, JPG or WebP image using the image picker."},
      {Json{{"kind", "supplier"}, {"name", repeat("a", 121)}}, "Enter a name of up to 120 characters."},
      {Json{{"kind", "supplier"}, {"name", " \t "}}, "Enter a name of up to 120 characters."},
      {Json{{"kind", "supplier"}, {"name", 7}}, "Enter a name of up to 120 characters."},
      {Json{{"kind", "supplier"}, {"name", repeat("\u00e9", 120)}}, ""},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", "0"}, {"tax", "0"}}, ""},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", "5"}, {"tax", "100.00"}, {"stock", ""}}, ""},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", "5"}, {"tax", "100.01"}}, "Tax must be between 0 and 100%."},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", 5}, {"tax", "1"}},
       "Enter a positive decimal number without separators."},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", "5.001"}, {"tax", "1"}}, "Use at most 2 decimal places."},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", "5"}, {"tax", "1"}, {"stock", "1.0001"}},
       "Use at most 3 decimal places."},
      {Json{{"kind", "item"}, {"name", "x"}, {"price", "5"}, {"tax", "1"}, {"stock", 3}}, ""},
      {Json{{"kind", "bill"}, {"name", "x"}}, ""},
      {Json{{"kind", "bill"}, {"name", "x"}, {"issued_on", "2026-03-09"}, {"due_on", "2026-03-01"}}, ""},
      {Json{{"kind", "bill"}, {"name", "x"}, {"amount", "1,5"}}, "Enter a positive decimal number without separators."},
      {Json{{"kind", "bill"}, {"name", "x"}, {"amount", 3}, {"issued_on", "2026-02-30"}}, "Choose a valid bill date."},
      {Json{{"kind", "bill"}, {"name", "x"}, {"due_on", "tomorrow"}}, "Choose a valid due date."},
      {Json{{"kind", "credit_note"}, {"name", "x"}, {"issued_on", "2026-13-01"}}, "Choose a valid credit note date."},
      {Json{{"kind", "recurring"}, {"name", "x"}, {"anything", {{"deep", {1, 2}}}}}, ""},
  };
  // Each case gets a new Ledger, so the record and audit counts belong to that case alone. A
  // refused save must leave no record and no audit row.
  for (const Case& c : cases) {
    Ledger ledger;
    auto answer = save_workspace_record(ledger.connection(), c.record);
    if (c.expected.empty()) {
      EXPECT_TRUE(answer.has_value()) << c.record.dump() << ": " << answer.error();
      EXPECT_EQ(ledger.audit_rows(), 1);
    } else {
      ASSERT_FALSE(answer.has_value()) << c.record.dump();
      EXPECT_EQ(answer.error(), c.expected) << c.record.dump();
      EXPECT_EQ(ledger.count("workspace_records"), 0);
      EXPECT_EQ(ledger.audit_rows(), 0);
    }
  }
}

// base is the serialised size with empty notes. Padding notes with (limit − base) characters makes
// the body exactly kWorkspaceRecordSizeLimit long, and it still saves once an image is added, so
// the image is left out of the measure. One more notes character is refused.
TEST(SaveWorkspaceRecord, SizeIsMeasuredWithoutTheImage) {
  Ledger ledger;
  Json record{{"kind", "supplier"}, {"name", "x"}, {"notes", ""}};
  std::size_t base = write_json(record).size();
  record["notes"] = repeat("n", kWorkspaceRecordSizeLimit - base);
  ASSERT_EQ(write_json(record).size(), kWorkspaceRecordSizeLimit);
  record["image"] = testing::png_data_url(10, 10) + repeat("A", 0);
  EXPECT_TRUE(save_workspace_record(ledger.connection(), record).has_value());
  record["notes"] = repeat("n", kWorkspaceRecordSizeLimit - base + 1);
  EXPECT_EQ(save_workspace_record(ledger.connection(), record).error(), "Record is too large.");
}

TEST(SaveWorkspaceRecord, IdsBodiesAndTheAuditRow) {
  Ledger ledger;
  // The stored body has its keys sorted, its name trimmed ("  Acme  " becomes "Acme") and the
  // generated id written into it. The id is 32 lowercase hex characters.
  Json sent{{"kind", "supplier"}, {"name", "  Acme  "}, {"zeta", 1}, {"alpha", "kept"}};
  auto id = save_workspace_record(ledger.connection(), sent);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(id->size(), 32u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT body FROM workspace_records"),
            R"({"alpha":"kept","id":")" + *id + R"(","kind":"supplier","name":"Acme","zeta":1})");
  EXPECT_EQ(query_text(ledger.connection(), "SELECT entity||'|'||record_id||'|'||action FROM audit"),
            "supplier|" + *id + "|saved");

  // The business profile always answers the id "business", even when the request sends "mine" or
  // no id. A second save replaces the first, so one business row remains.
  auto business = save_workspace_record(ledger.connection(), Json{{"kind", "business"}, {"id", "mine"}, {"name", "B"}});
  EXPECT_EQ(business.value_or(""), "business");
  auto again = save_workspace_record(ledger.connection(), Json{{"kind", "business"}, {"name", "B2"}});
  EXPECT_EQ(again.value_or(""), "business");
  EXPECT_EQ(query_int(ledger.connection(), "SELECT count(*) FROM workspace_records WHERE kind='business'"), 1);

  // An id the caller gives is kept exactly, spaces included. Saving another kind under that id is
  // refused.
  auto given = save_workspace_record(ledger.connection(), Json{{"kind", "item"}, {"id", " Keep Me "}, {"name", "i"},
                                                               {"price", "1"}, {"tax", "0"}});
  EXPECT_EQ(given.value_or(""), " Keep Me ");
  auto changed = save_workspace_record(ledger.connection(), Json{{"kind", "supplier"}, {"id", " Keep Me "}, {"name", "i"}});
  EXPECT_EQ(changed.error(), "Record type cannot change.");
  // Four audit rows: supplier, business twice and item. The refused kind change adds none.
  EXPECT_EQ(ledger.audit_rows(), 4);
}

// A record of another kind under the profile's id would make every later save of the profile answer
// "Record type cannot change.": the id is refused for every other kind, and the profile keeps saving.
TEST(SaveWorkspaceRecord, TheBusinessIdIsKeptForTheBusinessProfile) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  Json quotation = quote(customer);
  const std::vector<Json> others = {
      Json{{"kind", "item"}, {"name", "x"}, {"price", "1"}, {"tax", "0"}},
      Json{{"kind", "supplier"}, {"name", "x"}},
      quotation,
      Json{{"kind", "bill"}, {"name", "x"}},
      Json{{"kind", "recurring"}, {"name", "x"}},
      Json{{"kind", "credit_note"}, {"name", "x"}},
  };
  // Each kind other than business is refused under the id "business" but accepted under an id of
  // its own. Both tables are emptied after each kind, so the next kind starts from an empty store.
  for (Json record : others) {
    record["id"] = "business";
    auto answer = save_workspace_record(ledger.connection(), record);
    ASSERT_FALSE(answer.has_value()) << record.dump();
    EXPECT_EQ(answer.error(), "The id business is reserved for the business profile.") << record.dump();
    // The same record under an id of its own is fine.
    record["id"] = "not-business";
    EXPECT_TRUE(save_workspace_record(ledger.connection(), record).has_value()) << record.dump();
    exec(ledger.connection(), "DELETE FROM workspace_records; DELETE FROM audit;");
  }
  EXPECT_EQ(ledger.count("workspace_records"), 0);

  // Both saves go to the one "business" row: the second replaces the first, which leaves "Ceylon
  // Trading Ltd", yet each save adds its own audit row.
  for (const char* name : {"Ceylon Trading", "Ceylon Trading Ltd"}) {
    auto saved = save_workspace_record(ledger.connection(), Json{{"kind", "business"}, {"id", "business"}, {"name", name}});
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(*saved, "business");
  }
  EXPECT_EQ(query_text(ledger.connection(), "SELECT kind||'|'||json_extract(body,'$.name') FROM workspace_records"),
            "business|Ceylon Trading Ltd");
  EXPECT_EQ(ledger.audit_rows(), 2);
}

// Order follows when a record was first saved: C, B, then A. Replacing A's body (name A2) leaves A
// in the oldest place instead of moving it to the front.
TEST(ListWorkspaceRecords, NewestFirstAndAReplacedBodyKeepsItsPlace) {
  Ledger ledger;
  for (const char* id : {"A", "B", "C"}) {
    ASSERT_TRUE(save_workspace_record(ledger.connection(), Json{{"kind", "supplier"}, {"id", id}, {"name", id}}));
  }
  ASSERT_TRUE(save_workspace_record(ledger.connection(), Json{{"kind", "supplier"}, {"id", "A"}, {"name", "A2"}}));
  auto list = list_workspace_records(ledger.connection());
  ASSERT_TRUE(list.has_value());
  std::vector<std::string> names;
  for (const Json& record : *list) names.push_back(record["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"C", "B", "A2"}));

  // A body that is not valid JSON makes the whole listing fail. The answer carries the parser's
  // own message, with its line and column, rather than a message of the workspace.
  exec(ledger.connection(), "INSERT INTO workspace_records VALUES('x','supplier','{\"a\":')");
  auto broken = list_workspace_records(ledger.connection());
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), "EOF while parsing a value at line 1 column 5");
}

// The cases show the order of the checks. An empty line list answers the line-count message even
// for an unknown customer, so line count is checked before the customer. The shape of lines
// (missing, an object, a line with missing fields) fails before that. A due date equal to the
// issue date is allowed; an earlier one, or a missing issue date, is refused.
TEST(SaveQuotation, ChecksInOrderAndTheStoreWrittenTotal) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  struct Case {
    Json record;
    std::string expected;
  };
  Json no_lines = quote(customer);
  no_lines.erase("lines");
  Json lines_object = quote(customer);
  lines_object["lines"] = Json{{"a", 1}};
  Json bad_line = quote(customer, Json::array({Json{{"description", "x"}, {"quantity", 2}}}));
  Json same_day = quote(customer);
  same_day["due_on"] = "2026-03-01";
  Json early = quote(customer);
  early["due_on"] = "2026-02-28";
  Json no_date = quote(customer);
  no_date.erase("issued_on");
  std::vector<Case> cases = {
      {no_lines, "Add valid quotation items."},
      {lines_object, "Add valid quotation items."},
      {bad_line, "Add valid quotation items."},
      {quote(customer, Json::array()), "An invoice needs 1\u2013100 line items."},
      {quote("nobody"), "Choose a customer first."},
      {quote("nobody", Json::array()), "An invoice needs 1\u2013100 line items."},
      {early, "Choose a valid quotation date and expiry date."},
      {no_date, "Choose a valid quotation date and expiry date."},
      {same_day, ""},
  };
  for (const Case& c : cases) {
    auto answer = save_workspace_record(ledger.connection(), c.record);
    if (c.expected.empty()) {
      EXPECT_TRUE(answer.has_value()) << answer.error();
    } else {
      ASSERT_FALSE(answer.has_value()) << c.record.dump();
      EXPECT_EQ(answer.error(), c.expected) << c.record.dump();
    }
  }
  // The total sent (1) is not kept. The store writes its own total in hundredths, computed from
  // the lines.
  Json with_total = quote(customer);
  with_total["total"] = 1;
  auto id = save_workspace_record(ledger.connection(), with_total);
  ASSERT_TRUE(id.has_value());
  // 2 x 50.00 = 100.00, tax 10% = 10.00
  EXPECT_EQ(query_int(ledger.connection(), "SELECT json_extract(body,'$.total') FROM workspace_records WHERE id='" + *id + "'"),
            11000);
}

// ---- conversion ------------------------------------------------------------------------------------------

TEST(ConvertQuote, MakesOneDraftOnceAndLocksTheQuotation) {
  // The customer's name and address are changed after the quotation is saved. The invoice must
  // show the current values (Anna, New Road), not those at quoting time.
  Ledger ledger;
  std::string customer = ledger.customer("Ann", "Old Road");
  Json sent = quote(customer, Json::array({line("Design", "2", "50", "10")}));
  sent["lines"][0]["unit"] = "h";
  sent["notes"] = repeat("n", 5000);
  sent["total"] = 7;
  auto quote_id = save_workspace_record(ledger.connection(), sent);
  ASSERT_TRUE(quote_id.has_value());
  ledger.ok(Ledger::save_customer_request(customer, "Anna", "", "New Road"));
  // With sequence at 41, the next number is 42, printed as INV-00042 with five padded digits.
  exec(ledger.connection(), "UPDATE sequence SET value=41");
  std::int64_t audit = ledger.audit_rows();

  // The fixed clock sets both the issue date and the due date of the draft to 2026-03-07.
  FixedLocalDateClock clock("2026-03-07");
  auto invoice = convert_quote_to_invoice(ledger.connection(), *quote_id, clock);
  ASSERT_TRUE(invoice.has_value()) << invoice.error();
  // The invoice's subtotal, tax and total (10000, 1000, 11000) are recomputed from the lines,
  // ignoring the total of 7 sent with the quotation. The 5000-character notes are copied whole.
  EXPECT_EQ(query_text(ledger.connection(),
                       "SELECT number||'|'||status||'|'||issued_on||'|'||due_on||'|'||customer_name||'|'||"
                       "customer_address||'|'||subtotal||'|'||tax||'|'||total||'|'||length(notes) FROM invoices"),
            "INV-00042|Draft|2026-03-07|2026-03-07|Anna|New Road|10000|1000|11000|5000");
  // The invoice's lines keep the extra "unit" key and have their keys sorted.
  EXPECT_EQ(query_text(ledger.connection(), "SELECT lines FROM invoices"),
            R"([{"description":"Design","price":"50","quantity":"2","tax_rate":"10","unit":"h"}])");
  // The conversion leaves a link row and writes invoice_id into the quotation's body. The second
  // is what later marks the quotation as converted.
  EXPECT_EQ(query_text(ledger.connection(), "SELECT quote_id||'|'||invoice_id FROM quotation_links"),
            *quote_id + "|" + *invoice);
  EXPECT_EQ(query_text(ledger.connection(),
                       "SELECT json_extract(body,'$.invoice_id') FROM workspace_records WHERE id='" + *quote_id + "'"),
            *invoice);
  EXPECT_EQ(ledger.audit_rows(), audit + 1);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT entity||'|'||record_id||'|'||action FROM audit ORDER BY id DESC"),
            "quotation|" + *quote_id + "|converted to draft invoice");

  // Again: the same invoice, nothing written.
  auto again = convert_quote_to_invoice(ledger.connection(), *quote_id, clock);
  // A repeat conversion answers the linked invoice. It takes no number (sequence stays 42), adds
  // no audit row and adds no link.
  EXPECT_EQ(again.value_or(""), *invoice);
  EXPECT_EQ(query_int(ledger.connection(), "SELECT value FROM sequence"), 42);
  EXPECT_EQ(ledger.audit_rows(), audit + 1);
  EXPECT_EQ(ledger.count("quotation_links"), 1);

  Json edit = quote(customer);
  edit["id"] = *quote_id;
  // Once converted, a quotation refuses any save under its id.
  EXPECT_EQ(save_workspace_record(ledger.connection(), edit).error(), "A converted quotation cannot be edited.");

  // The snapshot answers the converted lines in the record's own key order, without the extra key.
  auto snapshot = snapshot_json(ledger.connection());
  ASSERT_TRUE(snapshot.has_value()) << snapshot.error();
  const std::string& json = *snapshot;
  EXPECT_NE(json.find(R"("lines":[{"description":"Design","quantity":"2","price":"50","tax_rate":"10"}])"),
            std::string::npos);
}

// Every failing conversion must leave no invoice, no link, no audit row and no used number.
TEST(ConvertQuote, FailuresWriteNothingAndGiveTheNumberBack) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  auto quote_id = save_workspace_record(ledger.connection(), quote(customer));
  auto bill = save_workspace_record(ledger.connection(), Json{{"kind", "bill"}, {"name", "b"}});
  auto recurring = save_workspace_record(ledger.connection(), Json{{"kind", "recurring"}, {"name", "r"}});
  ASSERT_TRUE(quote_id && bill && recurring);
  FixedLocalDateClock clock("2026-03-07");
  std::int64_t audit = ledger.audit_rows();

  // No quotation under the id: none at all, or a record of another kind.
  for (const std::string& id : {*bill, *recurring, std::string("missing"), std::string()}) {
    // An id of another kind, an unknown id and the empty string all answer the same "Quotation not
    // found.".
    EXPECT_EQ(convert_quote_to_invoice(ledger.connection(), id, clock).error(), "Quotation not found.") << id;
  }

  // Stored bodies the page can no longer fix: each answers its reader's text.
  exec(ledger.connection(),
       "INSERT INTO workspace_records VALUES('no-customer','quote','{\"lines\":[[\"a\",\"1\",\"1\",\"0\"]]}'),"
       "('gone-customer','quote','{\"customer_id\":\"x\",\"lines\":[[\"a\",\"1\",\"1\",\"0\"]]}'),"
       "('bad-lines','quote','{\"customer_id\":\"x\",\"lines\":{}}'),"
       "('zero','quote','{\"customer_id\":\"x\",\"lines\":[[\"a\",\"1\",\"0\",\"0\"]]}');");
  // These bodies are inserted directly, bypassing the save checks. Their errors come from the
  // readers: a missing customer_id gets the workspace's message; an unknown customer gets the
  // database's "no rows" text; a lines object gets the JSON decoder's type message; a zero price
  // gets the invoice total check.
  EXPECT_EQ(convert_quote_to_invoice(ledger.connection(), "no-customer", clock).error(), "Missing customer.");
  EXPECT_EQ(convert_quote_to_invoice(ledger.connection(), "gone-customer", clock).error(), "Query returned no rows");
  EXPECT_EQ(convert_quote_to_invoice(ledger.connection(), "bad-lines", clock).error(),
            "invalid type: map, expected a sequence");
  EXPECT_EQ(convert_quote_to_invoice(ledger.connection(), "zero", clock).error(),
            "Invoice total must be positive and within the supported limit.");

  // A failure after the number was taken.
  exec(ledger.connection(),
       "CREATE TRIGGER refuse_links BEFORE INSERT ON quotation_links BEGIN SELECT RAISE(ABORT,'links refused'); END;");
  // The trigger makes the link insert fail after the invoice number was taken and the invoice row
  // written. The checks that follow show everything was rolled back as one transaction: the
  // sequence is back at 0, no invoice or link remains, the audit is unchanged and no transaction
  // is left open.
  EXPECT_EQ(convert_quote_to_invoice(ledger.connection(), *quote_id, clock).error(), "links refused");
  EXPECT_EQ(query_int(ledger.connection(), "SELECT value FROM sequence"), 0);
  EXPECT_EQ(ledger.count("invoices"), 0);
  EXPECT_EQ(ledger.count("quotation_links"), 0);
  EXPECT_EQ(ledger.audit_rows(), audit);
  EXPECT_FALSE(ledger.connection().in_transaction());

  exec(ledger.connection(), "DROP TRIGGER refuse_links");
  // Once the trigger is dropped, the conversion gets INV-00001. The number taken by the failed
  // attempt was given back.
  auto invoice = convert_quote_to_invoice(ledger.connection(), *quote_id, clock);
  ASSERT_TRUE(invoice.has_value()) << invoice.error();
  EXPECT_EQ(query_text(ledger.connection(), "SELECT number FROM invoices"), "INV-00001");
}

// Only the shape of the date is checked: ten characters with dashes at positions 4 and 7, as in
// YYYY-MM-DD. The actual date depends on the machine's clock.
TEST(ConvertQuote, SystemClockGivesALocalDate) {
  std::string today = SystemLocalDateClock{}.today();
  ASSERT_EQ(today.size(), 10u);
  EXPECT_EQ(today[4], '-');
  EXPECT_EQ(today[7], '-');
}

}  // namespace
}  // namespace quillon
