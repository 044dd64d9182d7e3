// gtest fixtures for the tests against the real window. WindowTest gives each test a work folder
// and a virtual display, and starts the automation build on them with a WebDriver session;
// SignedInWindow adds a home with a local owner signed in on the main page.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "window_harness.h"

namespace quillon::window_test {

inline constexpr const char* kEmail = "owner@example.lk";
inline constexpr const char* kPassword = "window-password-1";
inline constexpr const char* kMainTitle = "^Corvane Quillon$";

std::string read_file(const std::filesystem::path& path);
// Today's local date as the page writes it (YYYY-MM-DD).
std::string today();

class WindowTest : public ::testing::Test {
 protected:
  // `label` names the test's work folder.
  explicit WindowTest(std::string label) : label_(std::move(label)) {}
  void SetUp() override;
  void TearDown() override;

  // The automation build on a free loopback port with a WebDriver session on it; `extra` adds to
  // or replaces variables of its environment.
  void start_automation(const Home& home, const std::map<std::string, std::string>& extra = {});
  // Switches to the window showing `page` ("index.html", "splash.html") and waits until it has loaded.
  void load_page(const std::string& page = "index.html");
  // Waits for the hand-over until the main window is on screen; `window` receives its X window.
  void wait_for_main_window(std::string* window = nullptr);
  // The text of the first element the selector finds, or null.
  nlohmann::json text_of(const std::string& selector);
  // Waits until the selector finds an element (a page draws what it loads a moment later), then clicks
  // it as a user would; answers whether it was clicked. A failure is in driver_->last_error().
  bool click_when_found(const std::string& selector, const std::string& strategy = "css selector");
  // A picture of the screen named after the running test.
  void shot(const std::string& name);
  // A left-button drag from where the pointer is, by (100, 70), as a hand makes it, over the page in the
  // driver's current window; ends once `window` (default: the active one) has followed the pointer, or
  // after kStepBudget.
  void drag_pointer(const std::string& window = {});

  std::filesystem::path work_;
  std::unique_ptr<VirtualDisplay> display_;
  Child program_;
  std::unique_ptr<WebDriver> driver_;

 private:
  std::string label_;
};

class SignedInWindow : public WindowTest {
 protected:
  explicit SignedInWindow(const std::string& label) : WindowTest(label), home_(label) {}

  // Writes the local owner's account into the home, starts the automation build on it and waits
  // for the main page.
  void start_with_account(const std::map<std::string, std::string>& extra = {});
  // The local owner signed in through the page's bridge; `remember` keeps the session over a reload.
  void sign_in(bool remember);
  void start_signed_in(bool remember, const std::map<std::string, std::string>& extra = {}) {
    ASSERT_NO_FATAL_FAILURE(start_with_account(extra));
    ASSERT_NO_FATAL_FAILURE(sign_in(remember));
  }
  // Reloads the page, which draws the workspace for the signed-in owner, and waits until the
  // selector finds an element in the new document.
  void reload_until(const std::string& selector, std::chrono::milliseconds timeout = kStartBudget);
  // Waits until the workspace in the page has loaded the business data (until then its pages show a
  // preview without it).
  void wait_for_business_data();
  // Sends a mutation, which must succeed, and answers the id it gives back.
  std::string mutate(const nlohmann::json& mutation);

  Home home_;
};

}  // namespace quillon::window_test
