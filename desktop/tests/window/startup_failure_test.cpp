// Start-up failures on a real screen: the program stops with the failure's message on standard
// error and in a message dialog, and ends with a non-zero status once the dialog is closed.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file in text mode; a log that does not exist yet reads as an empty string, so
// the wait below simply tries again.
std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes a real SQLite file whose user_version header holds `version`; the one table makes sure
// the file has content, and the case below asks for version 2.
void write_database_with_version(const fs::path& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "CREATE TABLE kept (x); PRAGMA user_version = " + std::to_string(version) + ";";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// One way for start-up to fail: `prepare` spoils a fresh home before the start, and `message` must
// then appear in the program's output.
struct FailureCase {
  const char* name;
  std::function<void(const Home&)> prepare;
  std::string message;
};

TEST(StartupFailure, StopsWithTheMessageInADialogAndANonZeroStatus) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-failure-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());

  const std::vector<FailureCase> cases = {
      {"damaged-settings",
       [](const Home& home) {
         fs::create_directories(home.data_folder());
         std::ofstream(home.data_folder() / "account-settings.json") << "{\"config\": [";
       },
       "Account settings are damaged. Restore the account settings file from backup."},
      {"newer-database",
       [](const Home& home) {
         fs::create_directories(home.data_folder());
         write_database_with_version(home.data_folder() / "quillon.sqlite3", 2);
       },
       "This database requires a newer application."},
      {"data-folder-blocked",
       [](const Home& home) {
         // A plain file where the data folder's parent should be.
         fs::remove_all(home.root / "data");
         std::ofstream(home.root / "data") << "not a folder";
       },
       "Not a directory"},
  };

  // Every case gets a Home of its own, so files spoiled for one case never reach the next.
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Home home(c.name);
    c.prepare(home);
    const fs::path log = work / (std::string(c.name) + ".log");
    // No automation port: the plain program build runs without a driver, and each case writes to
    // its own log.
    Child program = start_program(program_path(), home, display, std::nullopt, log);

    ASSERT_TRUE(wait_until([&] { return read_file(log).find(c.message) != std::string::npos; }, kStartBudget))
        << read_file(log);
    ASSERT_TRUE(wait_until([&] { return !display.visible_windows("^Corvane Quillon$").empty(); }, kStepBudget))
        << "no message dialog";
    // Gives the dialog a moment to be drawn before the screenshot is taken.
    std::this_thread::sleep_for(300ms);
    display.screenshot(std::string("StartupFailure-") + c.name + ".png");
    // A zero wait only polls: a status here would mean the program ended while the dialog was
    // still up.
    EXPECT_FALSE(program.wait(0ms)) << "ended before the user saw the message";

    // The dialog is activated first so that the Return key reaches it, and closing it must end the
    // program.
    const std::string dialog = display.visible_windows("^Corvane Quillon$").front();
    display.xdotool({"windowactivate", "--sync", dialog});
    display.xdotool({"key", "Return"});
    const auto status = program.wait(kStepBudget);
    ASSERT_TRUE(status) << "the program did not end after the dialog";
    // Child::wait reports a signal as a negative number, so a positive status means an ordinary
    // non-zero exit.
    EXPECT_NE(*status, 0);
    EXPECT_GT(*status, 0) << "ended by a signal";
  }
}

}  // namespace
}  // namespace quillon::window_test
