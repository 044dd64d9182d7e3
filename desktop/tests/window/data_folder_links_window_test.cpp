// Links planted in the data folder, on a real start: where the program keeps its database, its lock file
// or the web view's storage, a link is never followed. The program stops with a message naming it, in a
// dialog and on standard error, and nothing is made at the far end of the link.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) names.push_back(entry.path().string());
  return names;
}

struct LinkCase {
  const char* name;
  // Plants the link in the data folder; its target lies in `outside`.
  std::function<void(const fs::path& data, const fs::path& outside)> plant;
  std::string message;
};

// One start with the link planted: the message on standard error and in a dialog, a non-zero status
// once the dialog is closed, and nothing new at the far end of the link.
void start_with_link(const VirtualDisplay& display, const fs::path& work, const LinkCase& c) {
  Home home(std::string("link-") + c.name);
  const fs::path outside = home.root / "outside";
  fs::create_directories(home.data_folder());
  fs::create_directories(outside);
  c.plant(home.data_folder(), outside);
  const std::vector<std::string> planted = names_in(outside);

  const fs::path log = work / (std::string(c.name) + ".log");
  Child program = start_program(program_path(), home, display, std::nullopt, log);
  ASSERT_TRUE(wait_until([&] { return read_file(log).find(c.message) != std::string::npos; }, 30s)) << read_file(log);
  ASSERT_TRUE(wait_until([&] { return !display.visible_windows("^Corvane Quillon$").empty(); }, 30s))
      << "no message dialog";
  std::this_thread::sleep_for(300ms);
  display.screenshot(std::string("DataFolderLinks-") + c.name + ".png");

  const std::string dialog = display.visible_windows("^Corvane Quillon$").front();
  display.xdotool({"windowactivate", "--sync", dialog});
  display.xdotool({"key", "Return"});
  const auto status = program.wait(30s);
  ASSERT_TRUE(status) << "the program did not end after the dialog";
  EXPECT_GT(*status, 0);

  EXPECT_EQ(names_in(outside), planted) << "something was made at the far end of the link";
}

TEST(DataFolderLinks, ALinkWhereTheProgramKeepsItsFilesStopsTheStartWithItsMessage) {
  const fs::path work = fs::path(::testing::TempDir()) / ("quillon-links-work-" + std::to_string(getpid()));
  VirtualDisplay display(work);
  ASSERT_TRUE(display.ready());

  const std::vector<LinkCase> cases = {
      {"database",
       [](const fs::path& data, const fs::path& outside) {
         fs::create_symlink(outside / "quillon.sqlite3", data / "quillon.sqlite3");
       },
       "The file quillon.sqlite3 in the data folder is a link, which Corvane Quillon does not follow."},
      {"lock-file",
       [](const fs::path& data, const fs::path& outside) {
         fs::create_symlink(outside / "quillon.lock", data / "quillon.lock");
       },
       "The file quillon.lock in the data folder is a link, which Corvane Quillon does not follow."},
      {"web-view-storage",
       [](const fs::path& data, const fs::path& outside) {
         fs::create_directories(outside / "webview");
         fs::create_directory_symlink(outside / "webview", data / "webview");
       },
       "The folder webview in the data folder is a link, which Corvane Quillon does not follow."},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    start_with_link(display, work, c);
  }
}

}  // namespace
}  // namespace quillon::window_test
