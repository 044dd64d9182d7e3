#include "database/store.h"
#include "database/ledger.h"
#include "database/workspace_database.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quillon {
namespace {

using testing::count_rows;
using testing::exec;
using testing::open_raw;
using testing::open_workspace;
using testing::query_int;
using testing::query_text;
using testing::TempFolder;

// Lists every schema object as 'type name', sorted by type then name, which fixes the order of the
// expected list below.
std::vector<std::string> schema_objects(Connection& connection) {
  std::vector<std::string> names;
  auto statement = connection.prepare("SELECT type||' '||name FROM sqlite_master ORDER BY type,name");
  EXPECT_TRUE(statement.has_value());
  while (statement->step().value_or(false)) {
    names.push_back(*statement->text(0));
  }
  return names;
}

TEST(OpenDatabase, NewFileGetsVersionOneAndTheExtraTables) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("quillon.sqlite3"));
  // A new file gets version 1, write-ahead logging and foreign keys turned on.
  EXPECT_EQ(query_int(connection, "PRAGMA user_version"), 1);
  EXPECT_EQ(query_text(connection, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(query_int(connection, "PRAGMA foreign_keys"), 1);
  // The sqlite_autoindex entries are the indexes SQLite makes for UNIQUE and PRIMARY KEY
  // constraints, so a table with two of them has two such constraints.
  std::vector<std::string> expected = {
      "index expenses_date",      "index invoices_dates",
      "index payments_invoice",   "index sqlite_autoindex_customer_images_1",
      "index sqlite_autoindex_customers_1", "index sqlite_autoindex_expenses_1",
      "index sqlite_autoindex_expenses_2",  "index sqlite_autoindex_invoices_1",
      "index sqlite_autoindex_invoices_2",  "index sqlite_autoindex_payments_1",
      "index sqlite_autoindex_payments_2",  "index sqlite_autoindex_quotation_links_1",
      "index sqlite_autoindex_workspace_records_1",
      "table audit",              "table customer_images",
      "table customers",          "table expenses",
      "table invoices",           "table payments",
      "table quotation_links",    "table sequence",
      "table workspace_records"};
  EXPECT_EQ(schema_objects(connection), expected);
  // The sequence table starts with the single row id 1, value 0, so the first number handed out is
  // 1.
  EXPECT_EQ(query_text(connection, "SELECT id||','||value FROM sequence"), "1,0");

  // The transaction is dropped without commit when the test ends, so the number taken here is not
  // kept.
  auto transaction = Transaction::begin(connection);
  ASSERT_TRUE(transaction.has_value());
  auto first = next_invoice_sequence(connection);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(invoice_number(*first), "INV-00001");
}

TEST(OpenDatabase, SchemaTextIsElevenLinesEachEndingWithSemicolon) {
  std::string_view text = kSchemaVersion1;
  int lines = 0;
  // Every line, the last one included, must end with a newline or the ASSERT_NE fails. The
  // character before each newline must be ';'.
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string_view::npos);
    EXPECT_EQ(text[end - 1], ';');
    ++lines;
    at = end + 1;
  }
  EXPECT_EQ(lines, 11);
}

TEST(OpenDatabase, ReopeningVersionOneChangesNothingAndAddsMissingExtraTables) {
  TempFolder folder;
  std::string path = folder.file("quillon.sqlite3");
  {
    Connection connection = open_workspace(path);
    exec(connection, "INSERT INTO customers(name,email,address) VALUES('Ann','','')");
    // Drops the three extra tables so the second open has to create them again.
    exec(connection, "DROP TABLE customer_images; DROP TABLE quotation_links; DROP TABLE workspace_records;");
  }
  Connection connection = open_workspace(path);
  // The customer row survives, the dropped tables come back empty, and the version stays 1.
  EXPECT_EQ(count_rows(connection, "customers"), 1);
  EXPECT_EQ(count_rows(connection, "customer_images"), 0);
  EXPECT_EQ(count_rows(connection, "workspace_records"), 0);
  EXPECT_EQ(count_rows(connection, "quotation_links"), 0);
  EXPECT_EQ(query_int(connection, "PRAGMA user_version"), 1);
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Not a byte of the file changes, its journal mode (bytes 18 and 19) and change counter included.
TEST(OpenDatabase, NewerVersionIsRefusedAndLeftAlone) {
  TempFolder folder;
  std::string path = folder.file("quillon.sqlite3");
  {
    // A raw connection creates the file with one table, kept, and version 2, in rollback-journal
    // mode as the check below requires.
    Connection raw = open_raw(path);
    exec(raw, "CREATE TABLE kept(x); PRAGMA user_version=2;");
  }
  const std::string before = file_bytes(path);
  ASSERT_EQ(before.substr(18, 2), std::string("\x01\x01", 2)) << "the fixture is not in rollback-journal mode";
  {
    Connection connection = open_raw(path);
    auto opened = open_database(connection);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), "This database requires a newer application.");
    // Only the planted table is listed and the version is still 2, so the refusal came before any
    // schema change.
    EXPECT_EQ(query_int(connection, "SELECT count(*) FROM sqlite_master"), 1);
    EXPECT_EQ(query_int(connection, "PRAGMA user_version"), 2);
  }
  // The whole file is compared byte for byte, so even a change confined to the header counts.
  EXPECT_TRUE(file_bytes(path) == before) << "the refused file was changed";
}

TEST(OpenDatabase, VersionZeroWithACustomersTableFailsAndLeavesNothingBehind) {
  TempFolder folder;
  std::string path = folder.file("quillon.sqlite3");
  {
    Connection raw = open_raw(path);
    // With version 0 and a customers table already present, creating the version-1 schema fails on
    // that table.
    exec(raw, "CREATE TABLE customers(x)");
  }
  Connection connection = open_raw(path);
  auto opened = open_database(connection);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "Database operation failed: table customers already exists");
  // Nothing from the failed creation remains: there is one object, the version is 0, and no
  // transaction is left open.
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM sqlite_master"), 1);
  EXPECT_EQ(query_int(connection, "PRAGMA user_version"), 0);
  EXPECT_FALSE(connection.in_transaction());
}

TEST(OpenDatabase, NegativeVersionIsTreatedAsCurrent) {
  TempFolder folder;
  std::string path = folder.file("quillon.sqlite3");
  {
    Connection raw = open_raw(path);
    exec(raw, "PRAGMA user_version=-3");
  }
  Connection connection = open_raw(path);
  // A version below zero is not upgraded: open_database succeeds, keeps -3 and creates no
  // customers table, yet customer_images exists afterwards.
  ASSERT_TRUE(open_database(connection).has_value());
  EXPECT_EQ(query_int(connection, "PRAGMA user_version"), -3);
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM sqlite_master WHERE name='customers'"), 0);
  EXPECT_EQ(query_int(connection, "SELECT count(*) FROM sqlite_master WHERE name='customer_images'"), 1);
}

TEST(OpenDatabase, FileThatIsNotADatabaseGivesThePrefixedText) {
  TempFolder folder;
  std::string path = folder.file("quillon.sqlite3");
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // 4096 bytes of 'x' do not form a database header, so the failure shows up in open_database
    // with its prefix.
    std::string junk(4096, 'x');
    std::fwrite(junk.data(), 1, junk.size(), file);
    std::fclose(file);
  }
  Connection connection = open_raw(path);
  auto opened = open_database(connection);
  ASSERT_FALSE(opened.has_value());
  EXPECT_EQ(opened.error(), "Database operation failed: file is not a database");
}

TEST(InvoiceNumber, PadsToFiveDigitsAndNeverCuts) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  // Numbers below 100000 are zero-padded to five digits; 100000 and above are written in full,
  // never cut to five.
  for (const Case& c : {Case{1, "INV-00001"}, Case{42, "INV-00042"}, Case{99999, "INV-99999"},
                        Case{100000, "INV-100000"}, Case{123456, "INV-123456"}}) {
    EXPECT_EQ(invoice_number(c.value), c.text);
  }
}

TEST(InvoiceSequence, RolledBackChangeGivesItsNumberBack) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("quillon.sqlite3"));
  // Starting from 6, each call hands out 7. The first call is rolled back when its transaction
  // ends without commit, so the second call gets 7 again, and only the commit stores it.
  exec(connection, "UPDATE sequence SET value=6");
  {
    auto transaction = Transaction::begin(connection);
    ASSERT_TRUE(transaction.has_value());
    EXPECT_EQ(next_invoice_sequence(connection).value_or(-1), 7);
  }  // ends without commit
  EXPECT_EQ(query_int(connection, "SELECT value FROM sequence"), 6);
  auto transaction = Transaction::begin(connection);
  ASSERT_TRUE(transaction.has_value());
  EXPECT_EQ(next_invoice_sequence(connection).value_or(-1), 7);
  ASSERT_TRUE(transaction->commit().has_value());
  EXPECT_EQ(query_int(connection, "SELECT value FROM sequence"), 7);
}

TEST(InvoiceSequence, MissingRowIsNoRows) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("quillon.sqlite3"));
  // With the row gone, the call fails, and database_error turns the DbError into the prefixed
  // text.
  exec(connection, "DELETE FROM sequence");
  auto transaction = Transaction::begin(connection);
  auto value = next_invoice_sequence(connection);
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(database_error(value.error()), "Database operation failed: Query returned no rows");
}

TEST(SumInvoicePayments, ZeroWithoutPaymentsAndTheSumWithThem) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("quillon.sqlite3"));
  exec(connection,
       "INSERT INTO customers(id,name,email,address) VALUES('c','C','','');"
       "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,"
       "lines,subtotal,tax,total) VALUES('i','INV-00001','c','C','','2026-01-01','2026-01-01','Issued','','[]',"
       "5000,0,5000);");
  // An invoice with no payments sums to 0 rather than failing, and so does an id that matches no
  // invoice.
  EXPECT_EQ(sum_invoice_payments(connection, "i").value_or(-1), 0);
  exec(connection,
       "INSERT INTO payments(request_id,invoice_id,amount,paid_on,method,reference) VALUES"
       "('r1','i',1000,'2026-01-02','Cash',''),('r2','i',250,'2026-01-02','Cash','')");
  // 1000 + 250 = 1250, in the stored units.
  EXPECT_EQ(sum_invoice_payments(connection, "i").value_or(-1), 1250);
  EXPECT_EQ(sum_invoice_payments(connection, "other").value_or(-1), 0);
}

TEST(WriteAudit, WritesOneRowAndWrapsFailures) {
  TempFolder folder;
  Connection connection = open_workspace(folder.file("quillon.sqlite3"));
  ASSERT_TRUE(write_audit(connection, "customer", "abc", "saved").has_value());
  EXPECT_EQ(query_text(connection, "SELECT entity||'|'||record_id||'|'||action FROM audit"), "customer|abc|saved");
  // The trigger aborts every audit insert, so the second write fails and its SQLite message comes
  // back with the prefix.
  exec(connection,
       "CREATE TRIGGER no_audit BEFORE INSERT ON audit BEGIN SELECT RAISE(ABORT,'audit refused'); END;");
  auto refused = write_audit(connection, "customer", "abc", "saved");
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Database operation failed: audit refused");
}

TEST(DatabaseError, PrefixesTheDatabaseText) {
  EXPECT_EQ(database_error(DbError{1, "disk I/O error"}), "Database operation failed: disk I/O error");
}

TEST(StoreLock, PoisonedStoreRefusesItsConnection) {
  TempFolder folder;
  Store store(open_workspace(folder.file("quillon.sqlite3")));
  {
    // lock gives a holder that dereferences to the connection, hence **held. The holder is dropped
    // before the store is poisoned.
    auto held = store.lock();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(count_rows(**held, "customers"), 0);
  }
  store.poison_for_testing();
  // Once the store is poisoned, lock refuses instead of handing out the connection.
  EXPECT_FALSE(store.lock().has_value());
}

}  // namespace
}  // namespace quillon
