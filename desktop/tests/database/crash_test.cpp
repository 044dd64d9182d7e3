// Kills a child that is writing ledger changes at random moments and checks the file after every kill.
#include "child_process.h"
#include "store_fixture.h"
#include "wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>

namespace quillon {
namespace {

using testing::ChildProcess;
using testing::open_workspace;
using testing::query_int;
using testing::query_text;
using testing::split_lines;
using testing::TempFolder;

// Each kill starts a fresh child on the same file, so the file and the printed ids grow across all
// rounds.
constexpr int kKills = 24;

// A child prints an id only after its change committed. Every id printed so far must therefore be
// in the file, and a change cut off by the kill must have left nothing behind.
void check_file(const std::string& path, const std::map<std::string, std::set<std::string>>& printed, int kill) {
  SCOPED_TRACE("after kill " + std::to_string(kill));
  Connection connection = open_workspace(path);
  EXPECT_EQ(query_text(connection, "PRAGMA integrity_check"), "ok");

  // True when the query finds a row for the id; a failed step counts as not found.
  auto has = [&](const std::string& sql, const std::string& id) {
    auto statement = connection.prepare(sql);
    EXPECT_TRUE(statement.has_value());
    EXPECT_TRUE(statement->bind(1, id).has_value());
    return statement->step().value_or(false);
  };
  for (const auto& id : printed.at("customer")) EXPECT_TRUE(has("SELECT 1 FROM customers WHERE id=?1", id)) << id;
  for (const auto& id : printed.at("invoice")) EXPECT_TRUE(has("SELECT 1 FROM invoices WHERE id=?1", id)) << id;
  // The child never cancels, so an invoice printed as issued must still be Issued.
  for (const auto& id : printed.at("issued"))
    EXPECT_TRUE(has("SELECT 1 FROM invoices WHERE id=?1 AND status='Issued'", id)) << id;
  for (const auto& id : printed.at("payment")) EXPECT_TRUE(has("SELECT 1 FROM payments WHERE id=?1", id)) << id;
  for (const auto& id : printed.at("expense")) EXPECT_TRUE(has("SELECT 1 FROM expenses WHERE id=?1", id)) << id;

  // Numbers 1..N with no gap and no repeat, N being the sequence's value.
  std::vector<long long> numbers;
  auto statement = connection.prepare("SELECT number FROM invoices");
  while (statement->step().value_or(false)) {
    std::string number = *statement->text(0);
    // Each number is "INV-" followed by digits, parsed from the fifth character on.
    ASSERT_EQ(number.rfind("INV-", 0), 0u) << number;
    numbers.push_back(std::stoll(number.substr(4)));
  }
  std::sort(numbers.begin(), numbers.end());
  // After sorting, entry i must be i + 1: {1, 2, 4} fails at index 2 on the 4, and {1, 2, 2} fails
  // there on the repeated 2.
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    ASSERT_EQ(numbers[i], static_cast<long long>(i + 1)) << "gap or repeat in invoice numbers";
  }
  EXPECT_EQ(query_int(connection, "SELECT value FROM sequence"), static_cast<std::int64_t>(numbers.size()));

  // Exactly one audit row per applied change, and none for anything else.
  struct Rule {
    const char* name;
    const char* sql;
  };
  // Each query counts the rows that break its rule, so every one must yield 0.
  for (const Rule& rule : {
           // The issued rule compares a count with (status='Issued'), which is 1 or 0. The total
           // rule charges two rows to an issued invoice and one to everything else: 1 customer, 2
           // invoices of which 1 is issued, 1 payment and 1 expense need 1 + 2 + 1 + 1 + 1 = 6
           // audit rows.
           Rule{"customer saved", "SELECT count(*) FROM customers c WHERE (SELECT count(*) FROM audit WHERE "
                                  "entity='customer' AND action='saved' AND record_id=c.id)!=1"},
           Rule{"draft saved", "SELECT count(*) FROM invoices i WHERE (SELECT count(*) FROM audit WHERE "
                               "entity='invoice' AND action='draft saved' AND record_id=i.id)!=1"},
           Rule{"issued", "SELECT count(*) FROM invoices i WHERE (SELECT count(*) FROM audit WHERE entity='invoice' "
                          "AND action='issued' AND record_id=i.id)!=(i.status='Issued')"},
           Rule{"payment", "SELECT count(*) FROM payments p WHERE (SELECT count(*) FROM audit WHERE "
                           "entity='payment' AND action='recorded' AND record_id=p.id)!=1"},
           Rule{"expense", "SELECT count(*) FROM expenses e WHERE (SELECT count(*) FROM audit WHERE "
                           "entity='expense' AND action='recorded' AND record_id=e.id)!=1"},
           Rule{"total", "SELECT (SELECT count(*) FROM audit)-(SELECT count(*) FROM customers)-"
                         "2*(SELECT count(*) FROM invoices WHERE status='Issued')-"
                         "(SELECT count(*) FROM invoices WHERE status!='Issued')-(SELECT count(*) FROM payments)-"
                         "(SELECT count(*) FROM expenses)"},
       }) {
    EXPECT_EQ(query_int(connection, rule.sql), 0) << rule.name;
  }
}

TEST(CrashSafety, KilledWriterNeverLeavesAPartialChange) {
  TempFolder folder;
  std::string path = folder.file("quillon.sqlite3");
  // All five kinds start present, so check_file's at() finds each one even before the child
  // printed it; a line with any other kind makes at() throw.
  std::map<std::string, std::set<std::string>> printed = {
      {"customer", {}}, {"invoice", {}}, {"issued", {}}, {"payment", {}}, {"expense", {}}};
  // Seeded from the device, so the kill delays differ from round to round and from run to run.
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> delay_ms(1, 60);
  std::size_t total_printed = 0;

  for (int kill = 1; kill <= kKills; ++kill) {
    // Runs QUILLON_CRASH_CHILD with the file path as its one argument.
    ChildProcess child({QUILLON_CRASH_CHILD, path});
    ASSERT_TRUE(child.started());
    std::string output;
    // Wait for the first answer so the kill lands while changes are being written.
    const auto deadline = std::chrono::steady_clock::now() + testing::kWaitBudget;
    // Reads in 50 ms slices until a whole line has arrived or the wait budget runs out; a false
    // read_for stops the wait at once.
    while (output.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      if (!child.read_for(std::chrono::milliseconds(50), output)) break;
    }
    // Then waits 1 to 60 ms more, so the kill lands at a different point in the write stream each
    // round.
    child.read_for(std::chrono::milliseconds(delay_ms(random)), output);
    child.kill_now();
    output += child.read_to_end();  // whatever it printed before dying
    // Any other status, such as the child's own exit codes 1 to 6, means the child stopped before
    // the kill.
    EXPECT_EQ(child.wait(), 128 + SIGKILL) << "the writer stopped by itself";
    // Each line splits at its first space into the kind and the id.
    for (const std::string& line : split_lines(output)) {
      auto space = line.find(' ');
      ASSERT_NE(space, std::string::npos) << line;
      printed.at(line.substr(0, space)).insert(line.substr(space + 1));
      ++total_printed;
    }
    check_file(path, printed, kill);
    // An ASSERT inside check_file returns only from check_file, so the test checks for a fatal
    // failure and stops before the next kill.
    if (::testing::Test::HasFatalFailure()) return;
  }
  // More ids than kills shows the kills mostly landed while changes were being written.
  EXPECT_GT(total_printed, static_cast<std::size_t>(kKills));
}

}  // namespace
}  // namespace quillon
