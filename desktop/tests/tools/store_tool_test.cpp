// quillon-store, driven as a black box through its JSON-lines protocol.
#include "child_process.h"
#include "common/json.h"
#include "database/store_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace quillon {
namespace {

using testing::ChildProcess;
using testing::exec;
using testing::split_lines;
using testing::TempFolder;

struct ToolRun {
  int exit_code;
  std::vector<std::string> lines;
};

// Runs the store binary with `args` after its path and writes the whole input. It then closes
// standard input, because the tool reads lines until the end of its input and would otherwise
// never finish. The output is read to the end before waiting for the exit status, so a long answer
// cannot fill the pipe while the test waits.
ToolRun run_tool(const std::vector<std::string>& args, const std::string& input) {
  std::vector<std::string> argv = {QUILLON_STORE_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildProcess tool(argv);
  EXPECT_TRUE(tool.started());
  tool.write_all(input);
  tool.close_stdin();
  std::string output = tool.read_to_end();
  return ToolRun{tool.wait(), split_lines(output)};
}

// Parses one answer line. A line that is not JSON records a failure that shows the line, and
// yields a default Json, so later checks on it fail instead of stopping the test here.
Json answer(const std::string& line) {
  auto parsed = parse_json(line);
  EXPECT_TRUE(parsed.has_value()) << line;
  return parsed.value_or(Json());
}

// Eight input lines, one of them blank, give seven answers. Each malformed or refused line gets
// its own error answer, and the lines after it are still served in order.
TEST(StoreTool, AnswersEveryLineInOrder) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  std::string input =
      R"({"cmd":"mutate","args":{"mutation":{"kind":"SaveCustomer","customer":{"id":"","name":"Ann","email":"","address":""}}}})"
      "\n"
      "\n"  // blank lines are skipped
      R"({"cmd":"get_snapshot","args":{}})"
      "\n"
      "not json\n"
      R"({"cmd":"mutate","args":{}})"
      "\n"
      R"({"cmd":"mutate","args":{"mutation":{"kind":"IssueInvoice","id":""}}})"
      "\n"
      R"({"cmd":"nonsense","args":{}})"
      "\n"
      R"({"args":{}})"
      "\n";
  ToolRun run = run_tool({db}, input);
  EXPECT_EQ(run.exit_code, 0);
  // Seven answers: the blank line gets none, and every other line gets exactly one.
  ASSERT_EQ(run.lines.size(), 7u);
  Json saved = answer(run.lines[0]);
  ASSERT_TRUE(saved.contains("ok")) << run.lines[0];
  // An empty customer id makes the tool create one, so the id is read from the first answer and
  // spliced into the expected snapshot text.
  std::string id = saved["ok"].get<std::string>();
  // The snapshot is compared as exact text, so key order (`image` first) and the four empty or
  // filled collections are all part of what is checked.
  EXPECT_EQ(run.lines[1], R"({"ok":{"customers":[{"image":"","id":")" + id +
                              R"(","name":"Ann","email":"","address":""}],"invoices":[],"payments":[],"expenses":[]}})");
  // The parser's message, with its position, is passed through as the error text.
  EXPECT_EQ(run.lines[2], R"({"err":"expected ident at line 1 column 2"})");
  // A `mutate` without a mutation fails on its arguments, and the message names both the key and
  // the command.
  EXPECT_EQ(run.lines[3],
            R"({"err":"invalid args `mutation` for command `mutate`: command mutate missing required key mutation"})");
  // The mutation parses; the refusal comes from the issuing rule, not from argument checking.
  EXPECT_EQ(run.lines[4], R"({"err":"Only a draft can be issued."})");
  // The unknown command and the line without `cmd` are checked only for an `err` key, not for
  // exact wording.
  EXPECT_TRUE(answer(run.lines[5]).contains("err"));
  EXPECT_TRUE(answer(run.lines[6]).contains("err"));
}

// Values from a line are echoed into its answer cut to their first 100 characters.
TEST(StoreTool, EchoedValuesAreCutShort) {
  TempFolder folder;
  // Each echo is expected as the first 100 characters followed by U+2026. So a million-character
  // value must come back as 101 characters inside its message.
  const std::string value(1'000'000, 'v');
  const std::string shown = std::string(100, 'v') + "\u2026";
  // Four ways to echo the value: an unknown command name, a bare string instead of a command
  // object, a wrongly typed argument, and an unknown mutation kind.
  const std::string input = R"({"cmd":")" + value + R"("})" "\n"
                            "\"" + value + "\"\n"
                            R"({"cmd":"workspace_save","args":{"record":{},"convert":")" + value + R"("}})" "\n"
                            R"({"cmd":"mutate","args":{"mutation":{"kind":")" + value + R"("}}})" "\n";
  ToolRun run = run_tool({folder.file("quillon.sqlite3")}, input);
  EXPECT_EQ(run.exit_code, 0);
  // Each megabyte line still gets exactly one answer.
  ASSERT_EQ(run.lines.size(), 4u);
  // Compared on a prefix longer than each answer, so that a failure does not print a megabyte.
  EXPECT_EQ(run.lines[0].substr(0, 400), R"({"err":"unknown command `)" + shown + R"(`"})");
  EXPECT_EQ(run.lines[1].substr(0, 400), R"({"err":"invalid type: string \")" + shown + R"(\", expected a command object"})");
  EXPECT_EQ(run.lines[2].substr(0, 400), R"({"err":"invalid args `convert` for command `workspace_save`: invalid type: string \")" + shown +
                              R"(\", expected a boolean"})");
  // The refusal of an unknown kind lists every accepted mutation kind, in this order.
  EXPECT_EQ(run.lines[3].substr(0, 400), R"({"err":"invalid args `mutation` for command `mutate`: unknown variant `)" + shown +
                              R"(`, expected one of `SaveCustomer`, `SaveInvoice`, `IssueInvoice`, `CancelInvoice`, `AddPayment`, `AddExpense`, `ReverseExpense`"})");
}

TEST(StoreTool, RefusedFileExitsWithItsMessage) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  {
    // Raising `user_version` past what the tool writes makes it refuse the file. It then exits
    // with status 1 and one error line, even with no input.
    Connection raw = testing::open_raw(db);
    testing::exec(raw, "PRAGMA user_version=2");
  }
  ToolRun run = run_tool({db}, "");
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0], R"({"err":"This database requires a newer application."})");
}

TEST(StoreTool, WorkspaceCommandsAndAFixedDate) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  std::string customer_line =
      R"({"cmd":"mutate","args":{"mutation":{"kind":"SaveCustomer","customer":{"id":"","name":"Ann","email":"","address":""}}}})";
  // A first run creates the customer whose id the quote needs.
  ToolRun first = run_tool({db}, customer_line + "\n");
  ASSERT_EQ(first.lines.size(), 1u);
  std::string customer = answer(first.lines[0])["ok"].get<std::string>();

  // One line: quantity 1 at price 5 with no tax. Its total is later expected as 500, so amounts
  // come back in hundredths.
  Json quote{{"kind", "quote"},           {"id", "q1"},           {"name", "Q"},
             {"customer_id", customer},   {"issued_on", "2026-01-01"}, {"due_on", "2026-01-31"},
             {"lines", Json::array({Json{{"description", "d"}, {"quantity", "1"}, {"price", "5"}, {"tax_rate", "0"}}})}};
  // Three saves. Without `convert` the answer is the quote's own id; with `convert` it is a new
  // invoice id. A record with a numeric id is refused.
  std::string input = write_json(Json{{"cmd", "workspace_save"}, {"args", {{"record", quote}, {"convert", false}}}}) +
                      "\n" +
                      write_json(Json{{"cmd", "workspace_save"}, {"args", {{"record", quote}, {"convert", true}}}}) +
                      "\n" +
                      write_json(Json{{"cmd", "workspace_save"},
                                      {"args", {{"record", {{"kind", "quote"}, {"id", 5}}}, {"convert", true}}}}) +
                      "\n" + R"({"cmd":"workspace_data","args":{}})" + "\n" + R"({"cmd":"get_snapshot","args":{}})" +
                      "\n";
  // `--today` fixes the date that the converted invoice receives.
  ToolRun run = run_tool({db, "--today", "2026-02-03"}, input);
  EXPECT_EQ(run.exit_code, 0);
  ASSERT_EQ(run.lines.size(), 5u);
  EXPECT_EQ(run.lines[0], R"({"ok":"q1"})");
  std::string invoice = answer(run.lines[1])["ok"].get<std::string>();
  // The new invoice id is 32 characters long.
  EXPECT_EQ(invoice.size(), 32u);
  EXPECT_EQ(run.lines[2], R"({"err":"Choose a quotation."})");
  Json data = answer(run.lines[3])["ok"];
  ASSERT_TRUE(data.is_array());
  ASSERT_EQ(data.size(), 1u);
  // The single workspace record now points at the invoice made from it.
  EXPECT_EQ(data[0]["invoice_id"], invoice);
  EXPECT_EQ(data[0]["total"], 500);
  Json snapshot = answer(run.lines[4])["ok"];
  // Both dates come from `--today`, not from the quote's own issue and due dates.
  EXPECT_EQ(snapshot["invoices"][0]["issued_on"], "2026-02-03");
  EXPECT_EQ(snapshot["invoices"][0]["due_on"], "2026-02-03");
}

// Two store processes writing one file at once: changes that read before they write (expenses,
// payments) wait for the other writer instead of failing with "database is locked".
TEST(StoreTool, TwoWritersOnOneFileBothSucceed) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  // The file and its schema exist, with one customer, before the two writers start.
  ToolRun setup = run_tool(
      {db, "--today", "2024-01-01"},
      R"({"cmd":"mutate","args":{"mutation":{"kind":"SaveCustomer","customer":{"id":"","name":"Ann","email":"","address":""}}}})"
      "\n");
  ASSERT_EQ(setup.lines.size(), 1u);
  ASSERT_TRUE(answer(setup.lines[0]).contains("ok")) << setup.lines[0];

  // Each writer adds 300 expenses with request ids prefixed `a-` or `b-`, so no two lines share an
  // id, and 2 × 300 = 600 rows are expected at the end.
  constexpr int kLines = 300;
  auto input_for = [&](const std::string& writer) {
    std::string input;
    for (int i = 0; i < kLines; ++i) {
      input += R"({"cmd":"mutate","args":{"mutation":{"kind":"AddExpense","request_id":")" + writer +
               std::to_string(i) +
               R"(","description":"Paper","category":"Supplies","amount":"1.00","paid_on":"2024-01-02","method":"Cash"}}})"
               "\n";
    }
    return input;
  };
  ChildProcess first({QUILLON_STORE_TOOL, db});
  ChildProcess second({QUILLON_STORE_TOOL, db});
  ASSERT_TRUE(first.started() && second.started());
  std::string first_input = input_for("a-");
  std::string second_input = input_for("b-");
  // Feeding both children from their own threads while their output is read makes their writes
  // overlap. It also keeps each output pipe drained while input is still being sent.
  std::thread feed_first([&] { first.write_all(first_input); first.close_stdin(); });
  std::thread feed_second([&] { second.write_all(second_input); second.close_stdin(); });
  std::string first_output;
  std::string second_output;
  std::thread read_first([&] { first_output = first.read_to_end(); });
  second_output = second.read_to_end();
  read_first.join();
  feed_first.join();
  feed_second.join();
  // A write that failed on the lock would show up here as an `err` answer among a writer's 300
  // lines.
  for (const auto* output : {&first_output, &second_output}) {
    auto lines = split_lines(*output);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kLines));
    for (const auto& line : lines) EXPECT_TRUE(answer(line).contains("ok")) << line;
  }
  ToolRun count = run_tool({db}, R"({"cmd":"get_snapshot","args":{}})"
                                 "\n");
  ASSERT_EQ(count.lines.size(), 1u);
  // Every line of both writers was stored: 600 expenses.
  EXPECT_EQ(answer(count.lines[0])["ok"]["expenses"].size(), static_cast<std::size_t>(2 * kLines));
}

// A snapshot taken while another process records payments is one moment of the file: every
// invoice's paid equals the sum of the payments listed for it.
TEST(StoreTool, SnapshotDuringAnotherWriterAgreesWithItself) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  // The recursive query makes k = 0..399, giving issued invoices `i0`..`i399` numbered
  // INV-00001..INV-00400, each with total 100000.
  constexpr int kInvoices = 400;
  {
    Connection connection = testing::open_workspace(db);
    exec(connection,
         "INSERT INTO customers(id,name,email,address) VALUES('c','Ann','','');"
         "WITH RECURSIVE n(k) AS (SELECT 0 UNION ALL SELECT k+1 FROM n WHERE k<" +
             std::to_string(kInvoices - 1) +
             ") INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,"
             "notes,lines,subtotal,tax,total) SELECT 'i'||k,printf('INV-%05d',k+1),'c','Ann','','2024-01-01',"
             "'2024-01-31','Issued','','[]',100000,0,100000 FROM n;");
  }
  std::string payments;
  // 4000 payments of 0.01 with distinct request ids. `i % 400` puts exactly ten on each invoice.
  for (int i = 0; i < 4000; ++i) {
    payments += R"({"cmd":"mutate","args":{"mutation":{"kind":"AddPayment","request_id":"p)" + std::to_string(i) +
                R"(","invoice_id":"i)" + std::to_string(i % kInvoices) +
                R"(","amount":"0.01","paid_on":"2024-01-02","method":"Cash","reference":""}}})"
                "\n";
  }
  std::string snapshots;
  for (int i = 0; i < 120; ++i) snapshots += "{\"cmd\":\"get_snapshot\",\"args\":{}}\n";

  ChildProcess writer({QUILLON_STORE_TOOL, db});
  ChildProcess reader({QUILLON_STORE_TOOL, db});
  ASSERT_TRUE(writer.started() && reader.started());
  // The writer is fed and drained on threads while the reader runs here, so the 120 snapshots are
  // taken while payments are being written.
  std::thread feed_writer([&] { writer.write_all(payments); writer.close_stdin(); });
  std::string written;
  std::thread drain_writer([&] { written = writer.read_to_end(); });
  reader.write_all(snapshots);
  reader.close_stdin();
  std::string read = reader.read_to_end();
  feed_writer.join();
  drain_writer.join();

  int disagreeing = 0;
  auto lines = split_lines(read);
  ASSERT_EQ(lines.size(), 120u);
  for (const auto& line : lines) {
    Json snapshot = answer(line)["ok"];
    // Sums the listed payment amounts per invoice id, as integers.
    std::map<std::string, std::int64_t> listed;
    for (const auto& payment : snapshot["payments"]) {
      listed[payment["invoice_id"].get<std::string>()] += payment["amount"].get<std::int64_t>();
    }
    for (const auto& invoice : snapshot["invoices"]) {
      // `listed[...]` starts at 0 for an invoice with no listed payments, so it agrees only if its
      // `paid` is also 0.
      if (invoice["paid"].get<std::int64_t>() != listed[invoice["id"].get<std::string>()]) ++disagreeing;
    }
  }
  EXPECT_EQ(disagreeing, 0);
}

// Under a file-size limit the write that would pass it fails with the usual database error answer;
// the process goes on answering instead of being ended by SIGXFSZ.
TEST(StoreTool, FileSizeLimitIsAnsweredWithAnError) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  // An empty input creates the schema and exits with 0, so the limit below only affects the
  // expense writes.
  ASSERT_EQ(run_tool({db}, "").exit_code, 0);  // the schema, written without a limit
  std::string input;
  for (int i = 0; i < 40; ++i) {
    input += R"({"cmd":"mutate","args":{"mutation":{"kind":"AddExpense","request_id":"x)" + std::to_string(i) +
             R"(","description":"Paper","category":"Supplies","amount":"1.00","paid_on":"2024-01-02","method":"Cash"}}})"
             "\n";
  }
  // The shell lowers its file-size limit and then replaces itself with the tool, passing the
  // tool's path as `$0` and the database as `$1`. The limit therefore applies to the tool itself.
  auto [status, lines] = testing::run_to_end(
      {"/bin/sh", "-c", "ulimit -f 64 && exec \"$0\" \"$1\"", QUILLON_STORE_TOOL, db}, input);
  // Status 0 shows that the process ran to the end of its input, rather than being ended by the
  // signal.
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 40u);
  int failed = 0;
  for (const auto& line : lines) {
    Json reply = answer(line);
    if (reply.contains("err")) {
      ++failed;
      EXPECT_TRUE(reply["err"].get<std::string>().starts_with("Database operation failed: ")) << line;
    }
  }
  // At least one write must have reached the limit, or the test proves nothing.
  EXPECT_GT(failed, 0);
}

// Text that another program wrote into the database without being UTF-8 still gives a snapshot that
// is valid JSON: each stray byte is written as U+FFFD.
TEST(StoreTool, SnapshotOfTextThatIsNotUtf8IsValidJson) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  {
    Connection connection = testing::open_workspace(db);
    // `CAST` of a blob to TEXT stores the bytes as they are, without any UTF-8 check.
    exec(connection,
         "INSERT INTO customers(id,name,email,address) VALUES('c',CAST(X'416EFF6E' AS TEXT),'',"
         "CAST(X'C3A9E282' AS TEXT));");
  }
  ToolRun run = run_tool({db}, R"({"cmd":"get_snapshot","args":{}})"
                               "\n");
  ASSERT_EQ(run.lines.size(), 1u);
  auto parsed = parse_json(run.lines[0]);
  // The main claim is that the whole line parses as JSON; the fields below are then compared byte
  // for byte.
  ASSERT_TRUE(parsed.has_value()) << run.lines[0];
  const Json& customer = (*parsed)["ok"]["customers"][0];
  EXPECT_EQ(customer["name"], "An\xEF\xBF\xBDn");
  EXPECT_EQ(customer["address"], "\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD");
}

// A row that cannot be read, after rows already written, answers only the failure: one line, no part
// of a snapshot.
TEST(StoreTool, DamagedRowAfterWrittenRowsAnswersOnlyTheFailure) {
  struct Case {
    const char* lines;
    const char* answer;
  };
  // Two damaged `lines` values: JSON text missing its closing bracket, and a blob instead of text.
  // Both are read as the column named `lines` at index 9.
  const Case cases[] = {
      {"'[{\"description\":\"D\",\"quantity\":\"1\",\"price\":\"2\",\"tax_rate\":\"3\"}'",
       R"({"err":"Database operation failed: Conversion error from type Text at index: 9, EOF while parsing a list at line 1 column 62"})"},
      {"X'5B5D'", R"({"err":"Database operation failed: Invalid column type Blob at index: 9, name: lines"})"},
  };
  for (const Case& c : cases) {
    // A new folder for each case, so each database holds only its own bad row.
    TempFolder folder;
    std::string db = folder.file("quillon.sqlite3");
    {
      Connection connection = testing::open_workspace(db);
      // Fifty valid drafts, `i1`..`i50`, plus the damaged row numbered INV-00000.
      exec(connection,
           "INSERT INTO customers(id,name,email,address) VALUES('c','C','','');"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<50) "
           "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,"
           "lines,subtotal,tax,total) SELECT 'i'||i,printf('INV-%05d',i),'c','C','','2026-01-01','2026-01-01',"
           "'Draft','','[]',1,0,1 FROM n;"
           "INSERT INTO invoices(id,number,customer_id,customer_name,customer_address,issued_on,due_on,status,notes,"
           "lines,subtotal,tax,total) VALUES('bad','INV-00000','c','C','','2026-01-01','2026-01-01','Draft','',"
           + std::string(c.lines) + ",1,0,1);");
    }
    ToolRun run = run_tool({db}, R"({"cmd":"get_snapshot","args":{}})"
                                 "\n");
    // Exactly one line: no part of the snapshot is written before the error.
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_EQ(run.lines[0], c.answer);
  }
}

// The database the tool creates, and the journal files beside it, are private to the user.
TEST(StoreTool, CreatesThePrivateDatabase) {
  TempFolder folder;
  std::string db = folder.file("quillon.sqlite3");
  ChildProcess tool({QUILLON_STORE_TOOL, db});
  ASSERT_TRUE(tool.started());
  // Standard input stays open, so the tool keeps its connection while the files are checked. In
  // SQLite's write-ahead mode the `-wal` and `-shm` files exist only while the file is open.
  tool.write_all(R"({"cmd":"get_snapshot","args":{}})"
                 "\n");
  std::string output;
  // Reads in 100 ms steps until the first answer's newline arrives, so the database and its
  // journal files have been created before they are checked.
  while (output.find('\n') == std::string::npos && tool.read_for(std::chrono::milliseconds(100), output)) {
  }
  for (const std::string suffix : {"", "-wal", "-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((db + suffix).c_str(), &st), 0) << suffix;
    // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << suffix;
  }
}

}  // namespace
}  // namespace quillon
