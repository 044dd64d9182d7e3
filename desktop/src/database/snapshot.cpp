#include "database/snapshot.h"

#include "common/json.h"
#include "database/workspace_database.h"

#include <string_view>
#include <utility>

namespace quillon {
namespace {

constexpr std::string_view kCustomersQuery =
    "SELECT id,name,email,address,COALESCE((SELECT image FROM customer_images WHERE customer_id=customers.id),'') "
    "FROM customers ORDER BY name";
constexpr std::string_view kInvoicesQuery =
    "SELECT i.id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,lines,subtotal,tax,"
    "total,COALESCE((SELECT SUM(amount) FROM payments WHERE invoice_id=i.id),0) FROM invoices i ORDER BY number DESC";
constexpr std::string_view kPaymentsQuery =
    "SELECT id,request_id,invoice_id,amount,paid_on,method,reference FROM payments ORDER BY paid_on DESC,id";
constexpr std::string_view kExpensesQuery =
    "SELECT id,request_id,description,category,amount,paid_on,method,reversed,reason FROM expenses ORDER BY paid_on "
    "DESC,id";

// Reads a row's columns in order into fields; the first failure is kept.
class RowReader {
 public:
  explicit RowReader(const Statement& statement) : statement_(statement) {}

  void text(int column, std::string& field) {
    if (!error_.empty()) {
      return;
    }
    auto value = statement_.text(column);
    if (value) {
      field = std::move(*value);
    } else {
      error_ = std::move(value.error().message);
    }
  }
  void integer(int column, std::int64_t& field) {
    if (!error_.empty()) {
      return;
    }
    auto value = statement_.int64(column);
    if (value) {
      field = *value;
    } else {
      error_ = std::move(value.error().message);
    }
  }
  void fail(std::string message) {
    if (error_.empty()) {
      error_ = std::move(message);
    }
  }
  bool ok() const { return error_.empty(); }
  std::string& error() { return error_; }

 private:
  const Statement& statement_;
  std::string error_;
};

// Prepares a query from the cache and collects every row with `read`, or answers the first failure.
template <class Row, class Read>
std::expected<std::vector<Row>, std::string> collect(Connection& connection, std::string_view sql, Read read) {
  auto statement = connection.query(sql);
  if (!statement) {
    return std::unexpected(database_error(statement.error()));
  }
  std::vector<Row> rows;
  for (;;) {
    auto more = statement->step();
    if (!more) {
      return std::unexpected(database_error(more.error()));
    }
    if (!*more) {
      return rows;
    }
    RowReader reader(*statement);
    Row row;
    read(reader, row);
    if (!reader.ok()) {
      return std::unexpected(database_error(reader.error()));
    }
    rows.push_back(std::move(row));
  }
}

void write_text_member(std::string& out, std::string_view key, std::string_view value) {
  out += '"';
  out += key;
  out += "\":";
  append_json_string(out, value);
}

void write_integer_member(std::string& out, std::string_view key, std::int64_t value) {
  out += '"';
  out += key;
  out += "\":";
  out += std::to_string(value);
}

}  // namespace

std::expected<Snapshot, std::string> load_snapshot(Connection& connection) {
  // One read transaction for the four queries, so each invoice's paid sum agrees with the payments
  // listed even while another process writes. It writes nothing and is rolled back at the end.
  auto reading = Transaction::begin_read(connection);
  if (!reading) {
    return std::unexpected(database_error(reading.error()));
  }
  Snapshot snapshot;

  auto customers = collect<Customer>(connection, kCustomersQuery, [](RowReader& reader, Customer& customer) {
    reader.text(0, customer.id);
    reader.text(1, customer.name);
    reader.text(2, customer.email);
    reader.text(3, customer.address);
    reader.text(4, customer.image);
  });
  if (!customers) {
    return std::unexpected(std::move(customers.error()));
  }
  snapshot.customers = std::move(*customers);

  auto invoices = collect<InvoiceRow>(connection, kInvoicesQuery, [](RowReader& reader, InvoiceRow& invoice) {
    // The stored lines come first, as a failing row is reported by its lines column.
    std::string stored;
    reader.text(9, stored);
    if (!reader.ok()) {
      return;
    }
    auto lines = read_stored_lines(stored);
    if (!lines) {
      reader.fail("Conversion error from type Text at index: 9, " + lines.error());
      return;
    }
    invoice.lines = std::move(*lines);
    reader.text(0, invoice.id);
    reader.text(1, invoice.number);
    reader.text(2, invoice.customer_id);
    reader.text(3, invoice.customer_name);
    reader.text(4, invoice.customer_address);
    reader.text(5, invoice.issued_on);
    reader.text(6, invoice.due_on);
    reader.text(7, invoice.status);
    reader.text(8, invoice.notes);
    reader.integer(10, invoice.subtotal);
    reader.integer(11, invoice.tax);
    reader.integer(12, invoice.total);
    reader.integer(13, invoice.paid);
  });
  if (!invoices) {
    return std::unexpected(std::move(invoices.error()));
  }
  snapshot.invoices = std::move(*invoices);

  auto payments = collect<PaymentRow>(connection, kPaymentsQuery, [](RowReader& reader, PaymentRow& payment) {
    reader.text(0, payment.id);
    reader.text(1, payment.request_id);
    reader.text(2, payment.invoice_id);
    reader.integer(3, payment.amount);
    reader.text(4, payment.paid_on);
    reader.text(5, payment.method);
    reader.text(6, payment.reference);
  });
  if (!payments) {
    return std::unexpected(std::move(payments.error()));
  }
  snapshot.payments = std::move(*payments);

  auto expenses = collect<ExpenseRow>(connection, kExpensesQuery, [](RowReader& reader, ExpenseRow& expense) {
    std::int64_t reversed = 0;
    reader.text(0, expense.id);
    reader.text(1, expense.request_id);
    reader.text(2, expense.description);
    reader.text(3, expense.category);
    reader.integer(4, expense.amount);
    reader.text(5, expense.paid_on);
    reader.text(6, expense.method);
    reader.integer(7, reversed);
    reader.text(8, expense.reason);
    expense.reversed = reversed != 0;
  });
  if (!expenses) {
    return std::unexpected(std::move(expenses.error()));
  }
  snapshot.expenses = std::move(*expenses);
  return snapshot;
}

std::string snapshot_to_json(Snapshot snapshot) {
  std::string out;
  out.reserve(256 + snapshot.invoices.size() * 512 + snapshot.payments.size() * 192 +
              snapshot.expenses.size() * 224 + snapshot.customers.size() * 160);
  out += "{\"customers\":[";
  bool first = true;
  for (const Customer& customer : snapshot.customers) {
    if (!first) out += ',';
    first = false;
    serialize_customer(out, customer);
  }
  out += "],\"invoices\":[";
  first = true;
  for (const InvoiceRow& invoice : snapshot.invoices) {
    if (!first) out += ',';
    first = false;
    out += '{';
    write_text_member(out, "id", invoice.id);
    out += ',';
    write_text_member(out, "number", invoice.number);
    out += ',';
    write_text_member(out, "customer_id", invoice.customer_id);
    out += ',';
    write_text_member(out, "customer_name", invoice.customer_name);
    out += ',';
    write_text_member(out, "customer_address", invoice.customer_address);
    out += ',';
    write_text_member(out, "issued_on", invoice.issued_on);
    out += ',';
    write_text_member(out, "due_on", invoice.due_on);
    out += ',';
    write_text_member(out, "status", invoice.status);
    out += ',';
    write_text_member(out, "notes", invoice.notes);
    serialize_line_list(out, invoice.lines, false);
    out += ',';
    write_integer_member(out, "subtotal", invoice.subtotal);
    out += ',';
    write_integer_member(out, "tax", invoice.tax);
    out += ',';
    write_integer_member(out, "total", invoice.total);
    out += ',';
    write_integer_member(out, "paid", invoice.paid);
    out += '}';
  }
  out += "],\"payments\":[";
  first = true;
  for (const PaymentRow& payment : snapshot.payments) {
    if (!first) out += ',';
    first = false;
    out += '{';
    write_text_member(out, "id", payment.id);
    out += ',';
    write_text_member(out, "request_id", payment.request_id);
    out += ',';
    write_text_member(out, "invoice_id", payment.invoice_id);
    out += ',';
    write_integer_member(out, "amount", payment.amount);
    out += ',';
    write_text_member(out, "paid_on", payment.paid_on);
    out += ',';
    write_text_member(out, "method", payment.method);
    out += ',';
    write_text_member(out, "reference", payment.reference);
    out += '}';
  }
  out += "],\"expenses\":[";
  first = true;
  for (const ExpenseRow& expense : snapshot.expenses) {
    if (!first) out += ',';
    first = false;
    out += '{';
    write_text_member(out, "id", expense.id);
    out += ',';
    write_text_member(out, "request_id", expense.request_id);
    out += ',';
    write_text_member(out, "description", expense.description);
    out += ',';
    write_text_member(out, "category", expense.category);
    out += ',';
    write_integer_member(out, "amount", expense.amount);
    out += ',';
    write_text_member(out, "paid_on", expense.paid_on);
    out += ',';
    write_text_member(out, "method", expense.method);
    out += ",\"reversed\":";
    out += expense.reversed ? "true" : "false";
    out += ',';
    write_text_member(out, "reason", expense.reason);
    out += '}';
  }
  out += "]}";
  return out;
}

}  // namespace quillon
