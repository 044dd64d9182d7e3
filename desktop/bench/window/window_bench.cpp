// Benchmark of the real window:
//  1. 1,000 sequential get_snapshot round trips from page script on an empty signed-in workspace (median
//     and 95th percentile), the executable's size, and the resident memory of the program's own process
//     at idle;
//  2. the page's get_snapshot on the large ledger (5,000 customers, 100,000 invoices of 3 lines, 100,000
//     payments, 50,000 expenses), from the call to the parsed value, split into the back end (the
//     bridge's own call, timed in this process on the same database), the delivery (window shell, WebKit
//     and the hand-over into the page) and the page's parse. Medians of a few round trips.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "ledger_generator.h"
#include "program/headless_shell.h"
#include "program/program_services.h"
#include "program/startup.h"
#include "window_harness.h"

namespace fs = std::filesystem;
using namespace quillon;
using namespace quillon::window_test;

namespace {

constexpr int kRoundTrips = 1000;
constexpr int kLargeRoundTrips = 5;
constexpr const char* kEmail = "bench@example.com";
constexpr const char* kPassword = "bench-password-1";

const nlohmann::json kSignIn = {{"action", "local_login"},
                                {"input", {{"email", kEmail}, {"password", kPassword}, {"rememberSession", false}}}};

// A memory figure of a process in KiB: "VmRSS:" now, "VmHWM:" its peak so far.
long memory_kib(pid_t pid, std::string_view field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[index];
}

double median(const std::vector<double>& values) { return percentile(values, 0.5); }

// The automation build on `home`, its main page driven and signed in.
struct Running {
  Child program;
  std::unique_ptr<WebDriver> driver;
};

std::optional<Running> start_signed_in(const Home& home, const VirtualDisplay& display, const fs::path& work,
                                       const std::string& log) {
  const int port = free_loopback_port();
  Running running{start_program(automation_path(), home, display, port, work / log),
                  std::make_unique<WebDriver>(port, work)};
  WebDriver& driver = *running.driver;
  if (!driver.connected() || !driver.switch_to_page("index.html")) {
    std::cerr << "cannot drive the program: " << driver.last_error() << "\n";
    return std::nullopt;
  }
  wait_until([&] { return driver.execute("return document.readyState") == "complete"; }, 10s);
  const auto signed_in = driver.invoke("account_action", kSignIn);
  if (!signed_in.contains("ok")) {
    std::cerr << "sign-in failed: " << signed_in.dump() << "\n";
    return std::nullopt;
  }
  return running;
}

int empty_workspace(const VirtualDisplay& display, const fs::path& work) {
  Home home("bench");
  if (!write_local_account(home.data_folder(), kEmail, kPassword)) {
    std::cerr << "cannot prepare the account\n";
    return 1;
  }
  auto running = start_signed_in(home, display, work, "program.log");
  if (!running) return 1;
  const nlohmann::json timings = running->driver->execute_async(R"(
    const count = arguments[0];
    (async () => {
      for (let i = 0; i < 50; i++) await window.__QUILLON__.invoke('get_snapshot', {});
      const times = [];
      const started = performance.now();
      for (let i = 0; i < count; i++) {
        const t0 = performance.now();
        await window.__QUILLON__.invoke('get_snapshot', {});
        times.push(performance.now() - t0);
      }
      done({times, total: performance.now() - started});
    })().catch((e) => done({error: String(e)}));)",
      nlohmann::json::array({kRoundTrips}));
  if (!timings.contains("times")) {
    std::cerr << "round trips failed: " << timings.dump() << "\n";
    return 1;
  }
  const std::vector<double> times = timings["times"].get<std::vector<double>>();
  const double total = timings["total"].get<double>();

  // Idle: after the hand-over, with nothing going on.
  wait_until([&] { return !display.visible_windows("^Corvane Quillon$").empty(); }, 20s);
  std::this_thread::sleep_for(5s);
  const long rss = memory_kib(running->program.pid(), "VmRSS:");

  std::printf("get_snapshot round trips (signed in, empty workspace): %d\n", kRoundTrips);
  std::printf("  median %.3f ms, p95 %.3f ms, mean %.3f ms (timer resolution as the page sees it)\n",
              percentile(times, 0.5), percentile(times, 0.95), total / kRoundTrips);
  std::printf("executable %s: %.2f MB\n", program_path().filename().c_str(),
              static_cast<double>(fs::file_size(program_path())) / 1e6);
  std::printf("idle resident memory of the program's own process: %.1f MB\n", static_cast<double>(rss) / 1024.0);
  running->program.kill_now();
  return 0;
}

// The bridge's get_snapshot on a data folder, timed in this process through the same start-up and
// command path as the program's.
class BackEnd {
 public:
  std::expected<void, std::string> start(const Home& home, const fs::path& work) {
    auto services = tool_platform_services({}, work / "session-keys");
    if (!services) return std::unexpected(services.error());
    if (auto started = setup_app(shell_.app(), home.data_folder(), {}, *services); !started) return started;
    if (auto signed_in = shell_.invoke("account_action", kSignIn); !signed_in) return std::unexpected(signed_in.error());
    return {};
  }
  // Milliseconds of one call; `bytes` is the answer's size.
  std::expected<double, std::string> get_snapshot(size_t& bytes) {
    const auto started = std::chrono::steady_clock::now();
    auto reply = shell_.invoke("get_snapshot", nlohmann::json::object());
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!reply) return std::unexpected(reply.error());
    bytes = reply->text.size();
    return elapsed;
  }

 private:
  HeadlessShell shell_;
};

// One get_snapshot through the page's own call path. JSON.parse is watched to tell when the text
// arrived and how long its parse took (the longest text parsed during the call is the answer's).
constexpr const char* kPageRoundTrip = R"(
  const parse = JSON.parse;
  let parsed = null;
  JSON.parse = function (text, reviver) {
    const started = performance.now();
    const value = parse.call(this, text, reviver);
    const length = typeof text === 'string' ? text.length : 0;
    if (parsed === null || length > parsed.length) parsed = {started, ended: performance.now(), length};
    return value;
  };
  const t0 = performance.now();
  window.__QUILLON__.invoke('get_snapshot', {}).then((value) => {
    const t1 = performance.now();
    JSON.parse = parse;
    if (!value || !Array.isArray(value.invoices)) return done({error: 'the answer is not a snapshot'});
    done({total: t1 - t0, arrived: parsed ? parsed.started - t0 : t1 - t0,
          parse: parsed ? parsed.ended - parsed.started : 0, invoices: value.invoices.length});
  }, (e) => { JSON.parse = parse; done({error: String(e)}); });)";

int large_ledger(const VirtualDisplay& display, const fs::path& work) {
  Home home("bench-large");
  if (!write_local_account(home.data_folder(), kEmail, kPassword)) {
    std::cerr << "cannot prepare the account\n";
    return 1;
  }
  if (auto made = bench::generate_ledger((home.data_folder() / "quillon.sqlite3").string()); !made) {
    std::cerr << "cannot generate the ledger: " << made.error() << "\n";
    return 1;
  }
  BackEnd back_end;
  if (auto started = back_end.start(home, work); !started) {
    std::cerr << "the back end did not start: " << started.error() << "\n";
    return 1;
  }
  auto running = start_signed_in(home, display, work, "program-large.log");
  if (!running) return 1;

  // The back end's call and the page's round trip take turns, so a change in the machine's load
  // touches both; the first turn warms both up and is not counted.
  std::vector<double> back, total, delivery, parse;
  size_t json_bytes = 0;
  int invoices = 0;
  for (int turn = 0; turn <= kLargeRoundTrips; ++turn) {
    auto back_ms = back_end.get_snapshot(json_bytes);
    if (!back_ms) {
      std::cerr << "get_snapshot failed: " << back_ms.error() << "\n";
      return 1;
    }
    const nlohmann::json page = running->driver->execute_async(kPageRoundTrip);
    if (!page.contains("total")) {
      std::cerr << "the page's get_snapshot failed: " << page.dump() << " " << running->driver->last_error() << "\n";
      return 1;
    }
    if (turn == 0) continue;
    back.push_back(*back_ms);
    total.push_back(page["total"].get<double>());
    delivery.push_back(page["arrived"].get<double>() - *back_ms);
    parse.push_back(page["parse"].get<double>());
    invoices = page["invoices"].get<int>();
  }
  const long peak = memory_kib(running->program.pid(), "VmHWM:");
  running->program.kill_now();
  std::printf("get_snapshot on the large ledger (5,000 customers, 100,000 invoices, 100,000 payments, 50,000 "
              "expenses; %.1f MB of JSON, %d invoices in the page), median of %d:\n",
              static_cast<double>(json_bytes) / 1e6, invoices, kLargeRoundTrips);
  std::printf("  page round trip, invokeCommand to parsed value: %8.1f ms\n", median(total));
  std::printf("    back end (the bridge's call):                 %8.1f ms\n", median(back));
  std::printf("    delivery (shell and WebKit, into the page):   %8.1f ms\n", median(delivery));
  std::printf("    the page's parse:                             %8.1f ms\n", median(parse));
  std::printf("  peak resident memory of the program's own process: %.1f MB\n", static_cast<double>(peak) / 1024.0);
  return 0;
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / ("quillon-window-bench-" + std::to_string(getpid()));
  int failed = 1;
  {
    VirtualDisplay display(work);
    if (!display.ready()) {
      std::cerr << "no virtual display\n";
    } else {
      failed = empty_workspace(display, work);
      if (failed == 0) failed = large_ledger(display, work);
    }
  }
  fs::remove_all(work);
  return failed;
}
