// How the tools open the ledger file, as the program does: many quillon-store processes starting on one
// ledger at the same moment, each answering one command and closing again while the others open, all
// open it and answer; and neither tool opens it through a link planted at its name.
#include "child_process.h"
#include "database/store_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillon {
namespace {

using testing::ChildProcess;
using testing::run_to_end;
using testing::split_lines;
using testing::TempFolder;

constexpr int kProcesses = 50;
constexpr int kRounds = 2;

// Starts every process first, each with its one request and the end of its input already sent, so the
// opens, answers and closes of all of them overlap; then collects each one's answer and status.
void start_all_at_once(const std::string& db) {
  std::vector<std::unique_ptr<ChildProcess>> tools;
  for (int i = 0; i < kProcesses; ++i) {
    tools.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{QUILLON_STORE_TOOL, db}));
    ASSERT_TRUE(tools.back()->started());
    tools.back()->write_all(R"({"cmd":"get_snapshot","args":{}})"
                            "\n");
    tools.back()->close_stdin();
  }
  int failed = 0;
  for (int i = 0; i < kProcesses; ++i) {
    const std::vector<std::string> lines = split_lines(tools[i]->read_to_end(std::chrono::minutes(2)));
    const int status = tools[i]->wait();
    const bool answered = lines.size() == 1 && lines[0].starts_with(R"({"ok":{"customers":)");
    if (status != 0 || !answered) {
      ++failed;
      ADD_FAILURE() << "process " << i << " ended with " << status << ": "
                    << (lines.empty() ? std::string("(no answer)") : lines[0]);
    }
  }
  EXPECT_EQ(failed, 0);
}

TEST(ConcurrentOpen, FiftyStartUpsOnAnExistingLedgerAllSucceed) {
  TempFolder folder;
  const std::string db = folder.file("quillon.sqlite3");
  // An existing ledger, closed again, so the first opens find it without a write-ahead log.
  { testing::open_workspace(db); }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    start_all_at_once(db);
  }
}

TEST(ConcurrentOpen, FiftyStartUpsOnANewFileAllSucceedAndCreateTheSchemaOnce) {
  TempFolder folder;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string db = folder.file("new-" + std::to_string(round) + ".sqlite3");
    start_all_at_once(db);
    Connection connection = testing::open_raw(db);
    EXPECT_EQ(testing::query_int(connection, "PRAGMA user_version"), 1);
    EXPECT_EQ(testing::query_text(connection, "SELECT id||','||value FROM sequence"), "1,0");
  }
}

// A link at the database's name, to a file elsewhere or to nothing yet: refused before anything is
// opened or created there.
TEST(LinkedLedger, BothToolsRefuseALinkAtTheDatabaseName) {
  TempFolder folder;
  const std::filesystem::path data = folder.path() / "data";
  const std::filesystem::path outside = folder.path() / "outside";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(outside);
  { testing::open_workspace((outside / "ledger.sqlite3").string()); }
  const std::string refused = "The file quillon.sqlite3 in the data folder is a link, which Corvane Quillon does not follow.";

  for (const char* target : {"ledger.sqlite3", "missing.sqlite3"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(data / "quillon.sqlite3");
    std::filesystem::create_symlink(outside / target, data / "quillon.sqlite3");
    const std::string db = (data / "quillon.sqlite3").string();

    auto [store_status, store_lines] = run_to_end({QUILLON_STORE_TOOL, db}, R"({"cmd":"get_snapshot","args":{}})"
                                                                            "\n");
    EXPECT_EQ(store_status, 1);
    EXPECT_EQ(store_lines, std::vector<std::string>{R"({"err":"Database operation failed: )" + refused + R"("})"});

    auto [bridge_status, bridge_lines] = run_to_end({QUILLON_BRIDGE_TOOL, "--data", data.string()}, "");
    EXPECT_EQ(bridge_status, 1);
    EXPECT_EQ(bridge_lines, std::vector<std::string>{R"({"err":")" + refused + R"("})"});
  }
  // Nothing was made or changed at the far end of the links.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(outside)) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"ledger.sqlite3"});
}

}  // namespace
}  // namespace quillon
