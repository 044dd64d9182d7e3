// Start-up failures on a real screen: the program stops with the failure's message on standard
// error and in a message dialog, and ends with a non-zero status once the dialog is closed. Links
// planted where the program keeps its database, its lock file or the web view's storage are such
// failures too, and nothing is made at the far end of the link.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_database_with_version(const fs::path& path, int version) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  const std::string sql = "CREATE TABLE kept (x); PRAGMA user_version = " + std::to_string(version) + ";";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

// Everything below a folder that a link planted in the data folder points into.
fs::path outside_of(const Home& home) { return home.root / "outside"; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
  return names;
}

// A link at `name` in the data folder to the same name in the folder outside.
std::function<void(const Home&)> plant_link(const char* name, bool folder) {
  return [name, folder](const Home& home) {
    fs::create_directories(home.data_folder());
    fs::create_directories(outside_of(home));
    if (folder) {
      fs::create_directories(outside_of(home) / name);
      fs::create_directory_symlink(outside_of(home) / name, home.data_folder() / name);
    } else {
      fs::create_symlink(outside_of(home) / name, home.data_folder() / name);
    }
  };
}

struct FailureCase {
  const char* name;
  std::function<void(const Home&)> prepare;
  std::string message;
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class StartupFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(StartupFailure, StopsWithTheMessageInADialogAndANonZeroStatus) {
  const FailureCase& c = GetParam();
  const fs::path work =
      fs::path(::testing::TempDir()) / ("quillon-failure-" + std::string(c.name) + "-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());

  Home home(c.name);
  c.prepare(home);
  const std::vector<std::string> outside = names_in(outside_of(home));
  const fs::path log = work / (std::string(c.name) + ".log");
  Child program = start_program(program_path(), home, display, std::nullopt, log);

  ASSERT_TRUE(wait_until([&] { return read_file(log).find(c.message) != std::string::npos; }, kStartBudget))
      << read_file(log);
  ASSERT_TRUE(wait_until([&] { return !display.visible_windows("^Corvane Quillon$").empty(); }, kStepBudget))
      << "no message dialog";
  std::this_thread::sleep_for(300ms);
  display.screenshot(std::string("StartupFailure-") + c.name + ".png");
  EXPECT_FALSE(program.wait(0ms)) << "ended before the user saw the message";

  const std::string dialog = display.visible_windows("^Corvane Quillon$").front();
  display.xdotool({"windowactivate", "--sync", dialog});
  display.xdotool({"key", "Return"});
  const auto status = program.wait(kStepBudget);
  ASSERT_TRUE(status) << "the program did not end after the dialog";
  EXPECT_NE(*status, 0);
  EXPECT_GT(*status, 0) << "ended by a signal";

  EXPECT_EQ(names_in(outside_of(home)), outside) << "something was made at the far end of the link";
}

INSTANTIATE_TEST_SUITE_P(
    EachFailure, StartupFailure,
    ::testing::Values(
      FailureCase{"damaged_settings",
       [](const Home& home) {
         fs::create_directories(home.data_folder());
         std::ofstream(home.data_folder() / "account-settings.json") << "{\"config\": [";
       },
       "Account settings are damaged. Restore the account settings file from backup."},
      FailureCase{"newer_database",
       [](const Home& home) {
         fs::create_directories(home.data_folder());
         write_database_with_version(home.data_folder() / "quillon.sqlite3", 2);
       },
       "This database requires a newer application."},
      FailureCase{"data_folder_blocked",
       [](const Home& home) {
         // A plain file where the data folder's parent should be.
         fs::remove_all(home.root / "data");
         std::ofstream(home.root / "data") << "not a folder";
       },
       "Not a directory"},
      FailureCase{"database_link", plant_link("quillon.sqlite3", false),
                  "The file quillon.sqlite3 in the data folder is a link, which Corvane Quillon does not follow."},
      FailureCase{"lock_file_link", plant_link("quillon.lock", false),
                  "The file quillon.lock in the data folder is a link, which Corvane Quillon does not follow."},
      FailureCase{"web_view_storage_link", plant_link("webview", true),
                  "The folder webview in the data folder is a link, which Corvane Quillon does not follow."}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::window_test
