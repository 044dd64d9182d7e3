/*
 * Implements the SQLite wrapper. Connection owns the handle, a recency-ordered list of idle cached
 * statements, and five control statements for BEGIN, COMMIT and ROLLBACK. prepare_cached and
 * prepare lend out Statement objects; when a Statement is destroyed it is reset and its bindings
 * cleared, then a cached one goes back through give_back and an uncached one is finalised. Each
 * failure becomes a DbError whose text is read at the failing call, before a reset or rollback can
 * replace it. Statement and Transaction dereference their Connection pointer, so the connection
 * must outlive both.
 */
#include "database/connection.h"

#include "common/atomic_file.h"

#include <sqlite3.h>

#include <array>
#include <utility>

namespace quillon {

// SQLITE_DONE is the code because the step finished cleanly but produced no row; step_row and
// one_row report this.
DbError no_rows_error() { return DbError{SQLITE_DONE, std::string(kNoRowsMessage)}; }

namespace {

// Prefers the connection's message, which can be more specific than the generic text for the code.
// It falls back to sqlite3_errstr when there is no handle (a failed open may leave none) or when
// errmsg yields null.
DbError error_of(sqlite3* db, int code) {
  const char* text = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return DbError{code, text != nullptr ? text : sqlite3_errstr(code)};
}

// The default branch covers SQLITE_NULL, the only other storage class sqlite3_column_type answers.
std::string_view storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// Example: reading column 2, named amount, that holds a REAL as int64 gives "Invalid column type
// Real at index: 2, name: amount" with code SQLITE_MISMATCH.
DbError wrong_type(sqlite3_stmt* stmt, int column, int type) {
  const char* name = sqlite3_column_name(stmt, column);
  std::string message = "Invalid column type ";
  message += storage_class_name(type);
  message += " at index: ";
  message += std::to_string(column);
  message += ", name: ";
  message += name != nullptr ? name : "";
  return DbError{SQLITE_MISMATCH, std::move(message)};
}

}  // namespace

// ---- Statement -------------------------------------------------------------------------------------------

Statement::Statement(Connection* owner, sqlite3_stmt* stmt, std::string sql, bool cacheable)
    : owner_(owner), stmt_(stmt), sql_(std::move(sql)), cacheable_(cacheable) {}

// The source is left with null owner_ and stmt_, so its destructor does nothing and the statement
// is released only once.
Statement::Statement(Statement&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      stmt_(std::exchange(other.stmt_, nullptr)),
      sql_(std::move(other.sql_)),
      cacheable_(other.cacheable_) {}

// Resetting before handing back makes a cached statement idle, with no stale bindings, when it is
// next lent. It also ends a read that was not stepped to SQLITE_DONE.
Statement::~Statement() {
  if (stmt_ == nullptr) {
    return;
  }
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  if (cacheable_ && owner_ != nullptr) {
    owner_->give_back(std::move(sql_), stmt_);
  } else {
    sqlite3_finalize(stmt_);
  }
}

// Copied means SQLITE_TRANSIENT: SQLite takes its own copy, so the caller's buffer may go away
// before the statement is stepped.
std::expected<void, DbError> Statement::bind(int index, std::string_view text) {
  return bind_text(index, text, Binding::kCopied);
}

std::expected<void, DbError> Statement::bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) {
    return std::unexpected(error_of(owner_->db_, rc));
  }
  return {};
}

std::expected<void, DbError> Statement::bind(int index, Blob value) { return bind_blob(index, value, Binding::kCopied); }

// Borrowed means SQLITE_STATIC: SQLite reads text.data() until the binding is cleared. The bytes
// must therefore live until the statement is released, which execute and insert_returning_id
// ensure by releasing it before they return. The length is passed explicitly, so the text need not
// be null-terminated.
std::expected<void, DbError> Statement::bind_text(int index, std::string_view text, Binding binding) {
  int rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(),
                               binding == Binding::kBorrowed ? SQLITE_STATIC : SQLITE_TRANSIENT, SQLITE_UTF8);
  if (rc != SQLITE_OK) {
    return std::unexpected(error_of(owner_->db_, rc));
  }
  return {};
}

std::expected<void, DbError> Statement::bind_blob(int index, Blob value, Binding binding) {
  int rc = sqlite3_bind_blob64(stmt_, index, value.bytes.data(), value.bytes.size(),
                               binding == Binding::kBorrowed ? SQLITE_STATIC : SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) {
    return std::unexpected(error_of(owner_->db_, rc));
  }
  return {};
}

// SQLITE_ROW maps to true and SQLITE_DONE to false. Any other code is an error; the statement is
// reset after it so that it can be stepped again or returned to the cache.
std::expected<bool, DbError> Statement::step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) {
    return true;
  }
  if (rc == SQLITE_DONE) {
    return false;
  }
  // Captured now: the reset below (and any later ROLLBACK) would replace the connection's text.
  DbError error = error_of(owner_->db_, rc);
  sqlite3_reset(stmt_);
  return std::unexpected(std::move(error));
}

// Rows are stepped over and discarded. The loop stops at the first error, which step has already
// reset.
std::expected<void, DbError> Statement::run() {
  for (;;) {
    auto more = step();
    if (!more) {
      return std::unexpected(std::move(more.error()));
    }
    if (!*more) {
      return {};
    }
  }
}

// An error from step passes through unchanged; SQLITE_DONE on the first step becomes
// no_rows_error.
std::expected<void, DbError> Statement::step_row() {
  auto row = step();
  if (!row) {
    return std::unexpected(std::move(row.error()));
  }
  if (!*row) {
    return std::unexpected(no_rows_error());
  }
  return {};
}

std::expected<std::string, DbError> Statement::text(int column) const {
  auto view = text_view(column);
  if (!view) {
    return std::unexpected(std::move(view.error()));
  }
  return std::string(*view);
}

// Only a TEXT value passes, so an INTEGER or NULL column is refused instead of being converted by
// sqlite3_column_text.
std::expected<std::string_view, DbError> Statement::text_view(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_TEXT) {
    return std::unexpected(wrong_type(stmt_, column, type));
  }
  return text_unchecked(column);
}

// For a zero-length BLOB, sqlite3_column_blob returns null, so an empty blob becomes an empty
// string rather than an error. The pointer is fetched before the byte count so the count matches
// the value read.
std::expected<std::string, DbError> Statement::blob(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_BLOB) {
    return std::unexpected(wrong_type(stmt_, column, type));
  }
  const void* data = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr || size <= 0) {
    return std::string();
  }
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

std::expected<std::int64_t, DbError> Statement::int64(int column) const {
  int type = sqlite3_column_type(stmt_, column);
  if (type != SQLITE_INTEGER) {
    return std::unexpected(wrong_type(stmt_, column, type));
  }
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

// There is no type check: SQLite converts a non-text value, and a NULL yields an empty view.
// Calling sqlite3_column_text before sqlite3_column_bytes makes the size match the UTF-8 text.
std::string_view Statement::text_unchecked(int column) const {
  const unsigned char* data = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  if (data == nullptr) {
    return {};
  }
  return {reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)};
}

// A non-integer value is converted by SQLite rather than refused; NULL reads as 0.
std::int64_t Statement::int64_unchecked(int column) const {
  return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, column));
}

void Statement::reset() {
  if (stmt_ != nullptr) {
    sqlite3_reset(stmt_);
  }
}

// ---- Connection ------------------------------------------------------------------------------------------

std::expected<Connection, DbError> Connection::open(const std::string& path) { return open_with_flags(path.c_str(), 0); }

std::expected<Connection, DbError> Connection::open_private_file(const std::filesystem::path& path) {
  // SQLite's no-follow check refuses a link anywhere on the path, and a data folder under a linked home
  // is fine: so the folder is resolved first, and only the name itself is left to the check.
  std::filesystem::path file = path;
  // If the folder cannot be resolved, the path is used as given, and the no-follow check then
  // applies to the whole of it.
  std::error_code unresolved;
  const auto folder = std::filesystem::canonical(path.has_parent_path() ? path.parent_path() : ".", unresolved);
  if (!unresolved) file = folder / path.filename();
  create_private_file(file);
  auto opened = open_with_flags(file.c_str(), SQLITE_OPEN_NOFOLLOW);
  // Only the symlink refusal is reworded, using the path as the caller gave it; any other open
  // failure passes through unchanged.
  if (!opened && opened.error().code == SQLITE_CANTOPEN_SYMLINK) {
    return std::unexpected(DbError{SQLITE_CANTOPEN_SYMLINK, link_refused_message("file", path)});
  }
  return opened;
}

// sqlite3_open_v2 can hand back a handle even on failure, and that handle must still be closed.
// The extended code is taken from it so SQLITE_CANTOPEN_SYMLINK can be told apart from plain
// SQLITE_CANTOPEN.
std::expected<Connection, DbError> Connection::open_with_flags(const char* path, int extra_flags) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX | extra_flags;
  int rc = sqlite3_open_v2(path, &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    DbError error = error_of(db, rc);
    if (db != nullptr) error.code = sqlite3_extended_errcode(db);
    sqlite3_close_v2(db);
    return std::unexpected(std::move(error));
  }
  // Extended result codes are switched on so every later DbError carries the detailed code.
  sqlite3_extended_result_codes(db, 1);
  return Connection(db);
}

// The moved-from vector is cleared explicitly and its control array replaced with nulls, so the
// source's close() finds nothing to finalise.
Connection::Connection(Connection&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)),
      idle_(std::move(other.idle_)),
      behavior_(other.behavior_),
      control_(std::exchange(other.control_, {})) {
  other.idle_.clear();
}

// This connection's own handle and statements are closed first, before it takes over the source's.
Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    close();
    db_ = std::exchange(other.db_, nullptr);
    idle_ = std::move(other.idle_);
    other.idle_.clear();
    behavior_ = other.behavior_;
    control_ = std::exchange(other.control_, {});
  }
  return *this;
}

Connection::~Connection() { close(); }

// Cached and control statements are finalised before the handle is closed. Statements still on
// loan are not in idle_; give_back finalises them later because db_ is then null.
void Connection::close() {
  for (auto& entry : idle_) {
    sqlite3_finalize(entry.stmt);
  }
  idle_.clear();
  for (auto*& stmt : control_) {
    sqlite3_finalize(stmt);
    stmt = nullptr;
  }
  if (db_ != nullptr) {
    // close_v2 defers the close if a statement is still on loan, instead of failing and leaking.
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

// The text is copied into a std::string so it is null-terminated, which lets prepare take length
// -1 and return tail as the start of the next statement. Statements before a failing one stay
// executed; nothing is undone here.
std::expected<void, DbError> Connection::execute_batch(std::string_view sql) {
  // Statement by statement, so the error text is read from the connection at the failing call.
  std::string text(sql);
  const char* rest = text.c_str();
  while (*rest != '\0') {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, rest, -1, &stmt, &tail);
    if (rc != SQLITE_OK) {
      return std::unexpected(error_of(db_, rc));
    }
    rest = tail;
    if (stmt == nullptr) {
      continue;  // white space or a comment
    }
    for (;;) {
      rc = sqlite3_step(stmt);
      if (rc != SQLITE_ROW) {
        break;
      }
    }
    // Any result other than DONE ends the batch. The message is read before finalise, which could
    // otherwise replace it.
    if (rc != SQLITE_DONE) {
      DbError error = error_of(db_, rc);
      sqlite3_finalize(stmt);
      return std::unexpected(std::move(error));
    }
    sqlite3_finalize(stmt);
  }
  return {};
}

// The search runs newest first. A hit is removed from idle_ while on loan, so one prepared
// statement is never lent twice; std::next(it).base() is the forward iterator to that same
// element.
std::expected<Statement, DbError> Connection::prepare_cached(std::string_view sql) {
  for (auto it = idle_.rbegin(); it != idle_.rend(); ++it) {
    if (it->sql == sql) {
      Statement loan(this, it->stmt, std::move(it->sql), true);
      idle_.erase(std::next(it).base());
      return loan;
    }
  }
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  // SQLITE_PREPARE_PERSISTENT marks the statement as one that will be kept and reused. Only the
  // first statement in sql is compiled; any text left in tail is ignored.
  int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                              &tail);
  if (rc != SQLITE_OK) {
    return std::unexpected(error_of(db_, rc));
  }
  // Text that is only white space or a comment compiles to no statement, and it is reported rather
  // than lent as a null statement.
  if (stmt == nullptr) {
    return std::unexpected(DbError{SQLITE_MISUSE, "Query is empty"});
  }
  return Statement(this, stmt, std::string(sql), true);
}

// The SQL text is empty and cacheable is false, so the destructor finalises the statement instead
// of calling give_back.
std::expected<Statement, DbError> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail);
  if (rc != SQLITE_OK) {
    return std::unexpected(error_of(db_, rc));
  }
  if (stmt == nullptr) {
    return std::unexpected(DbError{SQLITE_MISUSE, "Query is empty"});
  }
  return Statement(this, stmt, std::string(), false);
}

// idle_ is kept oldest first: a returned statement goes to the back. Example: with 16 idle and a
// 17th returned, idle_ briefly holds 17, and the front one, the least recently returned, is
// finalised to bring it back to 16.
void Connection::give_back(std::string sql, sqlite3_stmt* stmt) {
  // A closed or moved-from connection keeps no cache, so the statement is finalised at once.
  if (db_ == nullptr) {
    sqlite3_finalize(stmt);
    return;
  }
  for (const auto& entry : idle_) {
    if (entry.sql == sql) {
      sqlite3_finalize(stmt);  // a second loan of the same text; one cached copy is enough
      return;
    }
  }
  idle_.push_back(Idle{std::move(sql), stmt});
  if (idle_.size() > kStatementCacheCapacity) {
    sqlite3_finalize(idle_.front().stmt);
    idle_.erase(idle_.begin());
  }
}

std::expected<void, DbError> Connection::set_busy_timeout_ms(int milliseconds) {
  int rc = sqlite3_busy_timeout(db_, milliseconds);
  if (rc != SQLITE_OK) {
    return std::unexpected(error_of(db_, rc));
  }
  return {};
}

// Autocommit off means a BEGIN is in effect; a closed connection counts as no transaction.
bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

// Rows changed by the most recent INSERT, UPDATE or DELETE on this connection; execute reads it
// right after run.
std::int64_t Connection::changes() const { return static_cast<std::int64_t>(sqlite3_changes64(db_)); }

namespace {

// This array is indexed by Control, so its order must match kBeginDeferred through kRollback.
constexpr std::array<std::string_view, 5> kControlSql = {"BEGIN DEFERRED", "BEGIN IMMEDIATE", "BEGIN EXCLUSIVE", "COMMIT",
                                                         "ROLLBACK"};

}  // namespace

Connection::Control Connection::begin_control(TransactionBehavior behavior) {
  switch (behavior) {
    case TransactionBehavior::Immediate:
      return kBeginImmediate;
    case TransactionBehavior::Exclusive:
      return kBeginExclusive;
    case TransactionBehavior::Deferred:
      break;
  }
  return kBeginDeferred;
}

std::string_view Connection::begin_statement() const { return kControlSql[begin_control(behavior_)]; }

// Each control statement is prepared on first use and kept in control_ until close(). A failed
// prepare leaves the slot null, so the next call tries again; the reset after stepping keeps the
// statement reusable.
std::expected<void, DbError> Connection::run_control(Control control) {
  sqlite3_stmt*& stmt = control_[control];
  if (stmt == nullptr) {
    std::string_view sql = kControlSql[control];
    int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                nullptr);
    if (rc != SQLITE_OK) {
      stmt = nullptr;
      return std::unexpected(error_of(db_, rc));
    }
  }
  int rc = sqlite3_step(stmt);
  // Captured before the reset, which would report the failure again over the connection's text.
  std::expected<void, DbError> outcome;
  if (rc != SQLITE_DONE) outcome = std::unexpected(error_of(db_, rc));
  sqlite3_reset(stmt);
  return outcome;
}

// Walks every statement SQLite holds for this connection, whether lent, cached or control, and
// resets those that are mid-step; bindings are left in place.
void Connection::reset_active_statements() {
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db_, nullptr); stmt != nullptr; stmt = sqlite3_next_stmt(db_, stmt)) {
    if (sqlite3_stmt_busy(stmt) != 0) {
      sqlite3_reset(stmt);
    }
  }
}

// The result reflects the most recent API call on the connection, so it must be read before
// another call replaces it.
DbError Connection::last_error() const { return error_of(db_, sqlite3_errcode(db_)); }

// ---- Transaction -----------------------------------------------------------------------------------------

std::expected<Transaction, DbError> Transaction::begin(Connection& connection) {
  // The connection's current behaviour is read here, so changing it affects only transactions
  // begun later.
  auto begun = connection.run_control(Connection::begin_control(connection.behavior_));
  if (!begun) {
    return std::unexpected(std::move(begun.error()));
  }
  return Transaction(&connection);
}

std::expected<Transaction, DbError> Transaction::begin_read(Connection& connection) {
  auto begun = connection.run_control(Connection::kBeginDeferred);
  if (!begun) {
    return std::unexpected(std::move(begun.error()));
  }
  return Transaction(&connection);
}

Transaction::Transaction(Transaction&& other) noexcept : connection_(std::exchange(other.connection_, nullptr)) {}

Transaction::~Transaction() { rollback(); }

// connection_ is cleared first, so the destructor's rollback does nothing and a second commit
// answers success without acting. If COMMIT fails while the transaction is still open, it is
// rolled back here; the COMMIT error is kept and the rollback's outcome is ignored.
std::expected<void, DbError> Transaction::commit() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (connection == nullptr) {
    return {};
  }
  connection->reset_active_statements();
  auto committed = connection->run_control(Connection::kCommit);
  if (!committed) {
    DbError error = std::move(committed.error());
    if (connection->in_transaction()) {
      (void)connection->run_control(Connection::kRollback);
    }
    return std::unexpected(std::move(error));
  }
  return {};
}

// The rollback is skipped when SQLite has already ended the transaction itself, or when commit has
// already taken the connection.
void Transaction::rollback() {
  Connection* connection = std::exchange(connection_, nullptr);
  if (connection != nullptr && connection->in_transaction()) {
    connection->reset_active_statements();
    (void)connection->run_control(Connection::kRollback);
  }
}

}  // namespace quillon
