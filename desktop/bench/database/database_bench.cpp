// Measures get_snapshot as a whole quillon-store process on generated ledgers of 1,000, 10,000 and 100,000
//     invoices (3 lines each; per 100,000 invoices 5,000 customers, 100,000 payments, 50,000 expenses)
//     against the same four queries stepped with no JSON, also as a process (target: at most 2 times),
//     against Debian's `sqlite3 -json` printing the same queries (target: at most 1.2 times), and its peak
//     memory against the JSON it writes (target: at most 1.5 times).
// (Mutations have their own benchmark, mutations_bench.)
// Usage: database_bench [FOLDER] (default: a fresh folder under the temporary directory).
#include "database/snapshot.h"
#include "database/workspace_database.h"
#include "ledger_generator.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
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

// The snapshot's four queries in one read transaction, every row stepped and every column read in place,
// nothing copied or written: the least any snapshot can cost on this connection.
void step_queries(Connection& connection) {
  std::size_t touched = 0;
  auto reading = quillon::Transaction::begin_read(connection);
  must(reading.has_value(), "begin read");
  for (std::string_view sql : quillon::snapshot_queries()) {
    auto statement = connection.query(sql);
    must(statement.has_value(), "prepare");
    sqlite3_stmt* handle = statement->handle();
    const int columns = sqlite3_column_count(handle);
    while (sqlite3_step(handle) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(handle, c) == SQLITE_INTEGER) {
          touched += static_cast<std::size_t>(sqlite3_column_int64(handle, c)) & 1;
        } else {
          touched += sqlite3_column_bytes(handle, c);
          touched += sqlite3_column_text(handle, c) != nullptr;
        }
      }
    }
  }
  if (touched == 0) std::printf("(nothing read)\n");
}

struct ProcessRun {
  double seconds = 0;
  double peak_mib = 0;  // the child's own peak resident size
};

// Runs `argv` with `input` on its standard input and its output thrown away: wall time and peak memory.
ProcessRun run_process(const std::vector<std::string>& argv, const std::string& input) {
  int in[2];
  must(pipe(in) == 0, "pipe");
  std::fflush(stdout);  // the child must not print our buffered lines again
  auto start = Clock::now();
  pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    close(in[0]);
    close(in[1]);
    int sink = open("/dev/null", O_WRONLY);
    dup2(sink, 1);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(in[0]);
  must(write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()), "write to child");
  close(in[1]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  ProcessRun run{seconds_since(start), static_cast<double>(usage.ru_maxrss) / 1024.0};
  must(WIFEXITED(status) && WEXITSTATUS(status) == 0, argv[0] + " failed");
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The snapshot as its callers get it: a whole quillon-store process answering one get_snapshot, against
// the same four queries stepped with no JSON (this program in its --step mode, also a whole process that
// opens the database the same way) and against Debian's `sqlite3 -json` printing the same queries.
// The sides alternate within each round so drift in the machine's load hits all of them; medians.
void compare_snapshot(const std::filesystem::path& folder, const std::string& self, int invoices, int rounds) {
  const std::string ledger = (folder / ("ledger-" + std::to_string(invoices) + ".sqlite3")).string();
  std::filesystem::remove(ledger);
  // The large ledger's proportions: per 100,000 invoices, 5,000 customers, 100,000 payments, 50,000 expenses.
  auto made = quillon::bench::generate_ledger(ledger, {invoices / 20, invoices, invoices, invoices / 2});
  must(made.has_value(), made ? "" : made.error());

  std::size_t json_bytes = 0;
  std::vector<double> in_process;
  std::vector<double> in_process_floor;
  {
    Connection connection = open_prepared(ledger);
    step_queries(connection);  // warm the page cache for every side
    for (int round = 0; round < rounds; ++round) {
      auto start = Clock::now();
      auto json = quillon::snapshot_json(connection);
      in_process.push_back(seconds_since(start));
      must(json.has_value(), json ? "" : json.error());
      json_bytes = json->size();
      start = Clock::now();
      step_queries(connection);
      in_process_floor.push_back(seconds_since(start));
    }
  }

  const bool have_cli = access("/usr/bin/sqlite3", X_OK) == 0;
  std::string cli_sql;
  for (std::string_view query : quillon::snapshot_queries()) {
    cli_sql += query;
    cli_sql += ';';
  }
  std::vector<double> store_seconds, store_mib, floor_seconds, floor_mib, cli_seconds, cli_mib;
  for (int round = 0; round < rounds; ++round) {
    ProcessRun store = run_process({QUILLON_STORE_TOOL, ledger}, "{\"cmd\":\"get_snapshot\"}\n");
    store_seconds.push_back(store.seconds);
    store_mib.push_back(store.peak_mib);
    ProcessRun floor = run_process({self, "--step", ledger}, "");
    floor_seconds.push_back(floor.seconds);
    floor_mib.push_back(floor.peak_mib);
    if (have_cli) {
      ProcessRun cli = run_process({"/usr/bin/sqlite3", "-json", "-readonly", ledger, cli_sql}, "");
      cli_seconds.push_back(cli.seconds);
      cli_mib.push_back(cli.peak_mib);
    }
  }

  const double json_mib = static_cast<double>(json_bytes) / (1024.0 * 1024.0);
  const double store = median(store_seconds);
  const double floor = median(floor_seconds);
  std::printf("[%d invoices] JSON %.1f MiB; medians of %d runs\n", invoices, json_mib, rounds);
  std::printf("  quillon-store get_snapshot: %.3f s (%.2f ms per 1,000 invoices), peak %.1f MiB\n", store,
              store * 1e6 / invoices, median(store_mib));
  std::printf("  four queries stepped, no JSON (process): %.3f s, peak %.1f MiB\n", floor, median(floor_mib));
  std::printf("  in process: snapshot_json %.3f s, queries stepped %.3f s (%.2f x)\n", median(in_process),
              median(in_process_floor), median(in_process) / median(in_process_floor));
  std::printf("  ratio store/floor: %.2f (target <= 2.00)\n", store / floor);
  if (have_cli) {
    const double cli = median(cli_seconds);
    std::printf("  sqlite3 -json, same queries: %.3f s, peak %.1f MiB\n", cli, median(cli_mib));
    std::printf("  ratio store/sqlite3 -json: %.2f (target <= 1.20)\n", store / cli);
  }
  std::printf("  ratio store peak memory/JSON size: %.2f (target <= 1.50); above the bare process's peak: %.2f\n",
              median(store_mib) / json_mib, (median(store_mib) - median(floor_mib)) / json_mib);
  std::fflush(stdout);
  std::filesystem::remove(ledger);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  if (argc == 3 && std::string_view(argv[1]) == "--step") {
    Connection connection = open_prepared(argv[2]);
    step_queries(connection);
    return 0;
  }
  std::filesystem::path folder = argc > 1 ? std::filesystem::path(argv[1])
                                          : std::filesystem::temp_directory_path() /
                                                ("quillon-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("folder: %s\n", folder.c_str());

  // At three sizes to show its cost grows in a straight line.
  for (int invoices : {1000, 10000, 100000}) compare_snapshot(folder, self, invoices, invoices < 100000 ? 9 : 5);
  if (argc <= 1) std::filesystem::remove_all(folder);
  return 0;
}
