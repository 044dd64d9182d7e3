// The data folder on a real start: the folder, the web view's storage and everything the program
// keeps there are private to the user from the start, whoever created them and with what modes;
// and one program at a time runs on it, whether or not there is a session bus.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMainTitle = "^Corvane Quillon$";

// A session bus of the test's own, at a known address.
class SessionBus {
 public:
  explicit SessionBus(const fs::path& work) : socket_(work / "bus") {
    fs::remove(socket_);
    daemon_ = Child({"dbus-daemon", "--session", "--nofork", "--address=unix:path=" + socket_.string()}, {},
                    work / "dbus.log");
    ready_ = wait_until([&] { return fs::exists(socket_); }, kStartBudget, 50ms);
  }
  bool ready() const { return ready_; }
  std::map<std::string, std::string> environment() const {
    return {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket_.string()}};
  }

 private:
  fs::path socket_;
  Child daemon_;
  bool ready_ = false;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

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
    ASSERT_TRUE(wait_until([&] { return fs::exists(home->data_folder() / "quillon.sqlite3-wal"); }, kStartBudget));
    ASSERT_TRUE(wait_until([&] { return !display.visible_windows("Corvane Quillon").empty(); }, kStartBudget));
    EXPECT_EQ(mode_of(home->data_folder()), 0700u);
    EXPECT_EQ(mode_of(home->data_folder() / "webview"), 0700u);
    for (const char* name : {"quillon.sqlite3", "quillon.sqlite3-wal", "quillon.sqlite3-shm"}) {
      EXPECT_EQ(mode_of(home->data_folder() / name), 0600u) << name;
    }
    if (home == &open) {
      EXPECT_EQ(mode_of(home->data_folder() / "backups"), 0700u);
    }
    program.kill_now();
    program.wait(kStepBudget);
  }
}

TEST(PrivateData, WithoutASessionBusASecondCopyOnTheSameDataFolderEndsAndLeavesTheFirstWindow) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-second-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());
  Home home("second-copy");
  // A bus address that leads nowhere: the lock on the data folder is what finds the first copy.
  const std::map<std::string, std::string> no_bus{
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (work / "no-bus").string()}};

  Child first = start_program(program_path(), home, display, std::nullopt, work / "first.log", no_bus);
  // Past the hand-over, so that the count of windows below cannot catch it halfway.
  ASSERT_TRUE(wait_until([&] {
    return display.visible_windows(kMainTitle).size() == 1 && display.visible_windows("Corvane Quillon").size() == 1;
  }, kStartBudget));

  Child second = start_program(program_path(), home, display, std::nullopt, work / "second.log", no_bus);
  const auto status = second.wait(kStepBudget);
  ASSERT_TRUE(status.has_value()) << "the second copy kept running";
  EXPECT_EQ(*status, 1);
  const std::string output = read_file(work / "second.log");
  EXPECT_NE(output.find("Corvane Quillon is already running with this data folder."), std::string::npos) << output;

  EXPECT_FALSE(first.wait(0ms)) << "the first copy ended";
  EXPECT_EQ(display.visible_windows("Corvane Quillon").size(), 1u);
  first.kill_now();
  first.wait(kStepBudget);

  // Once the first copy has ended, the folder is free again.
  Child again = start_program(program_path(), home, display, std::nullopt, work / "again.log", no_bus);
  EXPECT_TRUE(wait_until([&] { return display.visible_windows("Corvane Quillon").size() == 1; }, kStartBudget));
  again.kill_now();
  again.wait(kStepBudget);
}

TEST(PrivateData, WithASessionBusASecondStartBringsTheRunningWindowForwardAndEnds) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-forward-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());
  SessionBus bus(work);
  ASSERT_TRUE(bus.ready()) << read_file(work / "dbus.log");
  Home home("forward");
  // The same folder reached through a link to the data home is the same folder.
  fs::create_directory_symlink(home.root / "data", home.root / "data-link");

  Child first = start_program(program_path(), home, display, std::nullopt, work / "first.log", bus.environment());
  // Read once: a search while the splash closes may come back empty.
  std::vector<std::string> mains;
  ASSERT_TRUE(wait_until([&] { return (mains = display.visible_windows(kMainTitle)).size() == 1; }, kStartBudget));
  const std::string window = mains.front();

  for (const fs::path& data_home : {home.root / "data", home.root / "data-link"}) {
    SCOPED_TRACE(data_home.string());
    // Put away (minimised), so that only being brought forward shows it again.
    display.xdotool({"windowminimize", window});
    ASSERT_TRUE(wait_until([&] { return display.visible_windows(kMainTitle).empty(); }, kStepBudget));

    auto environment = bus.environment();
    environment["XDG_DATA_HOME"] = data_home.string();
    Child second = start_program(program_path(), home, display, std::nullopt, work / "second.log", environment);
    const auto status = second.wait(kStepBudget);
    ASSERT_TRUE(status.has_value()) << "the second start kept running";
    EXPECT_EQ(*status, 0) << read_file(work / "second.log");

    EXPECT_TRUE(wait_until([&] { return display.visible_windows(kMainTitle).size() == 1; }, kStepBudget))
        << "the running window was not brought forward";
    EXPECT_EQ(display.visible_windows(kMainTitle), std::vector<std::string>{window});
    EXPECT_EQ(display.visible_windows("Corvane Quillon").size(), 1u);
    EXPECT_EQ(display.active_window(), window);
    EXPECT_FALSE(first.wait(0ms)) << "the first copy ended";
  }
  first.kill_now();
  first.wait(kStepBudget);
}

TEST(PrivateData, WithASessionBusCopiesOnDifferentDataFoldersBothRun) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-apart-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());
  SessionBus bus(work);
  ASSERT_TRUE(bus.ready()) << read_file(work / "dbus.log");
  Home one("apart-one");
  Home two("apart-two");

  Child first = start_program(program_path(), one, display, std::nullopt, work / "one.log", bus.environment());
  Child second = start_program(program_path(), two, display, std::nullopt, work / "two.log", bus.environment());
  EXPECT_TRUE(wait_until([&] { return display.visible_windows(kMainTitle).size() == 2; }, kStartBudget));
  EXPECT_FALSE(first.wait(0ms)) << read_file(work / "one.log");
  EXPECT_FALSE(second.wait(0ms)) << read_file(work / "two.log");
  for (Child* program : {&first, &second}) {
    program->kill_now();
    program->wait(kStepBudget);
  }
}

}  // namespace
}  // namespace quillon::window_test
