// The start-up work on a real data folder: what it registers, in which order it stops.
#include <chrono>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "account/access_store.h"
#include "bridge.h"
#include "database/store.h"
#include "headless_shell.h"
#include "program/program_services.h"
#include "startup.h"
#include "temp_dir.h"
#include "wait_until.h"

namespace quillon {
namespace {

using testing::TempDir;
using namespace std::chrono_literals;

// Start-up as the program runs it, with the session key kept inside the test's folder.
std::expected<void, std::string> start(HeadlessShell& shell, const TempDir& temp, const std::filesystem::path& folder) {
  // The session key folder sits under the test's temp directory, so nothing is written outside it.
  auto services = tool_platform_services("", temp / "keys");
  if (!services) return std::unexpected(services.error());
  // A zero hand-over delay lets the splash-to-main switch run as soon as start-up succeeds.
  return setup_app(shell.app(), folder, {.handover_delay = 0ms}, *services);
}

// Waits (bounded) for the hand-over thread to have shown the main window.
bool main_window_shown(HeadlessApp& app) {
  // The hand-over runs on its own thread, so the test polls with a bound instead of checking once.
  return testing::wait_until([&] { return app.window_record("main")->visible() && app.window_record("splash")->closed(); });
}

void set_user_version(const std::filesystem::path& file, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  const std::string sql = "PRAGMA user_version=" + std::to_string(version);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST(Startup, FirstRunCreatesTheFolderTheDatabaseAndTheSharedState) {
  TempDir temp;
  HeadlessShell shell;
  // None of the three nested folders exists yet, so start-up has to create the parents too.
  const auto folder = temp / "home" / "data" / "com.corvane.quillon";
  ASSERT_EQ(start(shell, temp, folder), (std::expected<void, std::string>{}));

  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "quillon.sqlite3"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "account-settings.json"));
  // The records and the account state are the user's alone.
  using std::filesystem::perms;
  // The mask drops the file-type bits, so only permission bits are compared: 0700 for the folder
  // and 0600 for the files.
  const auto mode = [](const std::filesystem::path& p) { return std::filesystem::status(p).permissions() & perms::mask; };
  EXPECT_EQ(mode(folder), perms::owner_all);
  EXPECT_EQ(mode(folder / "quillon.sqlite3"), perms::owner_read | perms::owner_write);
  EXPECT_EQ(mode(folder / "account-settings.json"), perms::owner_read | perms::owner_write);
  auto access = shell.app()->state().get<AccessLock>();
  ASSERT_NE(access, nullptr);
  // The access state starts with no user signed in.
  EXPECT_FALSE((*access->lock())->user.has_value());
  auto flag = shell.app()->state().get<UpdateState>();
  ASSERT_NE(flag, nullptr);
  EXPECT_FALSE(flag->in_progress.load());
  auto store = shell.app()->state().get<Store>();
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->is_poisoned());
  EXPECT_TRUE(main_window_shown(*shell.app()));
}

TEST(Startup, ANewerDatabaseStopsStartUpWithoutRegisteringTheStore) {
  TempDir temp;
  // Writing user_version 2 before start-up makes the file look like it comes from a newer schema,
  // which the store refuses.
  set_user_version(temp / "quillon.sqlite3", 2);
  HeadlessShell shell;
  auto started = start(shell, temp, temp.path());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "This database requires a newer application.");
  EXPECT_EQ(shell.app()->state().get<Store>(), nullptr);
  // No hand-over thread was started: the splash stays.
  std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(shell.app()->window_record("main")->actions().empty());
}

TEST(Startup, DamagedAccountSettingsStopStartUpBeforeTheDatabaseIsOpened) {
  TempDir temp;
  // A JSON document cut off in the middle of an array.
  std::ofstream(temp / "account-settings.json") << "{\"config\": [";
  HeadlessShell shell;
  auto started = start(shell, temp, temp.path());
  ASSERT_FALSE(started.has_value());
  EXPECT_EQ(started.error(), "Account settings are damaged. Restore the account settings file from backup.");
  // Account settings are read before the database, so their failure leaves no database file
  // behind.
  EXPECT_FALSE(std::filesystem::exists(temp / "quillon.sqlite3"));
  EXPECT_EQ(shell.app()->state().get<AccessLock>(), nullptr);
  EXPECT_EQ(shell.app()->state().get<UpdateState>(), nullptr);
}

TEST(Startup, ADataFolderThatCannotBeCreatedStopsFirst) {
  TempDir temp;
  // A plain file where a parent folder must go makes folder creation fail. Only the presence of an
  // error is checked here.
  std::ofstream(temp / "occupied") << "a file, not a folder";
  HeadlessShell shell;
  auto started = start(shell, temp, temp / "occupied" / "com.corvane.quillon");
  ASSERT_FALSE(started.has_value());
  EXPECT_FALSE(started.error().empty());
  EXPECT_EQ(shell.app()->state().get<UpdateState>(), nullptr);
}

}  // namespace
}  // namespace quillon
