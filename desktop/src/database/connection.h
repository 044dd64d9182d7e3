// The one SQLite connection of the workspace: opening, prepared statements with a small cache, batches, transactions.
// It must never let an error text be lost to a later call, nor leave a statement active when a transaction commits.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillon {

// SQLite's own error, captured at the failing call (a later ROLLBACK would overwrite the connection's text).
struct DbError {
  int code = 0;
  std::string message;
};

// The text of a query that had to give one row and gave none.
inline constexpr std::string_view kNoRowsMessage = "Query returned no rows";

DbError no_rows_error();

class Connection;

// Bytes bound or read as a BLOB rather than TEXT.
struct Blob {
  std::string_view bytes;
};

// A prepared statement on loan from its connection. Released (reset, bindings cleared) when it goes out of
// scope, whether or not it was stepped to the end: RETURNING statements included.
class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Parameters are numbered from 1, as ?1, ?2 in the SQL.
  std::expected<void, DbError> bind(int index, std::string_view text);
  std::expected<void, DbError> bind(int index, std::int64_t value);
  std::expected<void, DbError> bind(int index, Blob value);
  // Binds the values in order, ?1 first: integers as INTEGER, Blob as BLOB, everything else as TEXT.
  template <class... Values>
  std::expected<void, DbError> bind_all(const Values&... values) {
    return bind_values(Binding::kCopied, values...);
  }

  // true: a row is ready; false: the statement is done.
  std::expected<bool, DbError> step();
  // Steps to the end, ignoring any rows; for statements run for their effect.
  std::expected<void, DbError> run();
  // Steps once and requires a row ("Query returned no rows" otherwise).
  std::expected<void, DbError> step_row();

  // Typed column reads that refuse a value of another storage class instead of converting it.
  std::expected<std::string, DbError> text(int column) const;
  // The same text in place, valid until the next step or reset.
  std::expected<std::string_view, DbError> text_view(int column) const;
  std::expected<std::int64_t, DbError> int64(int column) const;
  std::expected<std::string, DbError> blob(int column) const;
  // Unchecked reads for hot paths whose schema guarantees the class.
  std::string_view text_unchecked(int column) const;
  std::int64_t int64_unchecked(int column) const;
  // Columns 0, 1, ... read as the types given (std::string or std::int64_t), checked; the first
  // column of another storage class answers its error.
  template <class... Columns>
  std::expected<std::tuple<Columns...>, DbError> columns() const;

  void reset();
  sqlite3_stmt* handle() const { return stmt_; }

 private:
  friend class Connection;
  // Copied: SQLite keeps its own copy of each text. Borrowed: SQLite reads the caller's bytes, for a loan
  // that ends (bindings cleared) before the values do.
  enum class Binding { kCopied, kBorrowed };

  Statement(Connection* owner, sqlite3_stmt* stmt, std::string sql, bool cacheable);
  std::expected<void, DbError> bind_text(int index, std::string_view text, Binding binding);
  std::expected<void, DbError> bind_blob(int index, Blob value, Binding binding);
  template <class... Values>
  std::expected<void, DbError> bind_values(Binding binding, const Values&... values);

  Connection* owner_;
  sqlite3_stmt* stmt_;
  std::string sql_;
  bool cacheable_;
};

enum class TransactionBehavior { Deferred, Immediate, Exclusive };

class Connection {
 public:
  static constexpr std::size_t kStatementCacheCapacity = 16;

  // Read-write, created when missing, URI names allowed, without SQLite's own mutex: the caller's lock is
  // the only serialisation.
  static std::expected<Connection, DbError> open(const std::string& path);
  // A file the program keeps in its data folder, opened as open() does but never through a link standing at
  // its own name (the folders above it may be reached through links): created private (0600) when missing;
  // a link there is refused with link_refused_message.
  static std::expected<Connection, DbError> open_private_file(const std::filesystem::path& path);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs one or more statements as one text (no parameters).
  std::expected<void, DbError> execute_batch(std::string_view sql);

  // A statement from the cache of up to 16 (prepared when missing). A statement already on loan is not
  // shared: a second loan of the same text gets its own.
  std::expected<Statement, DbError> prepare_cached(std::string_view sql);
  // A statement prepared for this use only and finalised on release.
  std::expected<Statement, DbError> prepare(std::string_view sql);

  // The statement helpers every SQL site uses. Each takes `sql` from the cache and binds `values` in
  // order (?1 first); the statement is released, well before any COMMIT, when its loan ends.
  // Bound and ready to step, for queries that read many rows.
  template <class... Values>
  std::expected<Statement, DbError> query(std::string_view sql, const Values&... values);
  // Run to the end for its effect; answers the number of rows changed.
  template <class... Values>
  std::expected<std::int64_t, DbError> execute(std::string_view sql, const Values&... values);
  // Stepped once: the statement standing on its first row, or nothing when there is none.
  template <class... Values>
  std::expected<std::optional<Statement>, DbError> find_row(std::string_view sql, const Values&... values);
  // Stepped once, a row required ("Query returned no rows" otherwise).
  template <class... Values>
  std::expected<Statement, DbError> one_row(std::string_view sql, const Values&... values);
  // An INSERT ... RETURNING id: the id as text.
  template <class... Values>
  std::expected<std::string, DbError> insert_returning_id(std::string_view sql, const Values&... values);

  std::expected<void, DbError> set_busy_timeout_ms(int milliseconds);

  bool in_transaction() const;
  std::int64_t changes() const;
  std::size_t cached_statement_count() const { return idle_.size(); }

  TransactionBehavior transaction_behavior() const { return behavior_; }
  void set_transaction_behavior(TransactionBehavior behavior) { behavior_ = behavior; }
  std::string_view begin_statement() const;

  // Resets every statement of this connection that is still active, so COMMIT cannot fail with
  // "SQL statements in progress" and no reader keeps the WAL pinned.
  void reset_active_statements();

  DbError last_error() const;
  sqlite3* handle() const { return db_; }

 private:
  friend class Statement;
  friend class Transaction;
  explicit Connection(sqlite3* db) : db_(db) {}
  static std::expected<Connection, DbError> open_with_flags(const char* path, int extra_flags);
  void give_back(std::string sql, sqlite3_stmt* stmt);
  void close();
  template <class... Values>
  std::expected<Statement, DbError> bound(std::string_view sql, Statement::Binding binding, const Values&... values);

  // The statements that begin and end transactions, prepared once each and kept apart from the cache,
  // so a change neither parses them again nor pushes a ledger statement out of the cache.
  enum Control { kBeginDeferred, kBeginImmediate, kBeginExclusive, kCommit, kRollback, kControlCount };
  std::expected<void, DbError> run_control(Control control);
  static Control begin_control(TransactionBehavior behavior);

  struct Idle {
    std::string sql;
    sqlite3_stmt* stmt;
  };

  sqlite3* db_ = nullptr;
  std::vector<Idle> idle_;  // most recently used last
  TransactionBehavior behavior_ = TransactionBehavior::Deferred;
  std::array<sqlite3_stmt*, kControlCount> control_{};
};

// One change transaction: begun with the connection's begin statement, committed explicitly, and rolled
// back (outcome ignored) when it ends any other way.
class Transaction {
 public:
  static std::expected<Transaction, DbError> begin(Connection& connection);
  // A read transaction ("BEGIN DEFERRED" whatever the connection's begin statement): the queries
  // that follow all see one moment of the file, whatever other processes write meanwhile.
  static std::expected<Transaction, DbError> begin_read(Connection& connection);

  Transaction(Transaction&& other) noexcept;
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();

  // On failure the error is SQLite's text for the COMMIT; the transaction has been rolled back.
  std::expected<void, DbError> commit();
  void rollback();

 private:
  explicit Transaction(Connection* connection) : connection_(connection) {}
  Connection* connection_;
};

// ---- Template definitions ------------------------------------------------------------------------------

template <class... Values>
std::expected<void, DbError> Statement::bind_values(Binding binding, const Values&... values) {
  std::expected<void, DbError> bound;
  if constexpr (sizeof...(Values) == 0) return bound;
  int index = 0;
  [[maybe_unused]] auto bind_one = [&](const auto& value) {
    ++index;
    if (!bound) return;
    using Value = std::decay_t<decltype(value)>;
    if constexpr (std::is_integral_v<Value>) {
      bound = bind(index, static_cast<std::int64_t>(value));
    } else if constexpr (std::same_as<Value, Blob>) {
      bound = bind_blob(index, value, binding);
    } else {
      bound = bind_text(index, std::string_view(value), binding);
    }
  };
  (bind_one(values), ...);
  return bound;
}

template <class... Columns>
std::expected<std::tuple<Columns...>, DbError> Statement::columns() const {
  static_assert(((std::same_as<Columns, std::string> || std::same_as<Columns, std::int64_t>) && ...));
  std::tuple<Columns...> values;
  std::optional<DbError> failure;
  int column = 0;
  auto read = [&](auto& value) {
    int index = column++;
    if (failure) return;
    if constexpr (std::same_as<std::decay_t<decltype(value)>, std::string>) {
      auto read_text = text(index);
      if (!read_text) failure = std::move(read_text.error());
      else value = std::move(*read_text);
    } else {
      auto read_int = int64(index);
      if (!read_int) failure = std::move(read_int.error());
      else value = *read_int;
    }
  };
  std::apply([&](auto&... value) { (read(value), ...); }, values);
  if (failure) return std::unexpected(std::move(*failure));
  return values;
}

template <class... Values>
std::expected<Statement, DbError> Connection::bound(std::string_view sql, Statement::Binding binding,
                                                   const Values&... values) {
  auto statement = prepare_cached(sql);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto bound = statement->bind_values(binding, values...); !bound) return std::unexpected(std::move(bound.error()));
  return statement;
}

template <class... Values>
std::expected<Statement, DbError> Connection::query(std::string_view sql, const Values&... values) {
  return bound(sql, Statement::Binding::kCopied, values...);
}

// The statement is released before this returns, so the values need not be copied.
template <class... Values>
std::expected<std::int64_t, DbError> Connection::execute(std::string_view sql, const Values&... values) {
  auto statement = bound(sql, Statement::Binding::kBorrowed, values...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto ran = statement->run(); !ran) return std::unexpected(std::move(ran.error()));
  return changes();
}

template <class... Values>
std::expected<std::optional<Statement>, DbError> Connection::find_row(std::string_view sql, const Values&... values) {
  auto statement = query(sql, values...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::nullopt;
  return std::optional<Statement>(std::move(*statement));
}

template <class... Values>
std::expected<Statement, DbError> Connection::one_row(std::string_view sql, const Values&... values) {
  auto statement = query(sql, values...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto row = statement->step_row(); !row) return std::unexpected(std::move(row.error()));
  return statement;
}

// As execute: the statement is released before this returns.
template <class... Values>
std::expected<std::string, DbError> Connection::insert_returning_id(std::string_view sql, const Values&... values) {
  auto statement = bound(sql, Statement::Binding::kBorrowed, values...);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto row = statement->step_row(); !row) return std::unexpected(std::move(row.error()));
  return statement->text(0);
}

}  // namespace quillon
