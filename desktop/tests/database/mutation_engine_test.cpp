/*
 * Drives the mutation engine through Ledger exactly as the page's requests would, with one fresh
 * workspace file per Ledger. The tests cover each change kind: the order in which its field checks
 * report, what is stored and how, invoice numbering from the sequence table, the status moves of
 * invoices and expenses, and replays keyed by request id. A last group checks the frame around
 * every change: one audit row per applied change and none for a refusal or replay, and how
 * database failures are reported with no transaction left open. Errors are compared as exact
 * message text.
 */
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
using testing::png_data_url;
using testing::query_int;
using testing::query_text;

// The one message for every refused cancel shown here, both for an invoice already cancelled and
// for one with a payment.
constexpr const char* kCancelRefused =
    "Only an unpaid active invoice can be cancelled. Paid invoices require a credit/refund workflow.";
// The one message for a draft or cancelled invoice, for a date before the invoice date and for an
// amount beyond the balance.
constexpr const char* kPaymentRefused =
    "Payment requires an issued invoice, a date on or after issuance, and an amount within its balance.";

// Joins that many copies of piece; zero gives the empty string.
std::string repeat(const std::string& piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// ---- customers -------------------------------------------------------------------------------------------

TEST(SaveCustomer, FieldChecksInOrder) {
  // An empty expected message means the save must succeed.
  struct Case {
    std::string name, email, address, image, expected;
  };
  const std::string bad_image = "data:image/jpeg;base64,AAAA";
  // Lengths count characters as received: the name with one space on each side is 120 characters
  // and passes, with two on each side it is 122 and fails. An email of 252 letters plus "@b" is
  // 254 characters and passes, while 255 fails; 1000 two-byte characters pass as an address. The
  // last rows show the image is checked first, then the name, then the lengths, then the email's
  // form.
  std::vector<Case> cases = {
      {" " + repeat("a", 118) + " ", "", "", "", ""},  // 120 characters as received
      {"  " + repeat("a", 118) + "  ", "", "", "", "Enter between 1 and 120 characters."},
      {" \u3000 ", "", "", "", "Enter between 1 and 120 characters."},
      {repeat("\u00e9", 120), "", "", "", ""},
      {"Ann", repeat("a", 252) + "@b", "", "", ""},
      {"Ann", repeat("a", 253) + "@b", "", "", "Contact details are too long."},
      {"Ann", "", repeat("\u00e9", 1000), "", ""},
      {"Ann", "", repeat("x", 1001), "", "Contact details are too long."},
      {"Ann", "a@b", "", "", ""},
      {"Ann", " a@b", "", "", "Enter a valid email."},
      {"Ann", "ab", "", "", "Enter a valid email."},
      {"", "ab", "", bad_image, "Choose a PNG, JPG or WebP image using the image picker."},  // image first
      {"", "ab", "", "", "Enter between 1 and 120 characters."},                            // then the name
      {"Ann", "ab", repeat("x", 1001), "", "Contact details are too long."},                // then lengths
      {"Ann", "", "", png_data_url(513, 1), "Use the image picker to resize this image."},
  };
  // Each case gets its own file. A success writes one audit row; a failure writes neither a
  // customer nor an audit row.
  for (const Case& c : cases) {
    Ledger ledger;
    auto answer = ledger.apply(Ledger::save_customer_request("", c.name, c.email, c.address, c.image));
    if (c.expected.empty()) {
      EXPECT_TRUE(answer.has_value()) << c.name << " " << c.email << ": " << answer.error();
      EXPECT_EQ(ledger.audit_rows(), 1);
    } else {
      ASSERT_FALSE(answer.has_value()) << c.name << " " << c.email;
      EXPECT_EQ(answer.error(), c.expected);
      EXPECT_EQ(ledger.count("customers"), 0);
      EXPECT_EQ(ledger.audit_rows(), 0);
    }
  }
}

// Name and email lose their surrounding white space, including the name's trailing character,
// while the address keeps its spaces and newline. New ids are 32 characters.
TEST(SaveCustomer, StoresNameAndEmailTrimmedAndTheRestAsReceived) {
  Ledger ledger;
  std::string id = ledger.ok(Ledger::save_customer_request("", "  Ann Lee\u00a0", "a@b", "  1 Road \n"));
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT name||'|'||email||'|'||address FROM customers"),
            "Ann Lee|a@b|  1 Road \n");
}

// The customer_images row is replaced on each save that carries an image and removed by a save
// without the key. Each of the three saves adds an audit row.
TEST(SaveCustomer, ImageRowFollowsEverySave) {
  Ledger ledger;
  std::string image = png_data_url(64, 64);
  std::string id = ledger.ok(Ledger::save_customer_request("", "Ann", "", "", image));
  EXPECT_EQ(query_text(ledger.connection(), "SELECT image FROM customer_images"), image);
  std::string other = png_data_url(32, 32);
  EXPECT_EQ(ledger.ok(Ledger::save_customer_request(id, "Ann", "", "", other)), id);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT image FROM customer_images"), other);
  // A save without the image key removes the stored picture.
  Json without_image = Ledger::save_customer_request(id, "Ann", "", "");
  without_image["customer"].erase("image");
  EXPECT_EQ(ledger.ok(without_image), id);
  EXPECT_EQ(ledger.count("customer_images"), 0);
  EXPECT_EQ(ledger.audit_rows(), 3);
}

// A non-empty id must name an existing customer; otherwise the save creates nothing and writes no
// audit row.
TEST(SaveCustomer, UnknownIdIsNotFound) {
  Ledger ledger;
  auto answer = ledger.apply(Ledger::save_customer_request("0123", "Ann", "", ""));
  EXPECT_EQ(answer.error(), "Customer not found.");
  EXPECT_EQ(ledger.audit_rows(), 0);
}

// ---- invoices --------------------------------------------------------------------------------------------

TEST(SaveInvoice, FieldChecksInOrder) {
  // With known_customer false, the request names the customer id "nobody".
  struct Case {
    std::string issued_on, due_on, notes;
    Json lines;
    bool known_customer;
    std::string expected;
  };
  Json one = Json::array({line("Service", "1", "100", "0")});
  // A due date equal to the invoice date passes, and notes may hold up to 4000 characters.
  std::vector<Case> cases = {
      {"2026-03-01", "2026-03-01", "", one, true, ""},
      {"2026-03-01", "2026-02-28", "", one, true, "Due date cannot be before invoice date."},
      {"2026-02-30", "2026-03-01", "", one, true, "Choose a valid date."},
      {"2026-03-01", "2026-3-01", "", one, true, "Choose a valid date."},
      {"2026-03-01", "2026-03-02", repeat("x", 4000), one, true, ""},
      {"2026-03-01", "2026-03-02", repeat("x", 4001), one, true, "Notes are too long."},
      {"2026-03-01", "2026-03-02", "", Json::array(), true, "An invoice needs 1\u2013100 line items."},
      {"2026-03-01", "2026-03-02", "", one, false, "Choose an existing customer."},
      // Dates are checked before the notes, the notes before the lines, the lines before the customer.
      {"bad", "2026-03-02", repeat("x", 4001), Json::array(), false, "Choose a valid date."},
      {"2026-03-01", "2026-03-02", repeat("x", 4001), Json::array(), false, "Notes are too long."},
      {"2026-03-01", "2026-03-02", "", Json::array({line("", "1", "1", "0")}), false,
       "Enter between 1 and 240 characters."},
  };
  // The sequence staying at 0 on every refusal shows that a number is taken only after all checks
  // pass.
  for (const Case& c : cases) {
    Ledger ledger;
    std::string customer = ledger.customer("Ann");
    auto answer = ledger.apply(Ledger::save_invoice_request("", c.known_customer ? customer : "nobody", c.issued_on,
                                                            c.due_on, c.notes, c.lines));
    if (c.expected.empty()) {
      EXPECT_TRUE(answer.has_value()) << c.issued_on << " " << c.due_on << ": " << answer.error();
    } else {
      ASSERT_FALSE(answer.has_value()) << c.issued_on << " " << c.due_on;
      EXPECT_EQ(answer.error(), c.expected);
      EXPECT_EQ(ledger.count("invoices"), 0);
      EXPECT_EQ(query_int(ledger.connection(), "SELECT value FROM sequence"), 0);
      EXPECT_EQ(ledger.audit_rows(), 1);  // the customer's
    }
  }
}

// Stored lines are rebuilt from the four known fields, so the extra "unit" key is dropped while
// the escaped quote and newline in the description survive. 2 × 9.99 gives 1998 cents, and the
// customer's name and address are copied onto the invoice.
TEST(SaveInvoice, NewDraftsAreNumberedAndStoreTheirLinesReEncoded) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann", "1 Road");
  Json lines = Json::array({line("Service \"A\"\n", "2", "9.99", "0")});
  lines[0]["unit"] = "hours";
  std::string first = ledger.ok(Ledger::save_invoice_request("", customer, "2026-03-01", "2026-03-31", "n", lines));
  std::string second = ledger.draft(customer);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT number FROM invoices WHERE id='" + first + "'"), "INV-00001");
  EXPECT_EQ(query_text(ledger.connection(), "SELECT number FROM invoices WHERE id='" + second + "'"), "INV-00002");
  EXPECT_EQ(query_text(ledger.connection(), "SELECT lines FROM invoices WHERE id='" + first + "'"),
            R"([{"description":"Service \"A\"\n","quantity":"2","price":"9.99","tax_rate":"0"}])");
  EXPECT_EQ(query_text(ledger.connection(),
                       "SELECT status||'|'||customer_name||'|'||customer_address||'|'||subtotal||'|'||tax||'|'||total "
                       "FROM invoices WHERE id='" + first + "'"),
            "Draft|Ann|1 Road|1998|0|1998");
}

// Numbers are zero-padded to at least five digits and never cut: the sequence at 99998 yields
// INV-99999 and then INV-100000.
TEST(SaveInvoice, SequenceRunsPast99999) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  exec(ledger.connection(), "UPDATE sequence SET value=99998");
  std::string a = ledger.draft(customer);
  std::string b = ledger.draft(customer);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT number FROM invoices WHERE id='" + a + "'"), "INV-99999");
  EXPECT_EQ(query_text(ledger.connection(), "SELECT number FROM invoices WHERE id='" + b + "'"), "INV-100000");
}

// The trigger refuses only the draft's audit row, so the save fails after its number was taken.
// The rollback returns the sequence to 6, so the next draft gets INV-00007. The error is "Database
// operation failed: " followed by the trigger's text.
TEST(SaveInvoice, FailureAfterNumberingGivesTheNumberBack) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  exec(ledger.connection(), "UPDATE sequence SET value=6");
  exec(ledger.connection(),
       "CREATE TRIGGER refuse_draft_audit BEFORE INSERT ON audit WHEN NEW.action='draft saved' "
       "BEGIN SELECT RAISE(ABORT,'audit is read-only'); END;");
  auto answer = ledger.apply(Ledger::save_invoice_request("", customer));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Database operation failed: audit is read-only");
  EXPECT_EQ(query_int(ledger.connection(), "SELECT value FROM sequence"), 6);
  EXPECT_EQ(ledger.count("invoices"), 0);
  exec(ledger.connection(), "DROP TRIGGER refuse_draft_audit");
  std::string id = ledger.draft(customer);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT number FROM invoices WHERE id='" + id + "'"), "INV-00007");
}

// A bad field is reported before the draft rule, and an unknown id gets the draft message rather
// than a not-found one.
TEST(SaveInvoice, EditingChecksEverythingBeforeTheDraftRule) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string id = ledger.issued(customer);
  auto bad_date = ledger.apply(Ledger::save_invoice_request(id, customer, "2026-02-30"));
  EXPECT_EQ(bad_date.error(), "Choose a valid date.");
  auto issued = ledger.apply(Ledger::save_invoice_request(id, customer));
  EXPECT_EQ(issued.error(), "Only an existing draft can be edited.");
  auto missing = ledger.apply(Ledger::save_invoice_request("no-such-id", customer));
  EXPECT_EQ(missing.error(), "Only an existing draft can be edited.");
}

// The customer's name and address are copied at save time, so only a draft saved again after the
// rename picks up the new ones.
TEST(SaveInvoice, RenamedCustomerReachesOnlyDraftsSavedAgain) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann", "Old Road");
  std::string issued = ledger.issued(customer);
  std::string draft = ledger.draft(customer);
  ledger.ok(Ledger::save_customer_request(customer, "Anna", "", "New Road"));
  EXPECT_EQ(ledger.ok(Ledger::save_invoice_request(draft, customer)), draft);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT customer_name||customer_address FROM invoices WHERE id='" + draft + "'"),
            "AnnaNew Road");
  EXPECT_EQ(query_text(ledger.connection(), "SELECT customer_name||customer_address FROM invoices WHERE id='" + issued + "'"),
            "AnnOld Road");
}

// ---- issuing and cancelling ------------------------------------------------------------------------------

TEST(IssueAndCancel, StatusMoves) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string draft = ledger.draft(customer);
  // Issuing answers the invoice id. A second issue or an empty id is refused with the same
  // message, and refusals add no audit row.
  EXPECT_EQ(ledger.ok(Json{{"kind", "IssueInvoice"}, {"id", draft}}), draft);
  std::int64_t audit = ledger.audit_rows();
  EXPECT_EQ(ledger.apply(Json{{"kind", "IssueInvoice"}, {"id", draft}}).error(), "Only a draft can be issued.");
  EXPECT_EQ(ledger.apply(Json{{"kind", "IssueInvoice"}, {"id", ""}}).error(), "Only a draft can be issued.");
  EXPECT_EQ(ledger.audit_rows(), audit);

  std::string other = ledger.draft(customer);
  // The audit action is "cancelled: " plus the reason as received, with its surrounding spaces
  // kept. A cancelled invoice can be neither cancelled again nor issued.
  EXPECT_EQ(ledger.ok(Json{{"kind", "CancelInvoice"}, {"id", other}, {"reason", " duplicate "}}), other);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT action FROM audit ORDER BY id DESC LIMIT 1"),
            "cancelled:  duplicate ");
  EXPECT_EQ(ledger.apply(Json{{"kind", "CancelInvoice"}, {"id", other}, {"reason", "again"}}).error(), kCancelRefused);
  EXPECT_EQ(ledger.apply(Json{{"kind", "IssueInvoice"}, {"id", other}}).error(), "Only a draft can be issued.");
}

TEST(IssueAndCancel, CancelChecksTheReasonFirstAndRefusesPaidInvoices) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string invoice = ledger.issued(customer);
  // The reason is checked before the id is looked up, so a blank reason on an unknown id gets the
  // length message.
  EXPECT_EQ(ledger.apply(Json{{"kind", "CancelInvoice"}, {"id", "nothing"}, {"reason", "  "}}).error(),
            "Enter between 1 and 500 characters.");
  EXPECT_EQ(ledger.apply(Json{{"kind", "CancelInvoice"}, {"id", invoice}, {"reason", repeat("r", 501)}}).error(),
            "Enter between 1 and 500 characters.");
  // A payment of 1 is enough for the cancel to be refused, and the status stays Issued.
  ledger.ok(Ledger::payment("p1", invoice, "1"));
  EXPECT_EQ(ledger.apply(Json{{"kind", "CancelInvoice"}, {"id", invoice}, {"reason", "oops"}}).error(), kCancelRefused);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT status FROM invoices"), "Issued");
}

// ---- payments --------------------------------------------------------------------------------------------

TEST(AddPayment, FieldChecksRunInOrderAndBeforeTheReplay) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string invoice = ledger.issued(customer);
  // Stored first so a later case can replay its request id.
  ledger.ok(Ledger::payment("p1", invoice, "10"));
  struct Case {
    Json request;
    std::string expected;
  };
  // Rows that break several rules show the order: request id, amount format, places, zero amount,
  // date, method, reference length, and last the invoice lookup.
  std::vector<Case> cases = {
      {Ledger::payment(repeat("r", 101), invoice, "x", "bad", "cheque"), "Enter between 1 and 100 characters."},
      {Ledger::payment(" ", invoice, "x"), "Enter between 1 and 100 characters."},
      {Ledger::payment("p2", invoice, "1,000", "bad", "cheque"), "Enter a positive decimal number without separators."},
      {Ledger::payment("p2", invoice, "1.234"), "Use at most 2 decimal places."},
      {Ledger::payment("p2", invoice, "0.00", "bad"), "Amount must be greater than zero."},
      {Ledger::payment("p2", invoice, "1", "2026-02-29", "cheque"), "Choose a valid date."},
      {Ledger::payment("p2", invoice, "1", "2026-03-05", "cash"), "Choose a payment method."},
      {Ledger::payment("p2", invoice, "1", "2026-03-05", "Cheque"), "Choose a payment method."},
      // A replay of p1 that now fails a field check answers the check, not the stored id.
      {Ledger::payment("p1", invoice, "10", "2026-03-05", "Cash", repeat("x", 201)), "Reference too long."},
      {Ledger::payment("p2", "no-such-invoice", "1"), "Invoice not found."},
  };
  for (const Case& c : cases) {
    auto answer = ledger.apply(c.request);
    ASSERT_FALSE(answer.has_value()) << c.request.dump();
    EXPECT_EQ(answer.error(), c.expected) << c.request.dump();
  }
  // Every refusal left p1 as the only stored payment.
  EXPECT_EQ(ledger.count("payments"), 1);
}

// The balance here is 100: after 1 is paid, 99.01 is refused and exactly 99.00 is accepted,
// bringing the sum to 10000 cents. A payment on the invoice date passes, while one the day before
// does not, and the draft is refused both before and after cancelling.
TEST(AddPayment, BalanceDateAndStatusRules) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string invoice = ledger.issued(customer, "100");
  std::string draft = ledger.draft(customer);
  EXPECT_EQ(ledger.apply(Ledger::payment("a", draft, "1")).error(), kPaymentRefused);
  EXPECT_EQ(ledger.apply(Ledger::payment("b", invoice, "1", "2026-02-28")).error(), kPaymentRefused);
  ledger.ok(Ledger::payment("c", invoice, "1", "2026-03-01"));  // on the invoice date
  EXPECT_EQ(ledger.apply(Ledger::payment("d", invoice, "99.01")).error(), kPaymentRefused);
  ledger.ok(Ledger::payment("e", invoice, "99.00", "2026-03-09", "Bank transfer", "ref 9"));
  EXPECT_EQ(query_int(ledger.connection(), "SELECT sum(amount) FROM payments"), 10000);
  ledger.ok(Json{{"kind", "CancelInvoice"}, {"id", draft}, {"reason", "x"}});
  EXPECT_EQ(ledger.apply(Ledger::payment("f", draft, "1")).error(), kPaymentRefused);
}

// The replay is matched before the balance check: the balance is already used up, yet the same id
// comes back. Amounts are compared after parsing, so " 10.00" matches "10".
TEST(AddPayment, IdenticalReplayAnswersTheStoredIdAndWritesNothing) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string invoice = ledger.issued(customer, "10");
  std::string first = ledger.ok(Ledger::payment("req-1", invoice, "10", "2026-03-05", "Card", "r"));
  std::int64_t audit = ledger.audit_rows();
  // The balance is used up, and 10.00 is the same amount as 10.
  EXPECT_EQ(ledger.ok(Ledger::payment("req-1", invoice, " 10.00", "2026-03-05", "Card", "r")), first);
  EXPECT_EQ(ledger.count("payments"), 1);
  EXPECT_EQ(ledger.audit_rows(), audit);
  // A replay leaves no transaction open.
  EXPECT_FALSE(ledger.connection().in_transaction());

  // A change to the amount, date, method, reference (even a trailing space) or invoice id is a
  // mismatch.
  for (const Json& changed : {Ledger::payment("req-1", invoice, "9", "2026-03-05", "Card", "r"),
                              Ledger::payment("req-1", invoice, "10", "2026-03-06", "Card", "r"),
                              Ledger::payment("req-1", invoice, "10", "2026-03-05", "Cash", "r"),
                              Ledger::payment("req-1", invoice, "10", "2026-03-05", "Card", "r "),
                              Ledger::payment("req-1", "other", "10", "2026-03-05", "Card", "r")}) {
    EXPECT_EQ(ledger.apply(changed).error(), "Request already used with different payment details.");
  }
  // A payment's request id means nothing to the expense lookup.
  ledger.ok(Ledger::expense("req-1"));
  EXPECT_EQ(ledger.audit_rows(), audit + 1);
}

// ---- expenses --------------------------------------------------------------------------------------------

TEST(AddExpense, FieldChecksInOrder) {
  // The rows show the order request id, description, category, amount, date, method. "0" with a
  // bad date gets the amount's zero message, and the method name is case-sensitive.
  Ledger ledger;
  struct Case {
    Json request;
    std::string expected;
  };
  std::vector<Case> cases = {
      {Ledger::expense(repeat("r", 101), "", "", "0"), "Enter between 1 and 100 characters."},
      {Ledger::expense("e", "", "", "0"), "Enter between 1 and 240 characters."},
      {Ledger::expense("e", "Paper", repeat("c", 81), "0"), "Enter between 1 and 80 characters."},
      {Ledger::expense("e", "Paper", "Office", "0", "bad"), "Amount must be greater than zero."},
      {Ledger::expense("e", "Paper", "Office", "-1"), "Enter a positive decimal number without separators."},
      {Ledger::expense("e", "Paper", "Office", "1", "2026-13-01"), "Choose a valid date."},
      {Ledger::expense("e", "Paper", "Office", "1", "2026-03-01", "Bank Transfer"), "Choose a payment method."},
  };
  for (const Case& c : cases) {
    auto answer = ledger.apply(c.request);
    ASSERT_FALSE(answer.has_value()) << c.request.dump();
    EXPECT_EQ(answer.error(), c.expected) << c.request.dump();
  }
  // A request id of exactly 100 characters passes, and the answer is a 32-character id.
  EXPECT_EQ(ledger.ok(Ledger::expense(repeat("r", 100))).size(), 32u);
}

// "12.5" is stored as 1250 cents; the same request id with a different amount or category is
// refused.
TEST(AddExpense, ReplayMismatchAndReversal) {
  Ledger ledger;
  std::string id = ledger.ok(Ledger::expense("x1", "Paper", "Office", "12.5"));
  EXPECT_EQ(query_int(ledger.connection(), "SELECT amount FROM expenses"), 1250);
  EXPECT_EQ(ledger.apply(Ledger::expense("x1", "Paper", "Office", "12.6")).error(),
            "Request already used with different expense details.");
  EXPECT_EQ(ledger.apply(Ledger::expense("x1", "Paper", "Travel", "12.5")).error(),
            "Request already used with different expense details.");

  Json reverse{{"kind", "ReverseExpense"}, {"id", id}, {"reason", "typed twice"}};
  // A blank reason is refused before anything changes.
  EXPECT_EQ(ledger.apply(Json{{"kind", "ReverseExpense"}, {"id", id}, {"reason", ""}}).error(),
            "Enter between 1 and 500 characters.");
  // Reversing sets reversed to 1 and keeps the reason. A second reversal and an unknown id get the
  // same not-found message.
  EXPECT_EQ(ledger.ok(reverse), id);
  EXPECT_EQ(query_text(ledger.connection(), "SELECT reversed||'|'||reason FROM expenses"), "1|typed twice");
  EXPECT_EQ(ledger.apply(reverse).error(), "Expense not found or already voided.");
  EXPECT_EQ(ledger.apply(Json{{"kind", "ReverseExpense"}, {"id", "nope"}, {"reason", "r"}}).error(),
            "Expense not found or already voided.");
  // The reversed flag plays no part in a replay.
  EXPECT_EQ(ledger.ok(Ledger::expense("x1", "Paper", "Office", "12.50")), id);
  // The audit holds only the recording and the void, the latter as "voided erroneous entry: " plus
  // the reason; the replay added nothing.
  EXPECT_EQ(query_text(ledger.connection(), "SELECT group_concat(entity||':'||action,';') FROM audit"),
            "expense:recorded;expense:voided erroneous entry: typed twice");
}

// ---- the frame -------------------------------------------------------------------------------------------

TEST(ApplyMutation, EveryAppliedChangeWritesExactlyOneAuditRow) {
  // Audit rows in id order must match the order in which the six applied changes ran; the replayed
  // payment and the refused issue add none.
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string invoice = ledger.issued(customer);
  std::string payment = ledger.ok(Ledger::payment("p", invoice, "5"));
  std::string expense = ledger.ok(Ledger::expense("e"));
  ledger.ok(Json{{"kind", "ReverseExpense"}, {"id", expense}, {"reason", "r"}});
  ledger.apply(Ledger::payment("p", invoice, "5"));                 // replay
  ledger.apply(Json{{"kind", "IssueInvoice"}, {"id", invoice}});     // refused
  std::vector<std::string> expected = {"customer|" + customer + "|saved",  "invoice|" + invoice + "|draft saved",
                                       "invoice|" + invoice + "|issued",   "payment|" + payment + "|recorded",
                                       "expense|" + expense + "|recorded", "expense|" + expense + "|voided erroneous entry: r"};
  std::vector<std::string> rows;
  auto statement = ledger.connection().prepare("SELECT entity||'|'||record_id||'|'||action FROM audit ORDER BY id");
  while (statement->step().value_or(false)) rows.push_back(*statement->text(0));
  EXPECT_EQ(rows, expected);
}

TEST(ApplyMutation, DatabaseFailureTextIsTheFailingStatementsNotTheRollbacks) {
  Ledger ledger;
  std::string customer = ledger.customer("Ann");
  std::string invoice = ledger.issued(customer);
  // The trigger makes the payment insert fail inside the engine's transaction.
  exec(ledger.connection(),
       "CREATE TRIGGER refuse_payments BEFORE INSERT ON payments BEGIN SELECT RAISE(ABORT,'payments are closed'); END;");
  auto answer = ledger.apply(Ledger::payment("p", invoice, "5"));
  ASSERT_FALSE(answer.has_value());
  // The answer carries the trigger's text, and the transaction is rolled back rather than left
  // open.
  EXPECT_EQ(answer.error(), "Database operation failed: payments are closed");
  EXPECT_FALSE(ledger.connection().in_transaction());
}

TEST(ApplyMutation, BeginFailureIsReported) {
  Ledger ledger;
  exec(ledger.connection(), "BEGIN");  // a transaction left open by someone else on this connection
  // The engine's own BEGIN fails on the transaction already open, and SQLite's text comes back
  // after the usual prefix.
  auto answer = ledger.apply(Ledger::expense("e"));
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Database operation failed: cannot start a transaction within a transaction");
  // Ends the transaction this test opened.
  exec(ledger.connection(), "ROLLBACK");
}

}  // namespace
}  // namespace quillon
