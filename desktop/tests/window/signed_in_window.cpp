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
  // Right after start the window may still be on its first, empty document.
  ASSERT_TRUE(wait_until([&] { return driver_->switch_to_page(page); }, kStartBudget)) << page;
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return document.readyState") == "complete"; }, kStartBudget))
      << page;
}

void WindowTest::wait_for_main_window(std::string* window) {
  // Read the window list once per look: around the hand-over it can be empty between two reads.
  std::vector<std::string> mains;
  ASSERT_TRUE(wait_until([&] {
    mains = display_->visible_windows(kMainTitle);
    return !mains.empty();
  }, kStartBudget)) << "the main window never came";
  if (window != nullptr) *window = mains.front();
}

nlohmann::json WindowTest::text_of(const std::string& selector) {
  return driver_->execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", {selector});
}

bool WindowTest::click_when_found(const std::string& selector, const std::string& strategy) {
  if (!wait_until([&] { return driver_->finds(selector, strategy); }, kStepBudget)) return false;
  return driver_->click(selector, strategy);
}

void WindowTest::shot(const std::string& name) {
  display_->screenshot(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" + name + ".png");
}

void WindowTest::drag_pointer(const std::string& window) {
  const std::string moved = window.empty() ? display_->active_window() : window;
  const auto start = display_->geometry(moved);
  driver_->execute(
      "window.__quillonPressed = false;"
      "document.addEventListener('mousedown', () => { window.__quillonPressed = true; }, {capture: true, once: true});"
      "return true;");
  display_->xdotool({"mousedown", "1"});
  // The page asks for the move on the press; once a later command has been answered, the program has
  // taken that request (commands are answered in arrival order), and the next motion starts the move.
  wait_until([&] { return driver_->execute("return window.__quillonPressed") == true; }, kStepBudget);
  driver_->invoke("auth_window", {{"action", "none"}});
  // The window manager takes the pointer over some time after the first motion and from then on keeps
  // the window where the pointer is, measured from the motion that started the move. So the pointer goes
  // on in small steps to (100, 70), then stirs in place until the window has followed (by at least
  // (60, 40): a busy program may see its first motion a few steps late).
  int x = 0, y = 0;
  wait_until(
      [&] {
        if (x < 100) {
          display_->xdotool({"mousemove_relative", "--", "10", "7"});
          x += 10, y += 7;
        } else {
          display_->xdotool({"mousemove_relative", "--", "1", "0"});
          display_->xdotool({"mousemove_relative", "--", "-1", "0"});
        }
        const auto now = display_->geometry(moved);
        return x >= 100 && start && now && now->x - start->x >= 60 && now->y - start->y >= 40;
      },
      kStepBudget, 50ms);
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
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in.dump() << " " << driver_->last_error();
}

void SignedInWindow::reload_until(const std::string& selector, std::chrono::milliseconds timeout) {
  // The mark goes with the old document, so its own elements cannot pass for the new one's.
  driver_->execute("window.__quillonBeforeReload = true; location.reload(); return true;");
  ASSERT_TRUE(wait_until(
      [&] {
        return driver_->execute("return !window.__quillonBeforeReload && !!document.querySelector(arguments[0])",
                                {selector}) == true;
      },
      timeout))
      << selector;
}

void SignedInWindow::wait_for_business_data() {
  // The notification summary at the top of every page reads "Workspace preview" until then.
  ASSERT_TRUE(wait_until([&] {
    const nlohmann::json status = text_of(".home-notifications-status");
    return status.is_string() && status != "Workspace preview";
  }, kStartBudget)) << "the workspace never loaded its data";
}

std::string SignedInWindow::mutate(const nlohmann::json& mutation) {
  const nlohmann::json answer = driver_->invoke("mutate", {{"mutation", mutation}});
  EXPECT_TRUE(answer.contains("ok")) << answer.dump();
  return answer.value("ok", std::string());
}

}  // namespace quillon::window_test
