// The workspace dialog in the real window: a signed-in owner opens Customers, starts a new
// customer, types the name with the keyboard, saves with Enter, and sees the customer listed.
#include <gtest/gtest.h>

#include <thread>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

class WorkspaceDialogWindow : public SignedInWindow {
 protected:
  WorkspaceDialogWindow() : SignedInWindow("dialog") {}
};

TEST_F(WorkspaceDialogWindow, ANewCustomerTypedIntoTheDialogIsListed) {
  ASSERT_NO_FATAL_FAILURE(start_signed_in(true));
  ASSERT_NO_FATAL_FAILURE(reload_until(".app .page-title"));

  std::string main;
  ASSERT_NO_FATAL_FAILURE(wait_for_main_window(&main));
  // The keyboard goes to the window that has the focus: the main window, once the hand-over has given it.
  ASSERT_TRUE(wait_until([&] { return display_->active_window() == main; }, kStepBudget));

  ASSERT_TRUE(driver_->click("nav button[aria-label='Customers']"));
  ASSERT_TRUE(wait_until([&] { return text_of(".page-title h1") == "Customers"; }, kStepBudget)) << text_of(".page-title h1");
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return !document.querySelector('.page-title .primary').disabled") == true; },
                         kStepBudget));
  ASSERT_TRUE(driver_->click(".page-title .primary"));
  ASSERT_TRUE(wait_until([&] { return text_of("dialog[open] h2") == "New customer"; }, kStepBudget));
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return document.activeElement.maxLength") == 120; }, kStepBudget));

  display_->xdotool({"type", "--delay", "20", "Tea House of Kandy"});
  display_->xdotool({"key", "Return"});
  ASSERT_TRUE(wait_until([&] { return driver_->execute("return !document.querySelector('dialog[open]')") == true; },
                         kStepBudget))
      << text_of("dialog[open] [role=alert]");
  ASSERT_TRUE(wait_until([&] {
    const auto row = text_of("tbody tr strong");
    return row.is_string() && row.get<std::string>() == "Tea House of Kandy";
  }, kStepBudget));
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
