// Benchmark of the real window: 1,000 sequential get_snapshot round trips from page script on an
// empty signed-in workspace (median and 95th percentile), the executable's size, and the resident
// memory of the program's own process at idle.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "window_harness.h"

namespace fs = std::filesystem;
using namespace quillon;
using namespace quillon::window_test;

namespace {

constexpr int kRoundTrips = 1000;
constexpr const char* kEmail = "bench@example.com";
constexpr const char* kPassword = "bench-password-1";

long resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return -1;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t index = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[index];
}

}  // namespace

int main() {
  const fs::path work = fs::temp_directory_path() / ("quillon-window-bench-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  if (!display.ready()) {
    std::cerr << "no virtual display\n";
    return 1;
  }
  Home home("bench");
  if (!write_local_account(home.data_folder(), kEmail, kPassword)) {
    std::cerr << "cannot prepare the account\n";
    return 1;
  }
  const int port = free_loopback_port();
  Child program = start_program(automation_path(), home, display, port, work / "program.log");
  WebDriver driver(port, work);
  if (!driver.connected() || !driver.switch_to_page("index.html")) {
    std::cerr << "cannot drive the program: " << driver.last_error() << "\n";
    return 1;
  }
  wait_until([&] { return driver.execute("return document.readyState") == "complete"; }, 10s);
  const auto signed_in = driver.invoke(
      "account_action", {{"action", "local_login"}, {"input", {{"email", kEmail}, {"password", kPassword}, {"rememberSession", false}}}});
  if (!signed_in.contains("ok")) {
    std::cerr << "sign-in failed: " << signed_in.dump() << "\n";
    return 1;
  }

  const nlohmann::json timings = driver.execute_async(R"(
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
  const long rss = resident_kib(program.pid());

  std::printf("get_snapshot round trips (signed in, empty workspace): %d\n", kRoundTrips);
  std::printf("  median %.3f ms, p95 %.3f ms, mean %.3f ms (timer resolution as the page sees it)\n",
              percentile(times, 0.5), percentile(times, 0.95), total / kRoundTrips);
  std::printf("executable %s: %.2f MB\n", program_path().filename().c_str(),
              static_cast<double>(fs::file_size(program_path())) / 1e6);
  std::printf("idle resident memory of the program's own process: %.1f MB\n", static_cast<double>(rss) / 1024.0);
  program.kill_now();
  fs::remove_all(work);
  return 0;
}
