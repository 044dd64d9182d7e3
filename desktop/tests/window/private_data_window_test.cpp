// The data folder on a real start: the folder, the web view's storage and everything the program
// keeps there are private to the user from the start, whoever created them and with what modes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

TEST(PrivateData, TheProgramMakesItsDataFolderPrivateAtStart) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-private-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());

  // A fresh account, and one whose folder and files were left readable by others.
  Home fresh("private-fresh");
  Home open("private-open");
  fs::create_directories(open.data_folder());
  fs::permissions(open.data_folder(), fs::perms(0755));
  for (const char* name : {"quillon.sqlite3", "quillon.sqlite3-wal", "quillon.sqlite3-shm"}) {
    std::ofstream(open.data_folder() / name).flush();
    fs::permissions(open.data_folder() / name, fs::perms(0644));
  }
  fs::create_directories(open.data_folder() / "backups");
  fs::permissions(open.data_folder() / "backups", fs::perms(0755));

  for (const Home* home : {&fresh, &open}) {
    SCOPED_TRACE(home->root.string());
    Child program = start_program(program_path(), *home, display, std::nullopt, work / "private.log");
    ASSERT_TRUE(wait_until([&] { return fs::exists(home->data_folder() / "quillon.sqlite3-wal"); }, 30s));
    ASSERT_TRUE(wait_until([&] { return !display.visible_windows("Corvane Quillon").empty(); }, 30s));
    EXPECT_EQ(mode_of(home->data_folder()), 0700u);
    EXPECT_EQ(mode_of(home->data_folder() / "webview"), 0700u);
    for (const char* name : {"quillon.sqlite3", "quillon.sqlite3-wal", "quillon.sqlite3-shm"}) {
      EXPECT_EQ(mode_of(home->data_folder() / name), 0600u) << name;
    }
    if (home == &open) {
      EXPECT_EQ(mode_of(home->data_folder() / "backups"), 0700u);
    }
    program.kill_now();
    program.wait(10s);
  }
}

TEST(PrivateData, ASecondCopyOnTheSameDataFolderEndsAndLeavesTheFirstWindow) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-second-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());
  Home home("second-copy");

  Child first = start_program(program_path(), home, display, std::nullopt, work / "first.log");
  ASSERT_TRUE(wait_until([&] { return display.visible_windows("Corvane Quillon").size() == 1; }, 30s));

  Child second = start_program(program_path(), home, display, std::nullopt, work / "second.log");
  const auto status = second.wait(15s);
  ASSERT_TRUE(status.has_value()) << "the second copy kept running";
  EXPECT_NE(*status, 0);
  std::ifstream log(work / "second.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(output.find("Corvane Quillon is already running with this data folder."), std::string::npos) << output;

  EXPECT_FALSE(first.wait(0ms)) << "the first copy ended";
  EXPECT_EQ(display.visible_windows("Corvane Quillon").size(), 1u);
  first.kill_now();
  first.wait(10s);

  // Once the first copy has ended, the folder is free again.
  Child again = start_program(program_path(), home, display, std::nullopt, work / "again.log");
  EXPECT_TRUE(wait_until([&] { return display.visible_windows("Corvane Quillon").size() == 1; }, 30s));
  again.kill_now();
  again.wait(10s);
}

}  // namespace
}  // namespace quillon::window_test
