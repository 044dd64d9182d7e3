// Test helpers for the store: a fresh folder per test, a real database file in it, small SQL read-backs.
// Never shares files between tests.
#pragma once

#include "database/connection.h"
#include "database/workspace_database.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

namespace quillon::testing {

// Each instance owns one folder named from two random_device draws, so tests running at once do
// not pick the same folder. Copying is deleted so that only one object removes it.
class TempFolder {
 public:
  TempFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() /
            ("quillon-store-" + std::to_string(seed()) + "-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
  }
  // remove_all reports through ignored instead of throwing, so a folder that cannot be removed
  // never makes the destructor throw.
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// Opens the file only, with none of the start-up steps, so tests can put a file into a chosen
// state before open_database sees it.
inline Connection open_raw(const std::string& path) {
  auto connection = Connection::open(path);
  EXPECT_TRUE(connection.has_value()) << (connection ? "" : connection.error().message);
  return std::move(*connection);
}

// A connection prepared as start-up prepares it.
inline Connection open_workspace(const std::string& path) {
  Connection connection = open_raw(path);
  auto opened = open_database(connection);
  EXPECT_TRUE(opened.has_value()) << (opened ? "" : opened.error());
  auto tables = create_workspace_tables(connection);
  EXPECT_TRUE(tables.has_value()) << (tables ? "" : tables.error());
  return connection;
}

// ASSERT_TRUE here ends only this helper, not the calling test. Its message carries both the SQL
// and the database text.
inline void exec(Connection& connection, const std::string& sql) {
  auto done = connection.execute_batch(sql);
  ASSERT_TRUE(done.has_value()) << sql << ": " << done.error().message;
}

// Reads column 0 of the first row. Gives nullopt when the statement fails to prepare, returns no
// row, or its value cannot be read as an integer.
inline std::optional<std::int64_t> query_int(Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql);
  if (!statement || !statement->step_row()) {
    return std::nullopt;
  }
  auto value = statement->int64(0);
  return value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

inline std::optional<std::string> query_text(Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql);
  if (!statement || !statement->step_row()) {
    return std::nullopt;
  }
  auto value = statement->text(0);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Returns -1 when the count fails, for example for a missing table.
inline std::int64_t count_rows(Connection& connection, const std::string& table) {
  return query_int(connection, "SELECT count(*) FROM " + table).value_or(-1);
}

}  // namespace quillon::testing
