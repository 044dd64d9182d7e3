// The Settings page in the real window: the backup lands in the Downloads folder and parses back
// to the data the page holds, inspecting it answers the verified message, and "Reset defaults"
// asks through the web view's own confirmation dialog.
#include <gtest/gtest.h>

#include <thread>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

// Clicks the first element matching the selector whose text is exactly the given text.
constexpr const char* kClick = R"(
  const [selector, text] = arguments;
  const element = [...document.querySelectorAll(selector)].find((e) => e.textContent.trim() === text);
  if (!element) return false;
  element.click();
  return true;)";

class SettingsWindow : public SignedInWindow {
 protected:
  SettingsWindow() : SignedInWindow("settings") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignedInWindow::SetUp());
    ASSERT_NO_FATAL_FAILURE(start_signed_in(false));
    // The main window is on screen once the splash has handed over.
    ASSERT_NO_FATAL_FAILURE(wait_for_main_window());
  }

  // Draws the page afresh (the gate asks for the account state again) and opens a settings section.
  void open_section(const std::string& label) {
    ASSERT_NO_FATAL_FAILURE(reload_until(".app .sidebar"));
    ASSERT_TRUE(wait_until([&] { return driver_->execute(kClick, {".sidebar nav button", "Settings"}) == true; }, kStepBudget));
    ASSERT_TRUE(wait_until([&] { return driver_->execute(kClick, {".settings-index nav button", label}) == true; }, kStepBudget));
    ASSERT_TRUE(wait_until([&] { return text_of("#settings-section-title") == label; }, kStepBudget));
  }
};

fs::path find_backup(const fs::path& folder) {
  if (!fs::exists(folder)) return {};
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("corvane-quillon-backup-") && name.ends_with(".json")) return entry.path();
  }
  return {};
}

TEST_F(SettingsWindow, TheBackupLandsInDownloadsParsesBackToTheSnapshotAndPassesItsInspection) {
  const auto saved = driver_->invoke(
      "mutate", {{"mutation", {{"kind", "SaveCustomer"}, {"customer", {{"id", ""}, {"name", "Ama Perera"}, {"email", "ama@example.lk"}, {"address", "Kandy"}}}}}});
  ASSERT_TRUE(saved.contains("ok")) << saved.dump();
  ASSERT_NO_FATAL_FAILURE(open_section("Backup & restore"));
  // The page backs up what it has loaded: wait until its first load has finished.
  ASSERT_NO_FATAL_FAILURE(wait_for_business_data());
  ASSERT_TRUE(driver_->execute(kClick, {".backup-manager button", "Download complete backup (.json)"}) == true);
  fs::path backup;
  ASSERT_TRUE(wait_until([&] { return !(backup = find_backup(home_.downloads())).empty(); }, kStepBudget));
  std::string text;
  ASSERT_TRUE(wait_until([&] {
    text = read_file(backup);
    return nlohmann::json::accept(text);
  }, kStepBudget));
  EXPECT_EQ(text_of(".backup-manager .notice"),
            "Backup downloaded successfully. Keep this file in a secure location or external drive.");

  const auto file = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& item : file.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"app", "version", "exported_at", "snapshot", "workspace_records"}));
  EXPECT_EQ(file["app"], "Corvane Quillon");
  EXPECT_EQ(file["version"], "1.0.0");
  EXPECT_TRUE(text.starts_with("{\n  \"app\": \"Corvane Quillon\",\n")) << text.substr(0, 60);
  const auto snapshot = driver_->invoke("get_snapshot");
  const auto records = driver_->invoke("workspace_data");
  ASSERT_TRUE(snapshot.contains("ok") && records.contains("ok"));
  EXPECT_EQ(nlohmann::json::parse(file["snapshot"].dump()), snapshot["ok"]);
  EXPECT_EQ(nlohmann::json::parse(file["workspace_records"].dump()), records["ok"]);
  ASSERT_EQ(file["snapshot"]["customers"].size(), 1u);
  EXPECT_EQ(file["snapshot"]["customers"][0]["name"], "Ama Perera");

  // The same bytes chosen in the file chooser of the restore group.
  driver_->execute(R"(
    const [name, text] = arguments;
    const input = document.querySelector('.backup-manager input[type=file]');
    const files = new DataTransfer();
    files.items.add(new File([text], name, {type: 'application/json'}));
    input.files = files.files;
    input.dispatchEvent(new Event('change', {bubbles: true}));
    return true;)",
                   {backup.filename().string(), text});
  EXPECT_TRUE(wait_until([&] { return text_of(".backup-manager .notice") == "Backup file inspected and verified successfully."; }, kStepBudget))
      << text_of(".backup-manager .notice");
  shot("inspected");
}

TEST_F(SettingsWindow, ResetDefaultsAsksThroughTheWebViewsConfirmation) {
  driver_->execute("localStorage.setItem('corvane-quillon-preferences', JSON.stringify({defaultDueDays: 30})); return true;");
  ASSERT_NO_FATAL_FAILURE(open_section("Preferences & customize"));
  const auto stored_days = [&] {
    return driver_->execute("return JSON.parse(localStorage.getItem('corvane-quillon-preferences')).defaultDueDays");
  };
  // The click runs after the script has answered, so the dialog does not hold the script up.
  const std::string press_reset =
      "setTimeout(() => [...document.querySelectorAll('.preferences-manager button')].find((b) => b.textContent.trim() === 'Reset defaults').click(), 0); return true;";

  driver_->execute(press_reset);
  std::optional<std::string> question;
  ASSERT_TRUE(wait_until([&] { return (question = driver_->dialog_text()).has_value(); }, kStepBudget)) << driver_->last_error();
  EXPECT_EQ(*question, "Reset all custom preferences to standard defaults?");
  shot("confirm");
  ASSERT_TRUE(driver_->dismiss_dialog()) << driver_->last_error();
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(stored_days(), 30);
  EXPECT_EQ(text_of(".preferences-saved"), nullptr);

  driver_->execute(press_reset);
  ASSERT_TRUE(wait_until([&] { return driver_->dialog_text().has_value(); }, kStepBudget));
  ASSERT_TRUE(driver_->accept_dialog()) << driver_->last_error();
  EXPECT_TRUE(wait_until([&] { return stored_days() == 14; }, kStepBudget));
  EXPECT_TRUE(wait_until([&] { return text_of(".preferences-saved") == "Preferences successfully saved to this workstation!"; }, kStepBudget));
}

}  // namespace
}  // namespace quillon::window_test
