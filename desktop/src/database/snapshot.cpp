#include "database/snapshot.h"

#include "common/json.h"
#include "database/records.h"
#include "database/workspace_database.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillon {
namespace {

enum class Kind : unsigned char { kText, kInteger, kBoolean, kLines };

// One member of a written row: what stands before its value (`{"id":` for the first, `,"name":` after),
// and the query column it comes from.
struct Member {
  std::string_view prefix;
  int column;
  Kind kind;
};

// One list of the snapshot: the text before it, its query and its members in written order.
struct Section {
  std::string_view head;
  std::string_view sql;
  std::span<const Member> members;
};

constexpr Member kCustomerMembers[] = {
    {"{\"image\":", 4, Kind::kText},     {",\"id\":", 0, Kind::kText},      {",\"name\":", 1, Kind::kText},
    {",\"email\":", 2, Kind::kText},     {",\"address\":", 3, Kind::kText},
};
constexpr Member kInvoiceMembers[] = {
    {"{\"id\":", 0, Kind::kText},
    {",\"number\":", 1, Kind::kText},
    {",\"customer_id\":", 2, Kind::kText},
    {",\"customer_name\":", 3, Kind::kText},
    {",\"customer_address\":", 4, Kind::kText},
    {",\"issued_on\":", 5, Kind::kText},
    {",\"due_on\":", 6, Kind::kText},
    {",\"status\":", 7, Kind::kText},
    {",\"notes\":", 8, Kind::kText},
    {",\"lines\":", 9, Kind::kLines},
    {",\"subtotal\":", 10, Kind::kInteger},
    {",\"tax\":", 11, Kind::kInteger},
    {",\"total\":", 12, Kind::kInteger},
    {",\"paid\":", 13, Kind::kInteger},
};
constexpr Member kPaymentMembers[] = {
    {"{\"id\":", 0, Kind::kText},        {",\"request_id\":", 1, Kind::kText}, {",\"invoice_id\":", 2, Kind::kText},
    {",\"amount\":", 3, Kind::kInteger}, {",\"paid_on\":", 4, Kind::kText},    {",\"method\":", 5, Kind::kText},
    {",\"reference\":", 6, Kind::kText},
};
constexpr Member kExpenseMembers[] = {
    {"{\"id\":", 0, Kind::kText},        {",\"request_id\":", 1, Kind::kText}, {",\"description\":", 2, Kind::kText},
    {",\"category\":", 3, Kind::kText},  {",\"amount\":", 4, Kind::kInteger},  {",\"paid_on\":", 5, Kind::kText},
    {",\"method\":", 6, Kind::kText},    {",\"reversed\":", 7, Kind::kBoolean}, {",\"reason\":", 8, Kind::kText},
};

constexpr Section kSections[] = {
    {"{\"customers\":[",
     "SELECT id,name,email,address,COALESCE((SELECT image FROM customer_images WHERE customer_id=customers.id),'') "
     "FROM customers ORDER BY name",
     kCustomerMembers},
    {"],\"invoices\":[",
     "SELECT i.id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,lines,subtotal,tax,"
     "total,COALESCE((SELECT SUM(amount) FROM payments WHERE invoice_id=i.id),0) FROM invoices i ORDER BY number DESC",
     kInvoiceMembers},
    {"],\"payments\":[",
     "SELECT id,request_id,invoice_id,amount,paid_on,method,reference FROM payments ORDER BY paid_on DESC,id",
     kPaymentMembers},
    {"],\"expenses\":[",
     "SELECT id,request_id,description,category,amount,paid_on,method,reversed,reason FROM expenses ORDER BY paid_on "
     "DESC,id",
     kExpenseMembers},
};
constexpr std::string_view kTail = "]}";
constexpr std::size_t kMostColumns = 16;
static_assert(std::ranges::all_of(kSections, [](const Section& section) {
  return std::ranges::all_of(section.members, [](const Member& member) {
    return member.column >= 0 && static_cast<std::size_t>(member.column) < kMostColumns;
  });
}));
constexpr std::array<std::string_view, std::size(kSections)> kQueries = {kSections[0].sql, kSections[1].sql,
                                                                         kSections[2].sql, kSections[3].sql};

// The rows of each list, and the bytes the database holds (every stored text is at most that long).
constexpr std::string_view kSizeQuery =
    "SELECT (SELECT count(*) FROM customers),(SELECT count(*) FROM invoices),(SELECT count(*) FROM payments),"
    "(SELECT count(*) FROM expenses),((SELECT page_count FROM pragma_page_count())-(SELECT freelist_count FROM "
    "pragma_freelist_count()))*(SELECT page_size FROM pragma_page_size())";

constexpr std::size_t kIntegerText = 20;  // "-9223372036854775808"

// What a row writes besides its texts: member names, quotes, numbers at their longest, braces and comma.
constexpr std::size_t row_overhead(std::span<const Member> members) {
  std::size_t size = 2;  // "}" and ","
  for (const Member& member : members) {
    size += member.prefix.size();
    switch (member.kind) {
      case Kind::kText: size += 2; break;
      case Kind::kInteger: size += kIntegerText; break;
      case Kind::kBoolean: size += 5; break;
      case Kind::kLines: break;
    }
  }
  return size;
}

// Room for the whole text: the stored bytes plus each row's overhead. Only escapes in the texts (or lines
// kept in another form) can make the text longer, and then the string grows as usual.
std::expected<std::size_t, DbError> estimated_size(Connection& connection) {
  auto row = connection.one_row(kSizeQuery);
  if (!row) return std::unexpected(std::move(row.error()));
  std::size_t size = static_cast<std::size_t>(std::max<std::int64_t>(row->int64_unchecked(4), 0));
  for (std::size_t i = 0; i < std::size(kSections); ++i) {
    const auto rows = static_cast<std::size_t>(std::max<std::int64_t>(row->int64_unchecked(static_cast<int>(i)), 0));
    size += kSections[i].head.size() + rows * row_overhead(kSections[i].members);
  }
  return size + kTail.size();
}

// An invoice's stored lines: copied through when already in the written form, else read (and so checked)
// and written again.
using StoredLines = std::variant<std::string_view, std::vector<Line>>;

std::expected<StoredLines, std::string> check_lines(std::string_view text, int column) {
  if (is_encoded_lines_json(text)) return text;
  auto lines = read_stored_lines(text);
  if (!lines) {
    return std::unexpected("Conversion error from type Text at index: " + std::to_string(column) + ", " + lines.error());
  }
  return std::move(*lines);
}

// The current row's columns, each read once, checked for its storage class.
struct RowValues {
  std::array<std::string_view, kMostColumns> texts;
  std::array<std::int64_t, kMostColumns> integers;
  StoredLines lines;
};

// Reads every column of the current row: the stored lines first (a failing row is reported by its
// lines), then the others in column order. The first failure is the answer.
std::expected<void, std::string> read_row(const Statement& statement, std::span<const Member* const> by_column,
                                          RowValues& row) {
  for (const Member* member : by_column) {
    if (member->kind != Kind::kLines) continue;
    auto text = statement.text_view(member->column);
    if (!text) return std::unexpected(std::move(text.error().message));
    auto lines = check_lines(*text, member->column);
    if (!lines) return std::unexpected(std::move(lines.error()));
    row.lines = std::move(*lines);
  }
  for (const Member* member : by_column) {
    const auto column = static_cast<std::size_t>(member->column);
    if (member->kind == Kind::kText) {
      auto text = statement.text_view(member->column);
      if (!text) return std::unexpected(std::move(text.error().message));
      row.texts[column] = *text;
    } else if (member->kind != Kind::kLines) {
      auto value = statement.int64(member->column);
      if (!value) return std::unexpected(std::move(value.error().message));
      row.integers[column] = *value;
    }
  }
  return {};
}

void append_integer(std::string& out, std::int64_t value) {
  char buffer[kIntegerText + 1];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void write_row(std::string& out, std::span<const Member> members, const RowValues& row) {
  for (const Member& member : members) {
    const auto column = static_cast<std::size_t>(member.column);
    out += member.prefix;
    switch (member.kind) {
      case Kind::kText:
        append_json_string(out, row.texts[column]);
        break;
      case Kind::kInteger:
        append_integer(out, row.integers[column]);
        break;
      case Kind::kBoolean:
        out += row.integers[column] != 0 ? "true" : "false";
        break;
      case Kind::kLines:
        if (const auto* stored = std::get_if<std::string_view>(&row.lines)) {
          out += *stored;
        } else {
          out += encode_lines_json(std::get<std::vector<Line>>(row.lines));
        }
        break;
    }
  }
  out += '}';
}

std::expected<void, std::string> write_section(std::string& out, Connection& connection, const Section& section) {
  auto statement = connection.query(section.sql);
  if (!statement) return std::unexpected(database_error(statement.error()));
  std::array<const Member*, kMostColumns> by_column{};
  for (std::size_t i = 0; i < section.members.size(); ++i) by_column[i] = &section.members[i];
  const std::span<const Member*> checks(by_column.data(), section.members.size());
  std::ranges::sort(checks, {}, [](const Member* member) { return member->column; });

  out += section.head;
  RowValues row;
  for (bool first = true;; first = false) {
    auto more = statement->step();
    if (!more) return std::unexpected(database_error(more.error()));
    if (!*more) return {};
    if (auto read = read_row(*statement, checks, row); !read) return std::unexpected(database_error(read.error()));
    if (!first) out += ',';
    write_row(out, section.members, row);
  }
}

}  // namespace

std::expected<std::string, std::string> snapshot_json(Connection& connection) {
  // One read transaction for the size and the four queries, so each invoice's paid sum agrees with the
  // payments listed even while another process writes. It writes nothing and is rolled back at the end.
  auto reading = Transaction::begin_read(connection);
  if (!reading) return std::unexpected(database_error(reading.error()));
  auto size = estimated_size(connection);
  if (!size) return std::unexpected(database_error(size.error()));
  std::string out;
  out.reserve(*size);
  for (const Section& section : kSections) {
    if (auto written = write_section(out, connection, section); !written) {
      return std::unexpected(std::move(written.error()));
    }
  }
  out += kTail;
  return out;
}

std::span<const std::string_view> snapshot_queries() { return kQueries; }

}  // namespace quillon
