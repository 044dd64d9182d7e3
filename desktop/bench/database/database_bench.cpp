// Measures, in one run:
//  1. AddPayment through apply_mutation against the same INSERT with a plain prepared statement and COMMIT
//     on the same pragmas (target: at least 0.7 of the baseline's throughput);
//  2. load_snapshot + snapshot_to_json on a generated ledger (5,000 customers, 100,000 invoices of 3 lines,
//     100,000 payments, 50,000 expenses) against the same four queries stepped with no JSON (target: at
//     most 3 times), with Debian's `sqlite3 -json` printing the same queries as a reference.
// Usage: database_bench [--snapshot-only] [FOLDER] (default: a fresh folder under the temporary directory).
#include "database/mutation.h"
#include "database/mutation_engine.h"
#include "database/snapshot.h"
#include "database/workspace_database.h"
#include "ledger_generator.h"

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using quillon::Connection;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void must(bool ok, const std::string& what) {
  if (!ok) {
    std::fprintf(stderr, "benchmark setup failed: %s\n", what.c_str());
    std::exit(1);
  }
}

Connection open_prepared(const std::string& path) {
  auto connection = Connection::open(path);
  must(connection.has_value(), "open " + path);
  must(quillon::open_database(*connection).has_value(), "open_database");
  must(quillon::create_workspace_tables(*connection).has_value(), "create_workspace_tables");
  return std::move(*connection);
}

// Issued invoices with room for every payment of the run; a few payments each, as in real use (the balance
// check sums an invoice's payments).
constexpr int kSeedInvoices = 2000;

std::vector<std::string> seed_invoices(Connection& connection) {
  must(connection
           .execute_batch("INSERT INTO customers(id,name,email,address) VALUES('c','C','','');"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<2000) "
                          "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,"
                          "status,notes,lines,subtotal,tax,total) SELECT 'inv'||i,printf('INV-%05d',i),'c','C','',"
                          "'2026-01-01','2026-01-31','Issued','','[]',900000000000,0,900000000000 FROM n;"
                          "UPDATE sequence SET value=2000;")
           .has_value(),
       "seed invoices");
  std::vector<std::string> ids;
  for (int i = 1; i <= kSeedInvoices; ++i) ids.push_back("inv" + std::to_string(i));
  return ids;
}

double engine_payments_per_second(const std::string& path, int count) {
  Connection connection = open_prepared(path);
  std::vector<std::string> invoices = seed_invoices(connection);
  std::vector<quillon::Mutation> requests;
  requests.reserve(count);
  for (int i = 0; i < count; ++i) {
    requests.emplace_back(quillon::AddPayment{"bench-" + std::to_string(i), invoices[i % kSeedInvoices], "1.25",
                                              "2026-01-02", "Cash", "ref"});
  }
  auto start = Clock::now();
  for (auto& request : requests) {
    auto id = quillon::apply_mutation(connection, std::move(request));
    must(id.has_value(), id ? "" : id.error());
  }
  return count / seconds_since(start);
}

double baseline_payments_per_second(const std::string& path, int count) {
  Connection connection = open_prepared(path);
  std::vector<std::string> invoices = seed_invoices(connection);
  sqlite3* db = connection.handle();
  sqlite3_stmt* begin = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* commit = nullptr;
  sqlite3_prepare_v2(db, "BEGIN DEFERRED", -1, &begin, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO payments(request_id,invoice_id,amount,paid_on,method,reference) "
                     "VALUES(?1,?2,?3,?4,?5,?6) RETURNING id",
                     -1, &insert, nullptr);
  sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
  std::vector<std::string> request_ids;
  for (int i = 0; i < count; ++i) request_ids.push_back("base-" + std::to_string(i));
  auto start = Clock::now();
  for (int i = 0; i < count; ++i) {
    must(sqlite3_step(begin) == SQLITE_DONE, "begin");
    sqlite3_reset(begin);
    sqlite3_bind_text(insert, 1, request_ids[i].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, invoices[i % kSeedInvoices].c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(insert, 3, 125);
    sqlite3_bind_text(insert, 4, "2026-01-02", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 5, "Cash", -1, SQLITE_STATIC);
    sqlite3_bind_text(insert, 6, "ref", -1, SQLITE_STATIC);
    must(sqlite3_step(insert) == SQLITE_ROW, "insert");
    sqlite3_reset(insert);
    must(sqlite3_step(commit) == SQLITE_DONE, "commit");
    sqlite3_reset(commit);
  }
  double rate = count / seconds_since(start);
  sqlite3_finalize(begin);
  sqlite3_finalize(insert);
  sqlite3_finalize(commit);
  return rate;
}

const char* const kSnapshotQueries[] = {
    "SELECT id,name,email,address,COALESCE((SELECT image FROM customer_images WHERE customer_id=customers.id),'') "
    "FROM customers ORDER BY name",
    "SELECT i.id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,lines,subtotal,tax,"
    "total,COALESCE((SELECT SUM(amount) FROM payments WHERE invoice_id=i.id),0) FROM invoices i ORDER BY number DESC",
    "SELECT id,request_id,invoice_id,amount,paid_on,method,reference FROM payments ORDER BY paid_on DESC,id",
    "SELECT id,request_id,description,category,amount,paid_on,method,reversed,reason FROM expenses ORDER BY paid_on "
    "DESC,id",
};

double last_load_seconds = 0;

double snapshot_seconds(Connection& connection, std::size_t& json_bytes) {
  auto start = Clock::now();
  auto json = quillon::snapshot_json(connection);
  must(json.has_value(), json ? "" : json.error());
  double elapsed = seconds_since(start);
  last_load_seconds = elapsed;
  json_bytes = json->size();
  return elapsed;
}

// The same four queries, every row stepped and every column read in place, nothing copied or written.
double floor_seconds(Connection& connection) {
  auto start = Clock::now();
  std::size_t touched = 0;
  for (const char* sql : kSnapshotQueries) {
    sqlite3_stmt* statement = nullptr;
    must(sqlite3_prepare_v2(connection.handle(), sql, -1, &statement, nullptr) == SQLITE_OK, "prepare");
    int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_INTEGER) {
          touched += static_cast<std::size_t>(sqlite3_column_int64(statement, c)) & 1;
        } else {
          touched += sqlite3_column_bytes(statement, c);
          touched += sqlite3_column_text(statement, c) != nullptr;
        }
      }
    }
    sqlite3_finalize(statement);
  }
  double elapsed = seconds_since(start);
  if (touched == 0) std::printf("(nothing read)\n");
  return elapsed;
}

// Debian's sqlite3 command printing the four queries as JSON; -1 when it is not installed.
double cli_seconds(const std::string& path) {
  if (access("/usr/bin/sqlite3", X_OK) != 0) return -1;
  std::string sql;
  for (const char* query : kSnapshotQueries) {
    sql += query;
    sql += ";";
  }
  std::fflush(stdout);  // the child must not print our buffered lines again
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    std::FILE* sink = std::freopen("/dev/null", "w", stdout);
    (void)sink;
    execl("/usr/bin/sqlite3", "sqlite3", "-json", "-readonly", path.c_str(), sql.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  double elapsed = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

template <class F>
double best_of(int runs, F&& measure) {
  double best = 0;
  for (int i = 0; i < runs; ++i) {
    double value = measure();
    best = i == 0 ? value : std::min(best, value);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  bool snapshot_only = argc > 1 && std::string(argv[1]) == "--snapshot-only";
  if (snapshot_only) {
    --argc;
    ++argv;
  }
  std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1])
                                          : std::filesystem::temp_directory_path() /
                                                ("quillon-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("folder: %s\n", folder.c_str());

  // 1. Mutations: alternate the two sides so drift in the machine's load hits both. Once in the given folder
  //    (where each COMMIT waits for the disk), once in memory-backed /dev/shm (where the CPU cost shows).
  auto compare = [](const std::filesystem::path& where, int payments, const char* label) {
    double engine = 0;
    double baseline = 0;
    for (int round = 0; round < 3; ++round) {
      std::string suffix = std::to_string(round);
      double b = baseline_payments_per_second((where / ("baseline" + suffix + ".sqlite3")).string(), payments);
      double e = engine_payments_per_second((where / ("engine" + suffix + ".sqlite3")).string(), payments);
      baseline = std::max(baseline, b);
      engine = std::max(engine, e);
    }
    std::printf("[%s] AddPayment via apply_mutation: %.0f/s\n", label, engine);
    std::printf("[%s] plain INSERT + COMMIT baseline: %.0f/s\n", label, baseline);
    std::printf("[%s] ratio engine/baseline: %.2f (target >= 0.70)\n", label, engine / baseline);
    std::fflush(stdout);
  };
  if (!snapshot_only) {
    compare(folder, 500, "file");
    if (std::filesystem::is_directory("/dev/shm")) {
      std::filesystem::path shm = std::filesystem::path("/dev/shm") / ("quillon-bench-" + std::to_string(getpid()));
      std::filesystem::create_directories(shm);
      compare(shm, 5000, "/dev/shm");
      std::filesystem::remove_all(shm);
    }
  }

  // 2. Snapshot.
  std::string ledger = (folder / "ledger.sqlite3").string();
  std::filesystem::remove(ledger);
  auto generated = Clock::now();
  auto made = quillon::bench::generate_ledger(ledger);
  must(made.has_value(), made ? "" : made.error());
  std::printf("generated ledger in %.2f s\n", seconds_since(generated));
  Connection connection = open_prepared(ledger);
  std::size_t json_bytes = 0;
  floor_seconds(connection);  // warm the page cache for both sides
  double load = 0;
  double ours = best_of(5, [&] {
    double total = snapshot_seconds(connection, json_bytes);
    load = load == 0 ? last_load_seconds : std::min(load, last_load_seconds);
    return total;
  });
  double bare = best_of(5, [&] { return floor_seconds(connection); });
  double cli = best_of(3, [&] { return cli_seconds(ledger); });
  std::printf("load_snapshot + snapshot_to_json: %.3f s (%zu bytes of JSON; load_snapshot alone %.3f s)\n", ours,
              json_bytes, load);
  std::printf("four queries stepped, no JSON: %.3f s\n", bare);
  std::printf("ratio snapshot/floor: %.2f (target <= 3.00)\n", ours / bare);
  if (cli >= 0) {
    std::printf("sqlite3 -json, same queries (reference): %.3f s (%.2f x floor)\n", cli, cli / bare);
  }
  if (argc <= 1) std::filesystem::remove_all(folder);
  return 0;
}
