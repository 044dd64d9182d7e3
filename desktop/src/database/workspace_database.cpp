#include "database/workspace_database.h"


namespace quillon {

const std::string_view kSchemaVersion1 =
    "CREATE TABLE customers(id TEXT PRIMARY KEY DEFAULT(lower(hex(randomblob(16)))),name TEXT NOT NULL,email TEXT "
    "NOT NULL,address TEXT NOT NULL);\n"
    "CREATE TABLE invoices(id TEXT PRIMARY KEY DEFAULT(lower(hex(randomblob(16)))),number TEXT UNIQUE NOT "
    "NULL,customer_id TEXT NOT NULL REFERENCES customers(id),customer_name TEXT NOT NULL,customer_address TEXT NOT "
    "NULL,issued_on TEXT NOT NULL,due_on TEXT NOT NULL,status TEXT NOT NULL CHECK(status IN "
    "('Draft','Issued','Cancelled')),notes TEXT NOT NULL,lines TEXT NOT NULL,subtotal INTEGER NOT NULL "
    "CHECK(subtotal>=0),tax INTEGER NOT NULL CHECK(tax>=0),total INTEGER NOT NULL CHECK(total>0),created_at TEXT "
    "NOT NULL DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE payments(id TEXT PRIMARY KEY DEFAULT(lower(hex(randomblob(16)))),request_id TEXT UNIQUE NOT "
    "NULL,invoice_id TEXT NOT NULL REFERENCES invoices(id),amount INTEGER NOT NULL CHECK(amount>0),paid_on TEXT NOT "
    "NULL,method TEXT NOT NULL,reference TEXT NOT NULL);\n"
    "CREATE TABLE expenses(id TEXT PRIMARY KEY DEFAULT(lower(hex(randomblob(16)))),request_id TEXT UNIQUE NOT "
    "NULL,description TEXT NOT NULL,category TEXT NOT NULL,amount INTEGER NOT NULL CHECK(amount>0),paid_on TEXT NOT "
    "NULL,method TEXT NOT NULL,reversed INTEGER NOT NULL DEFAULT 0 CHECK(reversed IN (0,1)),reason TEXT NOT NULL "
    "DEFAULT '');\n"
    "CREATE TABLE audit(id INTEGER PRIMARY KEY,entity TEXT NOT NULL,record_id TEXT NOT NULL,action TEXT NOT "
    "NULL,created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP);\n"
    "CREATE TABLE sequence(id INTEGER PRIMARY KEY CHECK(id=1),value INTEGER NOT NULL);\n"
    "INSERT INTO sequence VALUES(1,0);\n"
    "CREATE INDEX payments_invoice ON payments(invoice_id);\n"
    "CREATE INDEX invoices_dates ON invoices(issued_on,due_on);\n"
    "CREATE INDEX expenses_date ON expenses(paid_on);\n"
    "PRAGMA user_version=1;\n";

namespace {

constexpr std::string_view kConnectionPragmas = "PRAGMA foreign_keys=ON; PRAGMA journal_mode=WAL;";
constexpr int kBusyTimeoutMs = 5000;
constexpr std::string_view kCustomerImagesTable =
    "CREATE TABLE IF NOT EXISTS customer_images(customer_id TEXT PRIMARY KEY REFERENCES customers(id),image TEXT NOT "
    "NULL);";
constexpr std::string_view kWorkspaceTables =
    "CREATE TABLE IF NOT EXISTS workspace_records(id TEXT PRIMARY KEY,kind TEXT NOT NULL,body TEXT NOT NULL); "
    "CREATE TABLE IF NOT EXISTS quotation_links(quote_id TEXT PRIMARY KEY REFERENCES workspace_records(id),invoice_id "
    "TEXT NOT NULL REFERENCES invoices(id));";

}  // namespace

std::string database_error(const DbError& error) { return database_error(error.message); }

std::string database_error(std::string_view database_text) {
  std::string message = "Database operation failed: ";
  message += database_text;
  return message;
}

namespace {

std::expected<std::int64_t, std::string> read_user_version(Connection& connection) {
  auto row = connection.one_row("PRAGMA user_version");
  if (!row) return std::unexpected(database_error(row.error()));
  auto value = row->int64(0);
  if (!value) return std::unexpected(database_error(value.error()));
  return *value;
}

}  // namespace

std::expected<void, std::string> open_database(Connection& connection) {
  // First of all: every later statement, the switch to the write-ahead log included, then waits for
  // another program that is opening or closing the same file instead of failing at once.
  if (auto timeout = connection.set_busy_timeout_ms(kBusyTimeoutMs); !timeout) {
    return std::unexpected(database_error(timeout.error()));
  }
  // Read before anything is changed: a file of a newer program is refused exactly as it was found (the
  // journal mode lives in the file itself).
  auto version = read_user_version(connection);
  if (!version) return std::unexpected(std::move(version.error()));
  if (*version > 1) return std::unexpected(std::string(kNewerApplicationMessage));

  if (auto pragmas = connection.execute_batch(kConnectionPragmas); !pragmas) {
    return std::unexpected(database_error(pragmas.error()));
  }
  // Changes take the write lock when they begin: a change that reads first could otherwise not
  // upgrade its read lock while another process writes, and SQLite fails that at once instead of
  // waiting out the busy time-out. Begun IMMEDIATE, writers queue behind the time-out.
  connection.set_transaction_behavior(TransactionBehavior::Immediate);

  if (*version == 0) {
    auto transaction = Transaction::begin(connection);
    if (!transaction) {
      return std::unexpected(database_error(transaction.error()));
    }
    // Read again under the write lock: another program starting on the same new file may have
    // created the schema since the first read.
    version = read_user_version(connection);
    if (!version) return std::unexpected(std::move(version.error()));
    if (*version > 1) return std::unexpected(std::string(kNewerApplicationMessage));
    if (*version == 0) {
      if (auto created = connection.execute_batch(kSchemaVersion1); !created) {
        transaction->rollback();
        return std::unexpected(database_error(created.error()));
      }
      if (auto committed = transaction->commit(); !committed) {
        return std::unexpected(database_error(committed.error()));
      }
    }
  }

  if (auto images = connection.execute_batch(kCustomerImagesTable); !images) {
    return std::unexpected(database_error(images.error()));
  }
  return {};
}

std::expected<void, std::string> create_workspace_tables(Connection& connection) {
  if (auto created = connection.execute_batch(kWorkspaceTables); !created) {
    return std::unexpected(std::move(created.error().message));
  }
  return {};
}

}  // namespace quillon
