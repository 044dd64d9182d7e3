#include "database/connection.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace quillon {
namespace {

using testing::exec;
using testing::open_raw;
using testing::open_workspace;
using testing::query_int;
using testing::TempFolder;

TEST(Connection, OpensUriNamesAndCreatesMissingFiles) {
  TempFolder folder;
  std::string uri = "file:" + folder.file("made.sqlite3") + "?mode=rwc";
  Connection connection = open_raw(uri);
  exec(connection, "CREATE TABLE t(x)");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "made.sqlite3"));
}

TEST(Connection, OpenFailureCarriesSqliteText) {
  auto connection = Connection::open("/nonexistent-folder-for-quillon/x.sqlite3");
  ASSERT_FALSE(connection.has_value());
  EXPECT_EQ(connection.error().message, "unable to open database file");
}

TEST(Connection, PrivateFileIsNeverOpenedThroughALinkAtItsName) {
  TempFolder folder;
  const std::filesystem::path here = folder.path();
  std::filesystem::create_directory(here / "outside");
  {
    Connection existing = open_raw(folder.file("outside/ledger.sqlite3"));
    exec(existing, "CREATE TABLE kept(x)");
  }
  const std::string refused = "The file quillon.sqlite3 in the data folder is a link, which Corvane Quillon does not follow.";
  for (const char* target : {"outside/ledger.sqlite3", "outside/missing.sqlite3"}) {
    SCOPED_TRACE(target);
    std::filesystem::remove(here / "quillon.sqlite3");
    std::filesystem::create_symlink(here / target, here / "quillon.sqlite3");
    auto opened = Connection::open_private_file(here / "quillon.sqlite3");
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().message, refused);
  }
  EXPECT_FALSE(std::filesystem::exists(here / "outside/missing.sqlite3"));

  // Links in the folders above are the user's own arrangement: the file is made there, private.
  std::filesystem::create_directory(here / "real");
  std::filesystem::create_directory_symlink(here / "real", here / "linked");
  auto opened = Connection::open_private_file(here / "linked" / "quillon.sqlite3");
  ASSERT_TRUE(opened.has_value()) << opened.error().message;
  exec(*opened, "CREATE TABLE t(x)");
  EXPECT_EQ(std::filesystem::status(here / "real" / "quillon.sqlite3").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Connection, FailureTextSurvivesTheRollback) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("q.sqlite3"));
  exec(connection, "CREATE TABLE t(x CHECK(x>0))");
  std::string captured;
  {
    auto transaction = Transaction::begin(connection);
    ASSERT_TRUE(transaction.has_value());
    auto insert = connection.prepare_cached("INSERT INTO t VALUES(?1)");
    ASSERT_TRUE(insert.has_value());
    ASSERT_TRUE(insert->bind(1, std::int64_t{-1}).has_value());
    auto ran = insert->run();
    ASSERT_FALSE(ran.has_value());
    captured = ran.error().message;
  }  // rolled back here
  EXPECT_EQ(captured, "CHECK constraint failed: x>0");
  EXPECT_FALSE(connection.in_transaction());
}

TEST(Connection, CommitSucceedsWithAReturningStatementLeftMidway) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("q.sqlite3"));
  exec(connection, "CREATE TABLE t(x)");
  auto transaction = Transaction::begin(connection);
  ASSERT_TRUE(transaction.has_value());
  auto insert = connection.prepare_cached("INSERT INTO t VALUES(1),(2),(3) RETURNING x");
  ASSERT_TRUE(insert.has_value());
  ASSERT_TRUE(insert->step().value_or(false));  // first row only: the statement stays active
  auto committed = transaction->commit();
  ASSERT_TRUE(committed.has_value()) << committed.error().message;
  EXPECT_FALSE(connection.in_transaction());
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM t"), 3);
}

TEST(Connection, FailedCommitRollsBackAndAnswersItsOwnText) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("q.sqlite3"));
  exec(connection,
       "CREATE TABLE parent(id TEXT PRIMARY KEY);"
       "CREATE TABLE child(p TEXT REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);");
  auto transaction = Transaction::begin(connection);
  exec(connection, "INSERT INTO child VALUES('missing')");
  auto committed = transaction->commit();
  ASSERT_FALSE(committed.has_value());
  EXPECT_EQ(committed.error().message, "FOREIGN KEY constraint failed");
  EXPECT_FALSE(connection.in_transaction());
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM child"), 0);
}

TEST(Connection, BeginsDeferredByDefault) {
  TempFolder folder;
  Connection connection = open_raw(folder.file("q.sqlite3"));
  EXPECT_EQ(connection.begin_statement(), "BEGIN DEFERRED");
  connection.set_transaction_behavior(TransactionBehavior::Immediate);
  EXPECT_EQ(connection.begin_statement(), "BEGIN IMMEDIATE");
}

TEST(Connection, StatementCacheIsBoundedAndReusesStatements) {
  TempFolder folder;
  Connection connection = open_raw(folder.file("q.sqlite3"));
  sqlite3_stmt* first = nullptr;
  {
    auto statement = connection.prepare_cached("SELECT 1");
    first = statement->handle();
  }
  {
    auto again = connection.prepare_cached("SELECT 1");
    EXPECT_EQ(again->handle(), first);
    auto second_loan = connection.prepare_cached("SELECT 1");  // on loan already: a separate statement
    EXPECT_NE(second_loan->handle(), first);
  }
  EXPECT_EQ(connection.cached_statement_count(), 1u);
  for (int i = 0; i < 40; ++i) {
    auto statement = connection.prepare_cached("SELECT " + std::to_string(i + 2));
    ASSERT_TRUE(statement.has_value());
  }
  EXPECT_EQ(connection.cached_statement_count(), Connection::kStatementCacheCapacity);
}

TEST(Connection, TypedReadsRefuseOtherStorageClasses) {
  TempFolder folder;
  Connection connection = open_raw(folder.file("q.sqlite3"));
  auto statement = connection.prepare("SELECT 'a' AS word, 5 AS n, NULL AS missing");
  ASSERT_TRUE(statement.has_value()) << statement.error().message;
  ASSERT_TRUE(statement->step_row().has_value());
  EXPECT_EQ(statement->text(0).value_or(""), "a");
  EXPECT_EQ(statement->int64(1).value_or(0), 5);
  EXPECT_EQ(statement->int64(0).error().message, "Invalid column type Text at index: 0, name: word");
  EXPECT_EQ(statement->text(2).error().message, "Invalid column type Null at index: 2, name: missing");
}

}  // namespace
}  // namespace quillon
