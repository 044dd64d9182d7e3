#include "signed_in_window.h"

#include <unistd.h>

#include <ctime>
#include <fstream>
#include <thread>

namespace quillon::window_test {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[11];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

void WindowTest::SetUp() {
  work_ = fs::path(::testing::TempDir()) / ("quillon-" + label_ + "-window-" + std::to_string(getpid()));
  display_ = std::make_unique<VirtualDisplay>(work_);
  ASSERT_TRUE(display_->ready()) << "no virtual display";
}

void WindowTest::TearDown() {
  driver_.reset();
  program_.kill_now();
  std::error_code ignored;
  fs::remove_all(work_, ignored);
}

void WindowTest::start_automation(const Home& home, const std::map<std::string, std::string>& extra) {
  const int port = free_loopback_port();
  program_ = start_program(automation_path(), home, *display_, port, work_ / "program.log", extra);
  driver_ = std::make_unique<WebDriver>(port, work_);
  ASSERT_TRUE(driver_->connected()) << driver_->last_error();
}

void WindowTest::load_page(const std::string& page) {
  ASSERT_TRUE(driver_->switch_to_page(page)) << page;
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return document.readyState") == "complete"; }, 10s)) << page;
}

nlohmann::json WindowTest::text_of(const std::string& selector) {
  return driver_->execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", {selector});
}

void WindowTest::shot(const std::string& name) {
  display_->screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name + ".png");
}

void WindowTest::drag_pointer() {
  display_->xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(400ms);
  display_->xdotool({"mousemove_relative", "--", "40", "30"});
  std::this_thread::sleep_for(100ms);
  display_->xdotool({"mousemove_relative", "--", "60", "40"});
  std::this_thread::sleep_for(300ms);
  display_->xdotool({"mouseup", "1"});
}

void SignedInWindow::start_with_account(const std::map<std::string, std::string>& extra) {
  ASSERT_TRUE(write_local_account(home_.data_folder(), kEmail, kPassword));
  ASSERT_NO_FATAL_FAILURE(start_automation(home_, extra));
  ASSERT_NO_FATAL_FAILURE(load_page());
}

void SignedInWindow::sign_in(bool remember) {
  const nlohmann::json signed_in = driver_->invoke(
      "account_action",
      {{"action", "local_login"}, {"input", {{"email", kEmail}, {"password", kPassword}, {"rememberSession", remember}}}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in.dump();
}

void SignedInWindow::reload_until(const std::string& selector, std::chrono::milliseconds timeout) {
  driver_->execute("location.reload(); return true;");
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return !!document.querySelector(arguments[0])", {selector}) == true; },
                         timeout))
      << selector;
}

std::string SignedInWindow::mutate(const nlohmann::json& mutation) {
  const nlohmann::json answer = driver_->invoke("mutate", {{"mutation", mutation}});
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", std::string());
}

}  // namespace quillon::window_test
