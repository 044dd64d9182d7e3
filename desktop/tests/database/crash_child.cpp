// Applies an endless stream of ledger changes to the file given as argument and prints each answered id as
// "<what> <id>" on its own line, one write per line, after the change has committed. Killed by its parent.
#include "common/json.h"
#include "database/mutation.h"
#include "database/mutation_engine.h"
#include "database/store.h"
#include "database/workspace_database.h"

#include <unistd.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

using quillon::Json;

// Sends the line with one unbuffered write to standard output, so it is out before the next change
// begins and a kill cannot strand it in a buffer. A short write ends the process with code 3.
void say(const std::string& what, const std::string& id) {
  std::string line = what + " " + id + "\n";
  if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
    std::_Exit(3);
  }
}

}  // namespace

// Exit codes tell failures apart for the parent: 2 for a wrong argument count, 1 when the file
// cannot be opened or prepared, and 3 to 6 from the checks below.
int main(int argc, char** argv) {
  if (argc != 2) {
    return 2;
  }
  auto connection = quillon::Connection::open(argv[1]);
  if (!connection || !quillon::open_database(*connection) || !quillon::create_workspace_tables(*connection)) {
    return 1;
  }
  // The store takes over the connection, and every change below goes through its lock.
  quillon::Store store(std::move(*connection));
  std::random_device seed;
  std::mt19937_64 random(seed());
  // Two 64-bit random numbers joined by a dash, so request ids from one run are unlikely to match
  // ids that earlier runs left in the same file.
  auto request_id = [&] { return std::to_string(random()) + "-" + std::to_string(random()); };

  // Wraps the change under "mutation" as deserialize_mutation reads it. An unreadable change exits
  // with 4; a refused one prints its error to standard error and exits with 5.
  auto apply = [&](const Json& mutation) -> std::string {
    auto read = quillon::deserialize_mutation(Json{{"mutation", mutation}});
    if (!read) {
      std::_Exit(4);
    }
    auto held = store.lock();
    auto answer = quillon::apply_mutation(**held, std::move(*read));
    if (!answer) {
      std::string line = "error " + answer.error() + "\n";
      (void)::write(2, line.data(), line.size());
      std::_Exit(5);
    }
    return *answer;
  };

  // Never ends by itself; only the parent's kill stops it.
  for (;;) {
    std::string customer = apply(Json{{"kind", "SaveCustomer"},
                                      {"customer", {{"id", ""}, {"name", "Customer " + request_id()},
                                                    {"email", ""}, {"address", "Road"}}}});
    say("customer", customer);
    // Five invoices per customer, each with one line of 2 × 50 at 10% tax, a total of 110 that the
    // payment of 25 stays within, paid one day after the invoice date.
    for (int round = 0; round < 5; ++round) {
      Json lines = Json::array({Json{{"description", "Work"}, {"quantity", "2"}, {"price", "50"}, {"tax_rate", "10"}}});
      std::string invoice = apply(Json{{"kind", "SaveInvoice"},
                                       {"invoice", {{"id", ""}, {"customer_id", customer}, {"issued_on", "2026-03-01"},
                                                    {"due_on", "2026-03-31"}, {"notes", ""}, {"lines", lines}}}});
      say("invoice", invoice);
      apply(Json{{"kind", "IssueInvoice"}, {"id", invoice}});
      say("issued", invoice);
      Json payment{{"kind", "AddPayment"}, {"request_id", request_id()}, {"invoice_id", invoice}, {"amount", "25"},
                   {"paid_on", "2026-03-02"},  {"method", "Cash"},           {"reference", ""}};
      std::string paid = apply(payment);
      say("payment", paid);
      if (apply(payment) != paid) {  // the replay answers the same id and writes nothing
        std::_Exit(6);
      }
      std::string expense = apply(Json{{"kind", "AddExpense"}, {"request_id", request_id()}, {"description", "Ink"},
                                       {"category", "Office"}, {"amount", "3.10"}, {"paid_on", "2026-03-02"},
                                       {"method", "Card"}});
      say("expense", expense);
    }
  }
}
