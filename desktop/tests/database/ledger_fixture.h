// A real workspace file with helpers that send ledger changes as the page sends them (JSON), so tests read
// like requests. Never reaches into the engine's internals.
#pragma once

#include "common/json.h"
#include "database/mutation.h"
#include "database/mutation_engine.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace quillon::testing {

// Every field is a string, as the page sends it, and only the engine parses the numbers.
inline Json line(const std::string& description, const std::string& quantity, const std::string& price,
                 const std::string& tax_rate) {
  return Json{{"description", description}, {"quantity", quantity}, {"price", price}, {"tax_rate", tax_rate}};
}

// Each Ledger owns a fresh temporary folder holding one workspace file, so tests that build their
// own Ledger share nothing.
class Ledger {
 public:
  Ledger() : connection_(open_workspace(folder_.file("quillon.sqlite3"))) {}

  Connection& connection() { return connection_; }
  // Rebuilds the same file name the constructor opened.
  std::string path() const { return folder_.file("quillon.sqlite3"); }

  // Sends one mutation exactly as the mutate command would.
  std::expected<std::string, std::string> apply(const Json& mutation) {
    // The engine reads a change from under the "mutation" key. A parse failure comes back prefixed
    // with "unreadable: " so tests can tell it from a refusal.
    auto read = deserialize_mutation(Json{{"mutation", mutation}});
    if (!read) {
      return std::unexpected("unreadable: " + read.error());
    }
    // Calls the engine on the connection directly, without the store lock the crash child takes.
    return apply_mutation(connection_, std::move(*read));
  }

  // A refusal is recorded as a non-fatal failure showing the request and the error, and the empty
  // string is returned so the test carries on.
  std::string ok(const Json& mutation) {
    auto answer = apply(mutation);
    EXPECT_TRUE(answer.has_value()) << mutation.dump() << " -> " << (answer ? "" : answer.error());
    return answer.value_or("");
  }

  // An empty id makes a new customer, and the answer is its id.
  std::string customer(const std::string& name, const std::string& address = "") {
    return ok(save_customer_request("", name, "", address));
  }

  // The image key is always sent, empty by default; a test that needs it missing erases it.
  static Json save_customer_request(const std::string& id, const std::string& name, const std::string& email,
                                    const std::string& address, const std::string& image = "") {
    return Json{{"kind", "SaveCustomer"},
                {"customer", {{"id", id}, {"name", name}, {"email", email}, {"address", address}, {"image", image}}}};
  }

  // The default lines hold one item of 1 × 100 at no tax.
  static Json save_invoice_request(const std::string& id, const std::string& customer_id,
                                   const std::string& issued_on = "2026-03-01",
                                   const std::string& due_on = "2026-03-31", const std::string& notes = "",
                                   Json lines = Json::array({line("Service", "1", "100", "0")})) {
    return Json{{"kind", "SaveInvoice"},
                {"invoice",
                 {{"id", id},
                  {"customer_id", customer_id},
                  {"issued_on", issued_on},
                  {"due_on", due_on},
                  {"notes", notes},
                  {"lines", std::move(lines)}}}};
  }

  // A draft of `price` (tax 0) dated 2026-03-01.
  std::string draft(const std::string& customer_id, const std::string& price = "100") {
    // Only the price varies; the dates, the notes and the single line are fixed.
    return ok(save_invoice_request("", customer_id, "2026-03-01", "2026-03-31", "",
                                   Json::array({line("Service", "1", price, "0")})));
  }

  // Returns the draft's id, which stays the invoice's id after issuing.
  std::string issued(const std::string& customer_id, const std::string& price = "100") {
    std::string id = draft(customer_id, price);
    ok(Json{{"kind", "IssueInvoice"}, {"id", id}});
    return id;
  }

  // The request id comes first so replays can reuse it while other details change.
  static Json payment(const std::string& request_id, const std::string& invoice_id, const std::string& amount,
                      const std::string& paid_on = "2026-03-05", const std::string& method = "Cash",
                      const std::string& reference = "") {
    return Json{{"kind", "AddPayment"}, {"request_id", request_id}, {"invoice_id", invoice_id},
                {"amount", amount},     {"paid_on", paid_on},       {"method", method},
                {"reference", reference}};
  }

  static Json expense(const std::string& request_id, const std::string& description = "Paper",
                      const std::string& category = "Office", const std::string& amount = "12.50",
                      const std::string& paid_on = "2026-03-05", const std::string& method = "Card") {
    return Json{{"kind", "AddExpense"}, {"request_id", request_id}, {"description", description},
                {"category", category}, {"amount", amount},         {"paid_on", paid_on},
                {"method", method}};
  }

  // Counts through count_rows on this ledger's connection; audit_rows is the same count for the
  // audit table.
  std::int64_t count(const std::string& table) { return count_rows(connection_, table); }
  std::int64_t audit_rows() { return count("audit"); }

 private:
  // Declared before connection_ because members are built in declaration order. The constructor
  // opens the file inside folder_, which must already exist, and connection_ is destroyed before
  // folder_.
  TempFolder folder_;
  Connection connection_;
};

}  // namespace quillon::testing
