// The workspace dialog in the real window: a signed-in owner opens Customers, starts a new
// customer, types the name with the keyboard, saves with Enter, and sees the customer listed.
#include <gtest/gtest.h>

#include <thread>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kEmail = "owner@example.lk";
constexpr const char* kPassword = "window-password-1";
constexpr const char* kMainTitle = "^Corvane Quillon$";

class WorkspaceDialogWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(::testing::TempDir()) / ("quillon-dialog-work-" + std::to_string(getpid()));
    display_ = std::make_unique<VirtualDisplay>(work_);
    ASSERT_TRUE(display_->ready()) << "no virtual display";
  }

  // Answers the text of the first element that the selector finds, or null.
  nlohmann::json text_of(const std::string& selector) {
    return driver_->execute("const e = document.querySelector(arguments[0]); return e ? e.textContent : null;", {selector});
  }

  fs::path work_;
  std::unique_ptr<VirtualDisplay> display_;
  Child program_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(WorkspaceDialogWindow, ANewCustomerTypedIntoTheDialogIsListed) {
  Home home("dialog");
  ASSERT_TRUE(write_local_account(home.data_folder(), kEmail, kPassword));
  const int port = free_loopback_port();
  program_ = start_program(automation_path(), home, *display_, port, work_ / "program.log");
  driver_ = std::make_unique<WebDriver>(port, work_);
  ASSERT_TRUE(driver_->connected()) << driver_->last_error();
  ASSERT_TRUE(driver_->switch_to_page("index.html"));
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return document.readyState") == "complete"; }, 10s));
  const nlohmann::json signed_in = driver_->invoke(
      "account_action", {{"action", "local_login"}, {"input", {{"email", kEmail}, {"password", kPassword}, {"rememberSession", true}}}});
  ASSERT_TRUE(signed_in.contains("ok")) << signed_in.dump();
  driver_->execute("location.reload(); return true;");
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return !!document.querySelector('.app .page-title')") == true; }, 15s));

  ASSERT_TRUE(wait_until([&] { return !display_->visible_windows(kMainTitle).empty(); }, 20s));
  std::this_thread::sleep_for(500ms);

  ASSERT_TRUE(driver_->click("nav button[aria-label='Customers']"));
  ASSERT_TRUE(wait_until([&] { return text_of(".page-title h1") == "Customers"; }, 5s)) << text_of(".page-title h1");
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return !document.querySelector('.page-title .primary').disabled") == true; }, 10s));
  ASSERT_TRUE(driver_->click(".page-title .primary"));
  ASSERT_TRUE(wait_until([&] { return text_of("dialog[open] h2") == "New customer"; }, 5s));
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return document.activeElement.maxLength") == 120; }, 5s));

  display_->xdotool({"type", "--delay", "20", "Tea House of Kandy"});
  display_->xdotool({"key", "Return"});
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return !document.querySelector('dialog[open]')") == true; }, 10s))
      << text_of("dialog[open] [role=alert]");
  ASSERT_TRUE(wait_until([&] {
    const auto row = text_of("tbody tr strong");
    return row.is_string() && row.get<std::string>() == "Tea House of Kandy";
  }, 10s));
  EXPECT_NE(text_of(".workspace-toast").dump().find("Saved on this device."), std::string::npos);
  std::this_thread::sleep_for(300ms);
  display_->screenshot("workspace-dialog-customer-listed.png");

  const nlohmann::json snapshot = driver_->invoke("get_snapshot");
  ASSERT_TRUE(snapshot.contains("ok")) << snapshot.dump();
  ASSERT_EQ(snapshot["ok"]["customers"].size(), 1u);
  EXPECT_EQ(snapshot["ok"]["customers"][0]["name"], "Tea House of Kandy");
}

}  // namespace
}  // namespace quillon::window_test
