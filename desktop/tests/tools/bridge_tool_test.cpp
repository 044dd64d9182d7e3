// quillon-bridge as a black box: a whole session in line mode, and serve mode's gatekeeping and its
// limits on what clients send.
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/access_store.h"
#include "account/account_view.h"
#include "account/local_password.h"
#include "common/base64.h"
#include "common/json.h"
#include "common/random.h"
#include "app_context.h"
#include "child_process.h"
#include "raw_http.h"
#include "temp_dir.h"

namespace quillon::testing {
namespace {

// Path of the tool binary, fixed when the tests are built.
const char* const kTool = QUILLON_BRIDGE_PATH;
// The password saved in the written account and typed at every sign-in below.
constexpr std::string_view kPassword = "correct horse battery";

// Runs the tool with `input` on standard input; answers its exit status and its output lines.
std::pair<int, std::vector<std::string>> run_lines(const std::vector<std::string>& args, const std::string& input) {
  // argv[0] is the tool itself, followed by the test's own arguments.
  std::vector<std::string> argv{kTool};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_to_end(argv, input);
}

// A settings file holding an offline account with a local password, as set_local_password leaves it.
void write_offline_account(const std::filesystem::path& data) {
  // The salt is kept in its base64url form in the settings, while the hash is computed over the
  // decoded raw bytes. An ASSERT failure here returns from this helper only.
  auto settings = default_account_settings(system_random());
  ASSERT_TRUE(settings.has_value());
  auto salt = new_password_salt(system_random());
  ASSERT_TRUE(salt.has_value());
  auto raw_salt = base64url_decode(*salt);
  ASSERT_TRUE(raw_salt.has_value());
  auto hash = hash_local_password(kPassword, *raw_salt);
  ASSERT_TRUE(hash.has_value());
  settings->local_user = User{.id = "local-7d3f", .name = "Ada", .email = "ada@example.com", .picture = std::nullopt};
  settings->local_salt = *salt;
  settings->local_password_hash = *hash;
  settings->needs_onboarding = true;  // as a sign-in before onboarding leaves it
  std::filesystem::create_directories(data);
  // The folder is created first, because the stream cannot open a file in a folder that does not
  // exist.
  std::ofstream(data / "account-settings.json", std::ios::binary) << serialize_account_settings(*settings);
}

// Answers the "ok" member of an answer line. When the line is not JSON or has no "ok", it records
// a non-fatal failure and answers a default Json, so later checks fail instead of throwing.
Json ok_value(const std::string& line) {
  auto parsed = parse_json(line);
  EXPECT_TRUE(parsed.has_value() && parsed->contains("ok")) << line;
  return parsed && parsed->contains("ok") ? (*parsed)["ok"] : Json();
}

// Each command line gets one answer, in order: a snapshot before sign-in is refused, sign-in
// works, a save before onboarding is refused, onboarding grants writing, the repeated save answers
// an id, and the malformed line answers the JSON reader's error.
TEST(BridgeTool, LineModeRunsAWholeSession) {
  TempDir temp;
  const auto data = temp / "data";
  write_offline_account(data);
  // The email has spaces and capitals, yet sign-in succeeds, so the tool matches it after trimming
  // and case folding.
  const std::string session = std::string(R"({"cmd":"get_snapshot","args":{}})") + "\n" +
      R"({"cmd":"account_action","args":{"action":"local_login","input":{"email":" ADA@example.com ","password":"correct horse battery","rememberSession":false}}})" "\n"
      R"({"cmd":"mutate","args":{"mutation":{"kind":"SaveCustomer","customer":{"id":"","name":"Brook Stores","email":"","address":"1 Main St"}}}})" "\n"
      R"({"cmd":"account_action","args":{"action":"complete_onboarding","input":{"businessName":"Quill & Co","ownerName":"Ada","phone":"","country":"","businessType":"Retail","address":"2 Side St"}}})" "\n"
      R"({"cmd":"mutate","args":{"mutation":{"kind":"SaveCustomer","customer":{"id":"","name":"Brook Stores","email":"","address":"1 Main St"}}}})" "\n"
      "\n"
      "not json\n";
  auto [status, lines] = run_lines({"--data", data.string()}, session);
  ASSERT_EQ(status, 0);
  // Seven input lines give six answers: the empty line gets none.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], R"({"err":"Sign in to open this workspace."})");
  auto view = ok_value(lines[1]);
  EXPECT_EQ(view["message"], "Local workspace opened.");
  EXPECT_EQ(view["mode"], "offline");
  // The first save is refused until onboarding. The same save, sent again after onboarding,
  // succeeds.
  EXPECT_EQ(lines[2], R"({"err":")" + std::string(kOnboardingRequired) + R"("})");
  EXPECT_EQ(ok_value(lines[3])["canWrite"], true);
  const auto customer = ok_value(lines[4]).get<std::string>();
  // New record ids are 32 characters long.
  ASSERT_EQ(customer.size(), 32u);
  EXPECT_TRUE(lines[5].starts_with(R"({"err":"expected )")) << lines[5];  // the JSON reader's own text

  // A second run on the same folder: the business record from onboarding, a draft, issue, pay.
  const std::string second = std::string(
      R"({"cmd":"account_action","args":{"action":"local_login","input":{"email":"ada@example.com","password":"correct horse battery"}}})") + "\n" +
      R"({"cmd":"mutate","args":{"mutation":{"kind":"SaveInvoice","invoice":{"id":"","customer_id":")" + customer +
      R"(","issued_on":"2026-03-01","due_on":"2026-03-31","notes":"","lines":[{"description":"Binding","quantity":"1.5","price":"200","tax_rate":"10"}]}}}})" "\n";
  // Each run is its own process, so every run signs in again; the folder keeps the account, the
  // onboarding and the customer between runs.
  auto [status2, lines2] = run_lines({"--data", data.string()}, second);
  ASSERT_EQ(status2, 0);
  ASSERT_EQ(lines2.size(), 2u);
  // lines2[0] answers the sign-in; the save's answer is the new invoice id.
  const auto invoice = ok_value(lines2[1]).get<std::string>();
  const std::string third = std::string(
      R"({"cmd":"account_action","args":{"action":"local_login","input":{"email":"ada@example.com","password":"correct horse battery"}}})") + "\n" +
      R"({"cmd":"mutate","args":{"mutation":{"kind":"IssueInvoice","id":")" + invoice + R"("}}})" "\n" +
      R"({"cmd":"mutate","args":{"mutation":{"kind":"AddPayment","request_id":"r-1","invoice_id":")" + invoice +
      R"(","amount":"330","paid_on":"2026-03-02","method":"Bank transfer","reference":"TX-9"}}})" "\n" +
      R"({"cmd":"get_snapshot","args":{}})" "\n" +
      R"({"cmd":"workspace_data","args":{}})" "\n";
  auto [status3, lines3] = run_lines({"--data", data.string()}, third);
  ASSERT_EQ(status3, 0);
  ASSERT_EQ(lines3.size(), 5u);
  // Issuing answers the id of the invoice it issued.
  EXPECT_EQ(ok_value(lines3[1]), invoice);
  // The payment answers its own 32-character id.
  EXPECT_EQ(ok_value(lines3[2]).get<std::string>().size(), 32u);
  auto snapshot = ok_value(lines3[3]);
  ASSERT_EQ(snapshot["invoices"].size(), 1u);
  // Amounts are in hundredths: 1.5 × 200 = 300, plus 10% tax = 330, stored as 33000. The payment
  // of "330" therefore settles it in full.
  EXPECT_EQ(snapshot["invoices"][0]["total"], 33000);
  EXPECT_EQ(snapshot["invoices"][0]["paid"], 33000);
  // The first issued invoice gets number INV-00001.
  EXPECT_EQ(snapshot["invoices"][0]["number"], "INV-00001");
  auto records = ok_value(lines3[4]);
  ASSERT_EQ(records.size(), 1u);
  // Onboarding left exactly one record, the business, named as it was entered.
  EXPECT_EQ(records[0]["kind"], "business");
  EXPECT_EQ(records[0]["name"], "Quill & Co");
}

// A long name or value in a line is echoed into its answer cut to its first 100 characters.
TEST(BridgeTool, LineModeCutsEchoedValuesShort) {
  // A one-million-character value is echoed in three places: as an unknown command name, as a bare
  // JSON string where a command object belongs, and as the mutation. Each time it is cut to 100
  // characters followed by U+2026.
  TempDir temp;
  const std::string value(1'000'000, 'c');
  const std::string shown = std::string(100, 'c') + "\u2026";
  const std::string input = R"({"cmd":")" + value + R"(","args":{}})" "\n"
                            "\"" + value + "\"\n"
                            R"({"cmd":"mutate","args":{"mutation":")" + value + R"("}})" "\n";
  auto [status, lines] = run_lines({"--data", (temp / "data").string()}, input);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 3u);
  // Compared on a prefix longer than each answer, so that a failure does not print a megabyte.
  EXPECT_EQ(lines[0].substr(0, 400), R"({"err":"Command )" + shown + R"( not found"})");
  EXPECT_EQ(lines[1].substr(0, 400), R"({"err":"invalid type: string \")" + shown + R"(\", expected a command object"})");
  EXPECT_EQ(lines[2].substr(0, 400), R"({"err":"invalid args `mutation` for command `mutate`: invalid type: string \")" + shown +
                          R"(\", expected internally tagged enum Mutation"})");
}

// Damaged settings stop the tool before the store is opened. It exits with status 1, prints
// exactly one error line, and leaves no database file behind.
TEST(BridgeTool, StartUpFailuresPrintTheirMessage) {
  TempDir temp;
  std::filesystem::create_directories(temp / "data");
  std::ofstream(temp / "data" / "account-settings.json") << "{ not json";
  auto [status, lines] = run_lines({"--data", (temp / "data").string()}, "");
  EXPECT_EQ(status, 1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], R"({"err":"Account settings are damaged. Restore the account settings file from backup."})");
  EXPECT_FALSE(std::filesystem::exists(temp / "data" / "quillon.sqlite3"));

  // A wrong command line exits with status 2, which keeps it apart from the start-up failure's
  // status 1.
  auto [usage_status, usage_lines] = run_lines({"serve", "--port", "1"}, "");
  EXPECT_EQ(usage_status, 2);
}

// Serve mode: started with its standard output on a pipe; stopped with SIGTERM.
class ServedBridge {
 public:
  // Lays out a page folder with index.html and one stylesheet, plus secret.txt next to it for the
  // path checks. It then starts serve mode and reads its first output line, a JSON object holding
  // the port and the token.
  explicit ServedBridge(const TempDir& temp) {
    std::filesystem::create_directories(temp / "dist" / "assets");
    std::ofstream(temp / "dist" / "index.html") << "<!doctype html><html><head><title>Q</title></head><body></body></html>";
    std::ofstream(temp / "dist" / "assets" / "app.css") << "body{margin:0}";
    std::ofstream(temp / "secret.txt") << "outside";
    const std::string data = (temp / "data").string();
    const std::string dist = (temp / "dist").string();
    child_.emplace(std::vector<std::string>{kTool, "--data", data, "serve", "--dist", dist});
    std::string line;
    // Reads in 100 ms slices until a newline arrives or read_for answers false. Only the first
    // line is kept. If it does not parse, port stays 0 and each test's ASSERT_GT stops it.
    while (line.find('\n') == std::string::npos && child_->read_for(std::chrono::milliseconds(100), line)) {
    }
    line = line.substr(0, line.find('\n'));
    auto start = parse_json(line);
    EXPECT_TRUE(start.has_value()) << line;
    if (start) {
      port_ = (*start)["port"].get<int>();
      token_ = (*start)["token"].get<std::string>();
    }
  }

  // SIGTERM asks the bridge to shut down. Its exit status is returned so each test can expect a
  // clean 0.
  int stop() {
    child_->send(SIGTERM);
    return child_->wait();
  }

  int port() const { return port_; }
  const std::string& token() const { return token_; }

  std::string exchange(const std::string& request) const { return testing::exchange(port_, request); }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }

  // Builds a POST /invoke with the right Host and Content-Length. token_header is a whole header
  // line ending in CRLF, or empty to leave the token out.
  std::string post_invoke(const std::string& body, const std::string& token_header) const {
    return exchange("POST /invoke HTTP/1.1\r\nHost: " + host() + "\r\n" + token_header + "Content-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
  }

 private:
  std::optional<ChildProcess> child_;
  int port_ = 0;
  std::string token_;
};

// Everything after the first blank line; empty if the response has no complete head.
std::string body_of(const std::string& response) {
  auto end = response.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : response.substr(end + 4);
}

TEST(BridgeTool, ServeModeAnswersOnlyWithTheTokenOrToItsOwnPage) {
  TempDir temp;
  ServedBridge served(temp);
  ASSERT_GT(served.port(), 0);
  // The token printed at start-up is 64 characters.
  ASSERT_EQ(served.token().size(), 64u);
  const std::string call = R"({"cmd":"get_snapshot","args":{}})";
  const std::string with_token = "X-Quillon-Token: " + served.token() + "\r\n";

  auto answered = served.post_invoke(call, with_token);
  EXPECT_TRUE(answered.starts_with("HTTP/1.1 200 ")) << answered;
  // The token only gets the call past the gate. The command layer still refuses it until sign-in.
  EXPECT_EQ(body_of(answered), R"({"err":"Sign in to open this workspace."})");
  // Command names are matched by case: "Mutate" is not found.
  EXPECT_EQ(body_of(served.post_invoke(R"({"cmd":"Mutate","args":{}})", with_token)), R"({"err":"Command Mutate not found"})");

  struct Refused {
    std::string request;
    const char* why;
  };
  std::string wrong = served.token();
  // Changing one character keeps the wrong token the right length, differing in a single place.
  wrong[10] = wrong[10] == 'a' ? 'b' : 'a';
  const std::string get = " HTTP/1.1\r\nHost: " + served.host() + "\r\n";
  const std::string own_page = "Sec-Fetch-Site: same-origin\r\nOrigin: http://" + served.host() + "\r\n";
  const std::string cookie = "Cookie: quillon-token=" + served.token() + "\r\n";
  // One port above the served one: same host, different origin.
  const std::string other_port = "http://127.0.0.1:" + std::to_string(served.port() + 1);
  // Every row must get 403. Calls are accepted only with the token in the X-Quillon-Token header
  // and this machine as Host, never from a cookie or the page's origin alone. The page needs the
  // right token in its query, and files and the bridge script are refused to requests marked as
  // coming from elsewhere or from the address bar.
  const Refused refused[] = {
      {"POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\nContent-Length: " + std::to_string(call.size()) + "\r\n\r\n" + call, "no token"},
      {"POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\nX-Quillon-Token: " + wrong + "\r\nContent-Length: " +
           std::to_string(call.size()) + "\r\n\r\n" + call, "wrong token"},
      {"POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\n" + cookie + "Content-Length: " +
           std::to_string(call.size()) + "\r\n\r\n" + call, "cookie only"},
      {"POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\n" + own_page + "Content-Length: " +
           std::to_string(call.size()) + "\r\n\r\n" + call, "the page's own origin without the token"},
      {"POST /invoke HTTP/1.1\r\nHost: attacker.example:" + std::to_string(served.port()) + "\r\n" + with_token +
           "Content-Length: " + std::to_string(call.size()) + "\r\n\r\n" + call, "foreign host name"},
      {"GET /" + get + "\r\n", "page without token"},
      {"GET /?token=" + wrong + get + "\r\n", "page with a wrong token"},
      {"GET /" + get + cookie + "\r\n", "page with the token in a cookie"},
      {"GET /__quillon/bridge.js" + get + cookie + "\r\n", "bridge script with the token in a cookie"},
      {"GET /__quillon/bridge.js" + get + "Sec-Fetch-Site: same-site\r\n\r\n", "bridge script for another port"},
      {"GET /assets/app.css" + get + "Sec-Fetch-Site: cross-site\r\nOrigin: http://attacker.example\r\n\r\n", "file for another site"},
      {"GET /assets/app.css" + get + "Sec-Fetch-Site: same-origin\r\nOrigin: " + other_port + "\r\n\r\n", "origin of another port"},
      {"GET /assets/app.css" + get + "Sec-Fetch-Site: none\r\n\r\n", "file typed into the address bar"},
  };
  for (const auto& row : refused) {
    auto response = served.exchange(row.request);
    EXPECT_TRUE(response.starts_with("HTTP/1.1 403 ")) << row.why << "\n" << response;
    // "Sign in" in a refused response would mean the call reached the command layer.
    EXPECT_EQ(response.find("Sign in"), std::string::npos) << row.why;
    EXPECT_EQ(response.find(served.token()), std::string::npos) << row.why;
  }

  // The page, opened from its address by either name of this machine, holds no token and sets no
  // cookie; it carries the program's policy, opened to the page's own origin for its calls.
  for (const std::string& host : {served.host(), "localhost:" + std::to_string(served.port())}) {
    // The right token in the query opens the page under either host name.
    auto page = served.exchange("GET /?token=" + served.token() + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200 ")) << page;
    EXPECT_EQ(page.find("Set-Cookie"), std::string::npos) << page;
    EXPECT_EQ(page.find(served.token()), std::string::npos) << page;
    EXPECT_NE(page.find("\r\nReferrer-Policy: no-referrer\r\n"), std::string::npos) << page;
    // The expected policy is the program's base policy with 'self' added to connect-src, so the
    // page may call /invoke on its own origin.
    EXPECT_NE(page.find("\r\nContent-Security-Policy: " +
                        add_policy_source(base_content_security_policy(), "connect-src", "'self'") + "\r\n"),
              std::string::npos)
        << page;
    // The bridge script is inserted as the first element of head, ahead of the page's own title.
    EXPECT_NE(body_of(page).find(R"(<head><script src="/__quillon/bridge.js"></script><title>)"), std::string::npos) << page;
  }

  // The page's own requests for its files: the browser marks them same-origin.
  auto css = served.exchange("GET /assets/app.css HTTP/1.1\r\nHost: localhost:" + std::to_string(served.port()) +
                             "\r\nSec-Fetch-Site: same-origin\r\n\r\n");
  // Files other than the page are served with their type and without a Content-Security-Policy
  // header.
  EXPECT_NE(css.find("Content-Type: text/css"), std::string::npos) << css;
  EXPECT_EQ(css.find("Content-Security-Policy"), std::string::npos) << css;
  EXPECT_EQ(body_of(css), "body{margin:0}");
  auto script = served.exchange("GET /__quillon/bridge.js" + get + own_page + "\r\n");
  EXPECT_TRUE(script.starts_with("HTTP/1.1 200 ")) << script;
  // The script holds the __QUILLON__ name but never the token.
  EXPECT_NE(body_of(script).find("__QUILLON__"), std::string::npos);
  EXPECT_EQ(script.find(served.token()), std::string::npos);
  // Paths that would leave the page folder get the page itself, never the file.
  for (const char* path : {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/..%2f..%2fsecret.txt", "/no/such/route"}) {
    auto response = served.exchange(std::string("GET ") + path + get + own_page + "\r\n");
    EXPECT_EQ(response.find("outside"), std::string::npos) << path;
    EXPECT_NE(response.find("<title>Q</title>"), std::string::npos) << path;
  }
  EXPECT_EQ(served.stop(), 0);
}

// Ambiguous heads are refused: two Host headers, or two Content-Lengths that differ.
TEST(BridgeTool, ServeModeRefusesAmbiguousHeads) {
  TempDir temp;
  ServedBridge served(temp);
  ASSERT_GT(served.port(), 0);
  const std::string call = R"({"cmd":"get_snapshot","args":{}})";
  const std::string token = "X-Quillon-Token: " + served.token() + "\r\n";
  const std::string length = "Content-Length: " + std::to_string(call.size()) + "\r\n";
  // First case: two Host headers, the second one foreign. Second case: a correct Content-Length
  // followed by one saying 2.
  const std::string ambiguous[] = {
      "POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\nHost: attacker.example\r\n" + token + length + "\r\n" + call,
      "POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\n" + token + length + "Content-Length: 2\r\n\r\n" + call,
  };
  for (const auto& request : ambiguous) {
    auto response = served.exchange(request);
    EXPECT_TRUE(response.starts_with("HTTP/1.1 400 ")) << response;
  }
  // The same length twice is not a conflict.
  auto repeated = served.exchange("POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\n" + token + length + length + "\r\n" + call);
  // A Content-Length repeated with the same value is served normally.
  EXPECT_TRUE(repeated.starts_with("HTTP/1.1 200 ")) << repeated;
  EXPECT_EQ(served.stop(), 0);
}

// Slow clients cannot keep the page from its answers: more connections than may wait at once send
// a head or a body a byte at a time, reconnecting whenever they are dropped, while the page's own
// requests are served one after another.
TEST(BridgeTool, ServeModeServesThePageWhileSlowClientsHoldOn) {
  TempDir temp;
  ServedBridge served(temp);
  ASSERT_GT(served.port(), 0);
  std::vector<std::string> openings;
  // 96 openings: 48 heads that never finish, and 48 POSTs that promise 1000 body bytes. Together
  // they exceed the number of connections the bridge lets wait.
  for (int i = 0; i < 48; ++i) {
    openings.push_back("GET / HTTP/1.1\r\nHost: " + served.host() + "\r\nX-Slow: ");
    openings.push_back("POST /invoke HTTP/1.1\r\nHost: " + served.host() + "\r\nContent-Length: 1000\r\n\r\n");
  }
  {
    SlowClients slow(served.port(), std::move(openings), std::chrono::milliseconds(100), /*reconnect=*/true);
    const std::string page = "GET /?token=" + served.token() + " HTTP/1.1\r\nHost: " + served.host() + "\r\n\r\n";
    // Twenty page loads, one after another, must each get 200 while the slow connections keep
    // coming back.
    for (int i = 0; i < 20; ++i) {
      auto response = served.exchange(page);
      EXPECT_TRUE(response.starts_with("HTTP/1.1 200 ")) << "request " << i << "\n" << response;
    }
    // A call with the token must still reach the command layer while the slow connections are
    // held.
    auto call = served.post_invoke(R"({"cmd":"get_snapshot","args":{}})", "X-Quillon-Token: " + served.token() + "\r\n");
    EXPECT_EQ(body_of(call), R"({"err":"Sign in to open this workspace."})") << call;
  }
  EXPECT_EQ(served.stop(), 0);
}

// The head, its closing empty line included, may hold 32 KiB; one byte more is refused.
TEST(BridgeTool, ServeModeLimitsTheRequestHeadExactly) {
  TempDir temp;
  ServedBridge served(temp);
  ASSERT_GT(served.port(), 0);
  // The head carries the right token, so a head within the limit gets 200 rather than 403.
  const std::string start = "GET /?token=" + served.token() + " HTTP/1.1\r\nHost: " + served.host() + "\r\nX-Pad: ";
  const struct {
    std::size_t size;
    const char* status;
  } cases[] = {{32 * 1024, "200"}, {32 * 1024 + 1, "413"}, {40 * 1024, "413"}};
  for (const auto& row : cases) {
    // Padding is the size minus the start minus 4 for the closing "\r\n\r\n". Example: with a size
    // of 32768 and a start of length L, the head is L + (32768 − L − 4) + 4 = 32768 bytes.
    const auto head = start + std::string(row.size - start.size() - 4, 'p') + "\r\n\r\n";
    ASSERT_EQ(head.size(), row.size);
    auto response = served.exchange(head);
    // Only the first 200 characters are printed on failure, to keep the log short.
    EXPECT_TRUE(response.starts_with(std::string("HTTP/1.1 ") + row.status + " ")) << row.size << "\n" << response.substr(0, 200);
  }
  EXPECT_EQ(served.stop(), 0);
}

}  // namespace
}  // namespace quillon::testing
