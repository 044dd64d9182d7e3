/*
 * Builds a fixed benchmark ledger in a new database. generate_ledger opens the database, adds the
 * workspace tables and starts a transaction. fill then adds customers, invoices, payments and
 * expenses in that order, with one prepared statement per table that is bound, run and reset for
 * each row. One generator with a fixed seed feeds every table, so the rows depend only on the
 * size. The first step that fails stops the work and comes back as text that names the step.
 */
#include "ledger_generator.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "database/connection.h"
#include "database/ledger.h"
#include "database/workspace_database.h"

namespace quillon::bench {
namespace {

// Turns a failed step into the generator's failure text.
template <class T>
std::expected<void, std::string> step(const std::expected<T, DbError>& result, const char* what) {
  // Success passes on no value; a failure becomes "what: message", such as "customer: " followed
  // by the database's message.
  if (result) return {};
  return std::unexpected(std::string(what) + ": " + result.error().message);
}

// The month runs from 1 to 12 and the day from 1 to 28, so every date exists in every month; draws
// of 3 and 9 give "2026-04-10". The ten-character text fits the 16-byte buffer.
std::string random_date(std::mt19937& random) {
  char date[16];
  std::snprintf(date, sizeof date, "2026-%02d-%02d", int(random() % 12 + 1), int(random() % 28 + 1));
  return date;
}

std::expected<void, std::string> fill(Connection& connection, const LedgerSize& size) {
  // Draws are taken in a fixed order across all four tables, so adding or moving one draw changes
  // every later row.
  std::mt19937 random(42);
  auto customer = connection.prepare("INSERT INTO customers(id,name,email,address) VALUES(?1,?2,?3,?4)");
  if (auto ok = step(customer, "customer statement"); !ok) return ok;
  for (int i = 0; i < size.customers; ++i) {
    customer->bind(1, "cust" + std::to_string(i));
    customer->bind(2, "Customer " + std::to_string(random() % 100000));
    customer->bind(3, "c" + std::to_string(i) + "@example.test");
    customer->bind(4, std::to_string(i) + " Long Street\nColombo");
    if (auto ok = step(customer->run(), "customer"); !ok) return ok;
    customer->reset();
  }
  auto invoice = connection.prepare(
      "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,"
      "lines,subtotal,tax,total) VALUES(?1,?2,?3,'Customer','1 Long Street','2026-01-05','2026-02-04','Issued',"
      "'Thank you for your business.',?4,30000,4500,34500)");
  if (auto ok = step(invoice, "invoice statement"); !ok) return ok;
  // Built once and bound to every invoice: three lines of quantity 1 at 100.00 with 15% tax give
  // 300.00 and 45.00, which match the fixed subtotal 30000, tax 4500 and total 34500 in
  // hundredths.
  std::string lines = "[";
  for (int l = 0; l < 3; ++l) {
    if (l > 0) lines += ',';
    lines += R"({"description":"Consulting service item )" + std::to_string(l) +
             R"(","quantity":"1","price":"100.00","tax_rate":"15"})";
  }
  lines += ']';
  for (int i = 0; i < size.invoices; ++i) {
    invoice->bind(1, "inv" + std::to_string(i));
    invoice->bind(2, invoice_number(i + 1));
    // Customers are reused in turn: with 5,000 customers, invoice 5000 goes to cust0. This needs
    // at least one customer whenever invoices are made.
    invoice->bind(3, "cust" + std::to_string(i % size.customers));
    invoice->bind(4, lines);
    if (auto ok = step(invoice->run(), "invoice"); !ok) return ok;
    invoice->reset();
  }
  auto payment = connection.prepare(
      "INSERT INTO payments(id,request_id,invoice_id,amount,paid_on,method,reference) VALUES(?1,?2,?3,?4,?5,'Bank "
      "transfer','REF-1')");
  if (auto ok = step(payment, "payment statement"); !ok) return ok;
  for (int i = 0; i < size.payments; ++i) {
    payment->bind(1, "pay" + std::to_string(i));
    payment->bind(2, "req" + std::to_string(i));
    // Each payment of 100 goes to a random invoice among inv0 up to the last one made.
    payment->bind(3, "inv" + std::to_string(random() % static_cast<unsigned>(size.invoices)));
    payment->bind(4, std::int64_t{100});
    payment->bind(5, random_date(random));
    if (auto ok = step(payment->run(), "payment"); !ok) return ok;
    payment->reset();
  }
  auto expense = connection.prepare(
      "INSERT INTO expenses(id,request_id,description,category,amount,paid_on,method) VALUES(?1,?2,'Printer "
      "paper and toner','Office',2599,?3,'Card')");
  if (auto ok = step(expense, "expense statement"); !ok) return ok;
  for (int i = 0; i < size.expenses; ++i) {
    expense->bind(1, "exp" + std::to_string(i));
    expense->bind(2, "ereq" + std::to_string(i));
    expense->bind(3, random_date(random));
    if (auto ok = step(expense->run(), "expense"); !ok) return ok;
    expense->reset();
  }
  return {};
}

}  // namespace

std::expected<void, std::string> generate_ledger(const std::string& path, const LedgerSize& size) {
  auto connection = Connection::open(path);
  if (auto ok = step(connection, "open"); !ok) return ok;
  if (auto ok = open_database(*connection); !ok) return ok;
  if (auto ok = create_workspace_tables(*connection); !ok) return ok;
  // All rows go in one transaction, so a failed fill leaves none behind. The rollback's own result
  // is ignored, so the fill's error is what comes back.
  if (auto ok = step(connection->execute_batch("BEGIN"), "begin"); !ok) return ok;
  if (auto filled = fill(*connection, size); !filled) {
    (void)connection->execute_batch("ROLLBACK");
    return filled;
  }
  return step(connection->execute_batch("COMMIT"), "commit");
}

}  // namespace quillon::bench
