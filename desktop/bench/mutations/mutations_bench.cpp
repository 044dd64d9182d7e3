// Mutation throughput, kind by kind, against a bare program that runs the very statements the ledger
// must run for that kind (its look-ups, the paid sum, the sequence, the insert or update, the audit row),
// prepared once and reused, in the same BEGIN IMMEDIATE ... COMMIT on the same pragmas. Target: the
// engine at 0.9 of the bare program's speed or better.
//
// The engine side is measured at the JSON-lines entry of quillon-store (`answer_json_line` with the tool's
// mutate handler): the request line parsed, the mutation read, the Store locked, the change applied, the
// answer line written. That is request text in, answer text out, the same reading and answering the
// command bridge does; only the pipe to the tool is left out, since the page's transport is another.
//
// Both sides start each round from a copy of one seeded ledger (2,000 customers, 10,000 issued invoices
// with 30,000 payments spread over them, 20,000 expenses, 50,000 audit rows), once on disk, where every
// COMMIT waits for the disk, and once in memory-backed /dev/shm, where the CPU cost shows. Rounds alternate
// which side goes first, after one round of each that is not counted; the figures are medians. Rates are given per second of wall time and per second of
// the thread's CPU time.
// Usage: mutations_bench [--rounds N] [--only KIND] [--where disk|shm] [--side engine|bare] [FOLDER]
//   FOLDER: where the on-disk rounds run (default: a fresh folder under /var/tmp).
//   --only, --where: those kinds (a part of their names), that place alone.
//   --side: run that side alone (no ratio), for a profiler.
#include "database/connection.h"
#include "database/mutation.h"
#include "database/mutation_engine.h"
#include "database/store.h"
#include "database/workspace_database.h"
#include "json_lines.h"

#include <sqlite3.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void must(bool ok, std::string_view what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::exit(1);
  }
}

constexpr int kCustomers = 2000;
constexpr int kInvoices = 10000;
constexpr int kSeedPayments = 30000;
constexpr int kSupply = 4000;  // drafts and expenses set aside for the kinds that consume one per change

// The lines of the invoices the bench saves: the engine stores them as the request gives them, and computes
// these totals from them.
constexpr std::string_view kLinesJson =
    R"([{"description":"Consulting, March","quantity":"2","price":"150.00","tax_rate":"15"},)"
    R"({"description":"Travel","quantity":"1","price":"42.50","tax_rate":"0"}])";
constexpr std::int64_t kSubtotal = 34250;
constexpr std::int64_t kTax = 4500;
constexpr std::int64_t kTotal = 38750;

void seed_ledger(const std::string& path) {
  auto connection = quillon::Connection::open(path);
  must(connection.has_value(), "open seed");
  must(quillon::open_database(*connection).has_value(), "open_database");
  must(quillon::create_workspace_tables(*connection).has_value(), "create_workspace_tables");
  std::string sql = "BEGIN;";
  auto numbers = [](int count) {
    return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" + std::to_string(count) + ") ";
  };
  sql += numbers(kCustomers) +
         "INSERT INTO customers(id,name,email,address) SELECT 'c'||i,'Customer '||i,'c'||i||'@example.test',"
         "i||' Long Street'||char(10)||'Colombo' FROM n;";
  sql += numbers(kInvoices) +
         "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,"
         "lines,subtotal,tax,total) SELECT 'inv'||i,printf('INV-%05d',i),'c'||(i%2000+1),'Customer '||(i%2000+1),"
         "'1 Long Street','2026-01-05','2026-02-04','Issued','',printf('%s','" +
         std::string(kLinesJson) + "'),1000000000,0,1000000000 FROM n;";
  sql += numbers(kSupply) +
         "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,"
         "lines,subtotal,tax,total) SELECT 'draft'||i,printf('INV-%05d'," + std::to_string(kInvoices) +
         "+i),'c'||(i%2000+1),'Customer','1 Long Street','2026-03-01','2026-03-31','Draft','','" +
         std::string(kLinesJson) + "',34250,4500,38750 FROM n;";
  sql += numbers(kSeedPayments) +
         "INSERT INTO payments(id,request_id,invoice_id,amount,paid_on,method,reference) SELECT 'seedpay'||i,"
         "'seedreq'||i,'inv'||((i*7919)%" + std::to_string(kInvoices) + "+1),1000,'2026-02-01','Bank transfer','' "
         "FROM n;";
  sql += numbers(kSupply + 16000) +
         "INSERT INTO expenses(id,request_id,description,category,amount,paid_on,method) SELECT 'exp'||i,"
         "'seedexp'||i,'Printer paper','Office',2599,'2026-02-01','Card' FROM n;";
  sql += numbers(50000) + "INSERT INTO audit(entity,record_id,action) SELECT 'payment','seedpay'||i,'recorded' FROM n;";
  sql += "UPDATE sequence SET value=" + std::to_string(kInvoices + kSupply) + ";COMMIT;";
  must(connection->execute_batch(sql).has_value(), "seed");
  must(connection->execute_batch("PRAGMA wal_checkpoint(TRUNCATE)").has_value(), "checkpoint");
}

// What one round of one kind works on: the i-th change's customer, invoice, draft or expense.
struct Plan {
  std::vector<int> customer;  // 1..kCustomers
  std::vector<int> invoice;   // 1..kInvoices
  explicit Plan(int count) {
    std::mt19937 random(7);
    for (int i = 0; i < count; ++i) {
      customer.push_back(static_cast<int>(random() % kCustomers) + 1);
      invoice.push_back(static_cast<int>(random() % kInvoices) + 1);
    }
  }
};

// ---- the bare program ------------------------------------------------------------------------------------

class Bare {
 public:
  explicit Bare(sqlite3* db) : db_(db) {}
  ~Bare() {
    for (auto* statement : statements_) sqlite3_finalize(statement);
  }

  // Prepared on first use and reused, as a program written for this one job would.
  sqlite3_stmt* statement(int slot, const char* sql) {
    if (statements_[slot] == nullptr) {
      must(sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statements_[slot], nullptr) == SQLITE_OK,
           sqlite3_errmsg(db_));
    }
    return statements_[slot];
  }
  void begin() { done(statement(0, "BEGIN IMMEDIATE")); }
  void commit() { done(statement(1, "COMMIT")); }

  static void text(sqlite3_stmt* s, int index, std::string_view value) {
    sqlite3_bind_text(s, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
  }
  void done(sqlite3_stmt* s) {
    must(sqlite3_step(s) == SQLITE_DONE, sqlite3_errmsg(db_));
    sqlite3_reset(s);
  }
  void row(sqlite3_stmt* s) { must(sqlite3_step(s) == SQLITE_ROW, sqlite3_errmsg(db_)); }
  // A look-up by one key that must find nothing (a request id not used before).
  void no_row(int slot, const char* sql, std::string_view key) {
    sqlite3_stmt* s = statement(slot, sql);
    text(s, 1, key);
    done(s);
  }
  void changed_one(sqlite3_stmt* s) {
    done(s);
    must(sqlite3_changes(db_) == 1, "no row changed");
  }
  // A RETURNING id statement: the id kept, the statement reset.
  void returning_id(sqlite3_stmt* s, std::string& id) {
    row(s);
    id.assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_bytes(s, 0));
    sqlite3_reset(s);
  }
  void audit(std::string_view entity, std::string_view id, std::string_view action) {
    sqlite3_stmt* s = statement(2, "INSERT INTO audit(entity,record_id,action) VALUES (?1,?2,?3)");
    text(s, 1, entity);
    text(s, 2, id);
    text(s, 3, action);
    done(s);
  }

 private:
  sqlite3* db_;
  std::array<sqlite3_stmt*, 12> statements_{};
};

// ---- the kinds -------------------------------------------------------------------------------------------

struct Kind {
  const char* name;
  std::function<std::string(int, const Plan&)> request;  // the mutation's JSON, as the page sends it
  std::function<void(Bare&, int, const Plan&)> bare;     // the same change, statements only
};

std::string n(int value) { return std::to_string(value); }

const char* const kDeleteImage = "DELETE FROM customer_images WHERE customer_id=?1";
const char* const kSelectCustomer = "SELECT name,address FROM customers WHERE id=?1";

// A saved customer's last steps: its image row (none), its audit row, COMMIT.
void finish_customer(Bare& b, std::string_view id) {
  auto* image = b.statement(4, kDeleteImage);
  Bare::text(image, 1, id);
  b.done(image);
  b.audit("customer", id, "saved");
  b.commit();
}

// A SaveInvoice request: a new draft when `id` is empty.
std::string invoice_request(std::string_view id, int customer) {
  return R"({"kind":"SaveInvoice","invoice":{"id":")" + std::string(id) + R"(","customer_id":"c)" + n(customer) +
         R"(","issued_on":"2026-03-01","due_on":"2026-03-31","notes":"Thank you.","lines":)" + std::string(kLinesJson) +
         "}}";
}

// The ten invoice columns from customer_id to total, bound from ?first on; name and address from the
// customer look-up standing on its row.
void bind_invoice_columns(sqlite3_stmt* s, int first, std::string_view customer_id, sqlite3_stmt* customer) {
  Bare::text(s, first, customer_id);
  sqlite3_bind_value(s, first + 1, sqlite3_column_value(customer, 0));
  sqlite3_bind_value(s, first + 2, sqlite3_column_value(customer, 1));
  Bare::text(s, first + 3, "2026-03-01");
  Bare::text(s, first + 4, "2026-03-31");
  Bare::text(s, first + 5, "Thank you.");
  Bare::text(s, first + 6, kLinesJson);
  sqlite3_bind_int64(s, first + 7, kSubtotal);
  sqlite3_bind_int64(s, first + 8, kTax);
  sqlite3_bind_int64(s, first + 9, kTotal);
}

std::vector<Kind> kinds() {
  std::vector<Kind> all;
  all.push_back({"SaveCustomer (new)",
                 [](int i, const Plan&) {
                   return R"({"kind":"SaveCustomer","customer":{"id":"","name":"New Customer )" + n(i) +
                          R"(","email":"new)" + n(i) + R"(@example.test","address":"12 Long Street\nColombo","image":""}})";
                 },
                 [](Bare& b, int i, const Plan&) {
                   std::string name = "New Customer " + n(i);
                   std::string email = "new" + n(i) + "@example.test";
                   std::string id;
                   b.begin();
                   auto* insert = b.statement(3, "INSERT INTO customers(name,email,address) VALUES(?1,?2,?3) RETURNING id");
                   Bare::text(insert, 1, name);
                   Bare::text(insert, 2, email);
                   Bare::text(insert, 3, "12 Long Street\nColombo");
                   b.returning_id(insert, id);
                   finish_customer(b, id);
                 }});
  all.push_back({"SaveCustomer (edit)",
                 [](int i, const Plan& plan) {
                   return R"({"kind":"SaveCustomer","customer":{"id":"c)" + n(plan.customer[i]) +
                          R"(","name":"Customer )" + n(i) + R"(","email":"c)" + n(i) +
                          R"(@example.test","address":"12 Long Street\nColombo","image":""}})";
                 },
                 [](Bare& b, int i, const Plan& plan) {
                   std::string id = "c" + n(plan.customer[i]);
                   std::string name = "Customer " + n(i);
                   std::string email = "c" + n(i) + "@example.test";
                   b.begin();
                   auto* update = b.statement(3, "UPDATE customers SET name=?1,email=?2,address=?3 WHERE id=?4");
                   Bare::text(update, 1, name);
                   Bare::text(update, 2, email);
                   Bare::text(update, 3, "12 Long Street\nColombo");
                   Bare::text(update, 4, id);
                   b.changed_one(update);
                   finish_customer(b, id);
                 }});
  all.push_back({"SaveInvoice (new)",
                 [](int i, const Plan& plan) { return invoice_request("", plan.customer[i]); },
                 [](Bare& b, int i, const Plan& plan) {
                   std::string customer_id = "c" + n(plan.customer[i]);
                   std::string id;
                   b.begin();
                   auto* customer = b.statement(3, kSelectCustomer);
                   Bare::text(customer, 1, customer_id);
                   b.row(customer);
                   auto* sequence = b.statement(4, "UPDATE sequence SET value=value+1 WHERE id=1 RETURNING value");
                   b.row(sequence);
                   char number[32];
                   std::snprintf(number, sizeof number, "INV-%05lld", static_cast<long long>(sqlite3_column_int64(sequence, 0)));
                   sqlite3_reset(sequence);
                   auto* insert = b.statement(
                       5,
                       "INSERT INTO invoices(number,customer_id,customer_name,customer_address,issued_on,due_on,status,"
                       "notes,lines,subtotal,tax,total) VALUES(?1,?2,?3,?4,?5,?6,'Draft',?7,?8,?9,?10,?11) RETURNING id");
                   Bare::text(insert, 1, number);
                   bind_invoice_columns(insert, 2, customer_id, customer);
                   b.returning_id(insert, id);
                   sqlite3_reset(customer);
                   b.audit("invoice", id, "draft saved");
                   b.commit();
                 }});
  all.push_back({"SaveInvoice (edit)",
                 [](int i, const Plan& plan) { return invoice_request("draft" + n(i + 1), plan.customer[i]); },
                 [](Bare& b, int i, const Plan& plan) {
                   std::string customer_id = "c" + n(plan.customer[i]);
                   std::string id = "draft" + n(i + 1);
                   b.begin();
                   auto* customer = b.statement(3, kSelectCustomer);
                   Bare::text(customer, 1, customer_id);
                   b.row(customer);
                   auto* update = b.statement(
                       4,
                       "UPDATE invoices SET customer_id=?1,customer_name=?2,customer_address=?3,issued_on=?4,due_on=?5,"
                       "notes=?6,lines=?7,subtotal=?8,tax=?9,total=?10 WHERE id=?11 AND status='Draft'");
                   bind_invoice_columns(update, 1, customer_id, customer);
                   Bare::text(update, 11, id);
                   b.changed_one(update);
                   sqlite3_reset(customer);
                   b.audit("invoice", id, "draft saved");
                   b.commit();
                 }});
  all.push_back({"IssueInvoice",
                 [](int i, const Plan&) { return R"({"kind":"IssueInvoice","id":"draft)" + n(i + 1) + "\"}"; },
                 [](Bare& b, int i, const Plan&) {
                   std::string id = "draft" + n(i + 1);
                   b.begin();
                   auto* update = b.statement(3, "UPDATE invoices SET status='Issued' WHERE id=?1 AND status='Draft'");
                   Bare::text(update, 1, id);
                   b.changed_one(update);
                   b.audit("invoice", id, "issued");
                   b.commit();
                 }});
  all.push_back({"CancelInvoice",
                 [](int i, const Plan&) {
                   return R"({"kind":"CancelInvoice","id":"draft)" + n(i + 1) + R"(","reason":"Sent in error"})";
                 },
                 [](Bare& b, int i, const Plan&) {
                   std::string id = "draft" + n(i + 1);
                   b.begin();
                   auto* update = b.statement(3,
                                              "UPDATE invoices SET status='Cancelled' WHERE id=?1 AND status IN "
                                              "('Draft','Issued') AND NOT EXISTS(SELECT 1 FROM payments WHERE invoice_id=?1)");
                   Bare::text(update, 1, id);
                   b.changed_one(update);
                   b.audit("invoice", id, "cancelled: Sent in error");
                   b.commit();
                 }});
  all.push_back({"AddPayment",
                 [](int i, const Plan& plan) {
                   return R"({"kind":"AddPayment","request_id":"pay-)" + n(i) + R"(","invoice_id":"inv)" +
                          n(plan.invoice[i]) +
                          R"(","amount":"1.25","paid_on":"2026-03-05","method":"Bank transfer","reference":"REF-)" +
                          n(i) + "\"}";
                 },
                 [](Bare& b, int i, const Plan& plan) {
                   std::string request_id = "pay-" + n(i);
                   std::string invoice_id = "inv" + n(plan.invoice[i]);
                   std::string reference = "REF-" + n(i);
                   std::string id;
                   b.begin();
                   b.no_row(3, "SELECT id,invoice_id,amount,paid_on,method,reference FROM payments WHERE request_id=?1",
                            request_id);
                   auto* invoice = b.statement(4, "SELECT status,total,issued_on FROM invoices WHERE id=?1");
                   Bare::text(invoice, 1, invoice_id);
                   b.row(invoice);
                   std::int64_t total = sqlite3_column_int64(invoice, 1);
                   bool issued = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(invoice, 0))) == "Issued" &&
                                 std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(invoice, 2))) <= "2026-03-05";
                   sqlite3_reset(invoice);
                   auto* paid = b.statement(5, "SELECT COALESCE(SUM(amount),0) FROM payments WHERE invoice_id=?1");
                   Bare::text(paid, 1, invoice_id);
                   b.row(paid);
                   must(issued && 125 <= total - sqlite3_column_int64(paid, 0), "payment refused");
                   sqlite3_reset(paid);
                   auto* insert = b.statement(6,
                                              "INSERT INTO payments(request_id,invoice_id,amount,paid_on,method,reference) "
                                              "VALUES(?1,?2,?3,?4,?5,?6) RETURNING id");
                   Bare::text(insert, 1, request_id);
                   Bare::text(insert, 2, invoice_id);
                   sqlite3_bind_int64(insert, 3, 125);
                   Bare::text(insert, 4, "2026-03-05");
                   Bare::text(insert, 5, "Bank transfer");
                   Bare::text(insert, 6, reference);
                   b.returning_id(insert, id);
                   b.audit("payment", id, "recorded");
                   b.commit();
                 }});
  all.push_back({"AddExpense",
                 [](int i, const Plan&) {
                   return R"({"kind":"AddExpense","request_id":"exp-)" + n(i) +
                          R"(","description":"Printer paper and toner","category":"Office","amount":"25.99",)"
                          R"("paid_on":"2026-03-05","method":"Card"})";
                 },
                 [](Bare& b, int i, const Plan&) {
                   std::string request_id = "exp-" + n(i);
                   std::string id;
                   b.begin();
                   b.no_row(3, "SELECT id,description,category,amount,paid_on,method FROM expenses WHERE request_id=?1",
                            request_id);
                   auto* insert = b.statement(4,
                                              "INSERT INTO expenses(request_id,description,category,amount,paid_on,method) "
                                              "VALUES(?1,?2,?3,?4,?5,?6) RETURNING id");
                   Bare::text(insert, 1, request_id);
                   Bare::text(insert, 2, "Printer paper and toner");
                   Bare::text(insert, 3, "Office");
                   sqlite3_bind_int64(insert, 4, 2599);
                   Bare::text(insert, 5, "2026-03-05");
                   Bare::text(insert, 6, "Card");
                   b.returning_id(insert, id);
                   b.audit("expense", id, "recorded");
                   b.commit();
                 }});
  all.push_back({"ReverseExpense",
                 [](int i, const Plan&) {
                   return R"({"kind":"ReverseExpense","id":"exp)" + n(i + 1) + R"(","reason":"Entered twice"})";
                 },
                 [](Bare& b, int i, const Plan&) {
                   std::string id = "exp" + n(i + 1);
                   b.begin();
                   auto* update = b.statement(3, "UPDATE expenses SET reversed=1,reason=?1 WHERE id=?2 AND reversed=0");
                   Bare::text(update, 1, "Entered twice");
                   Bare::text(update, 2, id);
                   b.changed_one(update);
                   b.audit("expense", id, "voided erroneous entry: Entered twice");
                   b.commit();
                 }});
  return all;
}

// ---- the two sides ---------------------------------------------------------------------------------------

quillon::Connection open_copy(const fs::path& seed, const fs::path& path) {
  fs::remove(path);
  fs::remove(path.string() + "-wal");
  fs::remove(path.string() + "-shm");
  fs::copy_file(seed, path);
  auto connection = quillon::Connection::open(path.string());
  must(connection.has_value(), "open copy");
  must(quillon::open_database(*connection).has_value(), "open_database");
  must(quillon::create_workspace_tables(*connection).has_value(), "create_workspace_tables");
  return std::move(*connection);
}

// Changes per second of wall time, and per second of this thread's CPU time (which other processes on a
// busy machine do not inflate; on disk it leaves out the wait for the disk).
struct Rate {
  double wall = 0;
  double cpu = 0;
};

class Timer {
 public:
  Timer() : wall_(Clock::now()), cpu_(cpu_seconds()) {}
  Rate rate(int count) const {
    return {count / std::chrono::duration<double>(Clock::now() - wall_).count(), count / (cpu_seconds() - cpu_)};
  }

 private:
  static double cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
  }
  Clock::time_point wall_;
  double cpu_;
};

Rate engine_rate(const Kind& kind, const Plan& plan, int count, const fs::path& seed, const fs::path& path) {
  quillon::Store store(open_copy(seed, path));
  // The mutate branch of quillon-store's handler.
  quillon::JsonLinesHandler handler = [&](std::string_view command, const quillon::Json& args) -> quillon::JsonLinesAnswer {
    must(command == quillon::kMutateCommand, "command");
    auto mutation = quillon::deserialize_mutation(args);
    if (!mutation) return std::unexpected(std::move(mutation.error()));
    auto held = store.lock();
    if (!held) return std::unexpected(std::string("Database unavailable."));
    auto id = quillon::apply_mutation(**held, std::move(*mutation));
    if (!id) return std::unexpected(std::move(id.error()));
    std::string text;
    quillon::append_json_string(text, *id);
    return text;
  };
  std::vector<std::string> lines;
  lines.reserve(count);
  for (int i = 0; i < count; ++i) lines.push_back(R"({"cmd":"mutate","args":{"mutation":)" + kind.request(i, plan) + "}}");
  Timer timer;
  for (const auto& line : lines) {
    std::string answer = quillon::answer_json_line(line, handler);
    must(answer.starts_with(R"({"ok":")"), answer);
  }
  return timer.rate(count);
}

Rate bare_rate(const Kind& kind, const Plan& plan, int count, const fs::path& seed, const fs::path& path) {
  quillon::Connection connection = open_copy(seed, path);
  Bare bare(connection.handle());
  Timer timer;
  for (int i = 0; i < count; ++i) kind.bare(bare, i, plan);
  return timer.rate(count);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

struct Options {
  int rounds = 5;
  std::string only;  // a part of the kinds' names
  std::string side;  // "engine" or "bare": that side alone
  std::string where;  // "disk" or "shm": that place alone
};

void compare_all(const fs::path& folder, const char* label, int count, const Options& options) {
  fs::create_directories(folder);
  fs::path seed = folder / "seed.sqlite3";
  for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(seed.string() + suffix);  // a run before left it
  seed_ledger(seed.string());
  Plan plan(count);
  const int rounds = options.rounds;
  std::printf("[%s] %d changes per round, %d rounds\n", label, count, rounds);
  std::printf("  %-20s %10s %10s %7s   %10s %10s %7s\n", "kind", "engine/s", "bare/s", "ratio", "engine/cpu-s",
              "bare/cpu-s", "ratio");
  for (const Kind& kind : kinds()) {
    if (std::string_view(kind.name).find(options.only) == std::string_view::npos) continue;
    if (!options.side.empty()) {
      for (int round = 0; round < rounds; ++round) {
        Rate rate = options.side == "bare" ? bare_rate(kind, plan, count, seed, folder / "bare.sqlite3")
                                           : engine_rate(kind, plan, count, seed, folder / "engine.sqlite3");
        std::printf("  %-20s %s %10.0f/s %10.0f/cpu-s\n", kind.name, options.side.c_str(), rate.wall, rate.cpu);
      }
      continue;
    }
    // One round of each side first, not counted: the process's first use of its heap and of a fresh
    // connection's page cache would otherwise fall on whichever side runs first.
    bare_rate(kind, plan, count, seed, folder / "bare.sqlite3");
    engine_rate(kind, plan, count, seed, folder / "engine.sqlite3");
    std::vector<double> engine, bare, ratio, engine_cpu, bare_cpu, ratio_cpu;
    for (int round = 0; round < rounds; ++round) {
      Rate e;
      Rate b;
      if (round % 2 == 0) {
        b = bare_rate(kind, plan, count, seed, folder / "bare.sqlite3");
        e = engine_rate(kind, plan, count, seed, folder / "engine.sqlite3");
      } else {
        e = engine_rate(kind, plan, count, seed, folder / "engine.sqlite3");
        b = bare_rate(kind, plan, count, seed, folder / "bare.sqlite3");
      }
      engine.push_back(e.wall);
      bare.push_back(b.wall);
      ratio.push_back(e.wall / b.wall);
      engine_cpu.push_back(e.cpu);
      bare_cpu.push_back(b.cpu);
      ratio_cpu.push_back(e.cpu / b.cpu);
    }
    double r = median(ratio);
    std::printf("  %-20s %10.0f %10.0f %7.2f   %10.0f %10.0f %7.2f%s\n", kind.name, median(engine), median(bare), r,
                median(engine_cpu), median(bare_cpu), median(ratio_cpu), r < 0.9 ? "  (target >= 0.90)" : "");
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  fs::path folder;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc) {
      options.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--only" && i + 1 < argc) {
      options.only = argv[++i];
    } else if (arg == "--where" && i + 1 < argc) {
      options.where = argv[++i];
    } else if (arg == "--side" && i + 1 < argc) {
      options.side = argv[++i];
    } else {
      folder = arg;
    }
  }
  bool own_folder = folder.empty();
  if (own_folder) folder = fs::path("/var/tmp") / ("quillon-mutations-bench-" + std::to_string(getpid()));
  std::printf("engine: answer_json_line (quillon-store's mutate) against the bare statements; ratio = median of "
              "engine/bare per round, by wall time and by the thread's CPU time\n");
  if (options.where != "shm") compare_all(folder, folder.c_str(), 600, options);
  if (own_folder) fs::remove_all(folder);
  if (options.where != "disk" && fs::is_directory("/dev/shm")) {
    fs::path shm = fs::path("/dev/shm") / ("quillon-mutations-bench-" + std::to_string(getpid()));
    compare_all(shm, "/dev/shm", 3000, options);
    fs::remove_all(shm);
  }
  return 0;
}
