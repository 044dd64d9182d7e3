// The eight commands through the headless shell: argument failures, locks, gates, the update flag,
// the services' answers and the order in which calls are answered.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "bridge_fixture.h"

namespace quillon::testing {
namespace {

// A SaveCustomer mutation with an empty id; the round-trip test expects mutate to answer a fresh
// 32-character id for it.
const Json kCustomer = {{"mutation",
                         {{"kind", "SaveCustomer"},
                          {"customer", {{"id", ""}, {"name", "Brook Stores"}, {"email", ""}, {"address", "1 Main St"}, {"image", ""}}}}}};

// Builds a SaveInvoice mutation for the given customer with one line of quantity 2 at 150.00 and
// no tax. The round-trip test pays 300 against it and reads paid back as 30000, which shows
// amounts come back in hundredths.
Json draft_for(const std::string& customer_id) {
  return {{"mutation",
           {{"kind", "SaveInvoice"},
            {"invoice",
             {{"id", ""},
              {"customer_id", customer_id},
              {"issued_on", "2026-01-10"},
              {"due_on", "2026-02-10"},
              {"notes", ""},
              {"lines", Json::array({{{"description", "Ledger binding"}, {"quantity", "2"}, {"price", "150.00"}, {"tax_rate", "0"}}})}}}}}};
}

// A quote template with no customer and no lines; the workspace test copies it and fills in
// customer_id and one line before saving.
const Json kQuote = {{"record",
                      {{"kind", "quote"},
                       {"name", "Q-1"},
                       {"customer_id", ""},
                       {"issued_on", "2026-01-10"},
                       {"due_on", "2026-01-20"},
                       {"lines", Json::array()}}},
                     {"convert", false}};

// Expects a successful reply whose text parses as a JSON string, and returns that string. On any
// failure it records a test failure and returns an empty string, so the callers' size checks fail
// instead of reading a missing value.
std::string id_of(const CommandReply& reply) {
  EXPECT_TRUE(reply.has_value()) << (reply ? "" : reply.error());
  if (!reply) return {};
  auto parsed = parse_json(reply->text);
  EXPECT_TRUE(parsed.has_value() && parsed->is_string()) << reply->text;
  return parsed && parsed->is_string() ? parsed->get<std::string>() : std::string();
}

// The four commands that take locks, with page arguments that pass their reading.
struct LockedCommand {
  const char* name;
  // Arguments that pass the command's own reading, so any refusal in the table comes from a later
  // step.
  Json args;
};

const LockedCommand kSnapshot{"get_snapshot", Json::object()};
const LockedCommand kData{"workspace_data", Json::object()};
const LockedCommand kMutate{"mutate", kCustomer};
// An item record saved without conversion. Item is a kind workspace_save accepts, unlike the kind
// refused in the workspace test.
const LockedCommand kSave{"workspace_save", {{"record", {{"kind", "item"}, {"name", "Pen"}, {"price", "10"}, {"tax", "0"}}}, {"convert", false}}};

// Each row starts a fresh bridge, sets up one failing condition, calls one command and expects
// either success or an exact refusal text. The texts differ by command: get_snapshot and mutate
// answer "Account service unavailable." where workspace_data and workspace_save answer "Account
// unavailable.".
TEST(Bridge, RefusalsFollowEachCommandsOrderAndTexts) {
  // Listed in the order the commands check them. A row may also set up failures that are checked
  // later, and its expected answer must still be the earlier one.
  enum class Setup { kAccessPoisoned, kSignedOut, kOnboardingOpen, kStorePoisoned, kUpdating };
  struct Row {
    Setup setup;
    const LockedCommand* command;
    const char* answer;  // null: the command goes on and succeeds
  };
  // Kept in a named string so the c_str pointers stored in the rows stay valid for the whole loop.
  const std::string onboarding = std::string(kOnboardingRequired);
  const Row rows[] = {
      {Setup::kAccessPoisoned, &kSnapshot, "Account service unavailable."},
      {Setup::kAccessPoisoned, &kData, "Account unavailable."},
      {Setup::kAccessPoisoned, &kMutate, "Account service unavailable."},
      {Setup::kAccessPoisoned, &kSave, "Account unavailable."},
      {Setup::kSignedOut, &kSnapshot, "Sign in to open this workspace."},
      {Setup::kSignedOut, &kData, "Sign in to open this workspace."},
      {Setup::kSignedOut, &kMutate, "Sign in to open this workspace."},
      {Setup::kSignedOut, &kSave, "Sign in to open this workspace."},
      {Setup::kOnboardingOpen, &kSnapshot, nullptr},
      {Setup::kOnboardingOpen, &kData, nullptr},
      {Setup::kOnboardingOpen, &kMutate, onboarding.c_str()},
      {Setup::kOnboardingOpen, &kSave, onboarding.c_str()},
      {Setup::kStorePoisoned, &kSnapshot, "Database unavailable. Restart Quillon."},
      {Setup::kStorePoisoned, &kData, "Database unavailable."},
      {Setup::kStorePoisoned, &kMutate, "Database unavailable. Restart Quillon."},
      {Setup::kStorePoisoned, &kSave, "Database unavailable."},
      {Setup::kUpdating, &kSnapshot, nullptr},
      {Setup::kUpdating, &kData, nullptr},
      {Setup::kUpdating, &kMutate, "Update installation is in progress. Please wait."},
      {Setup::kUpdating, &kSave, "Please wait for the update to finish."},
  };
  for (const auto& row : rows) {
    // The setup is shown by its enum index, for example 3 for kStorePoisoned.
    SCOPED_TRACE(std::string(row.command->name) + " in setup " + std::to_string(static_cast<int>(row.setup)));
    // A new bridge per row, because poisoning cannot be undone and one row's changes must not
    // reach the next.
    StartedBridge bridge;
    switch (row.setup) {
      case Setup::kAccessPoisoned:
        // Signs in before poisoning, because sign_in needs the lock and asserts that taking it
        // succeeded.
        bridge.sign_in();
        StartedBridge::poison(bridge.access());
        break;
      case Setup::kSignedOut:
        // The later failures are set up too: the first failing step must win.
        StartedBridge::poison(bridge.store());
        bridge.updating().in_progress = true;
        break;
      case Setup::kOnboardingOpen:
        // Leaves onboarding open, so reads go through and only the writes are refused with the
        // onboarding text.
        bridge.sign_in(false);
        break;
      case Setup::kStorePoisoned:
        bridge.sign_in();
        StartedBridge::poison(bridge.store());
        // The update flag is set as well, so a database refusal here shows the store is checked
        // before the update flag.
        bridge.updating().in_progress = true;
        break;
      case Setup::kUpdating:
        bridge.sign_in();
        // Only the update flag is set, so reads succeed and the two writes get their own waiting
        // texts.
        bridge.updating().in_progress = true;
        break;
    }
    auto reply = bridge.call(row.command->name, row.command->args);
    if (row.answer == nullptr) {
      // gtest evaluates the streamed message only when the expectation fails, so error() is never
      // read from a successful reply.
      EXPECT_TRUE(reply.has_value()) << reply.error();
    } else {
      EXPECT_EQ(reply, err(row.answer));
    }
    // A refused write changed nothing.
    if (row.answer != nullptr && row.setup != Setup::kStorePoisoned && row.setup != Setup::kAccessPoisoned) {
      // Clears the sign-in, onboarding and update refusals so the reads below can reach the store.
      bridge.sign_in();
      bridge.updating().in_progress = false;
      // Signed-out rows also poisoned the store, so only the onboarding and updating rows reach
      // these reads.
      if (!bridge.store().is_poisoned()) {
        // An empty snapshot and an empty workspace list show that the refused mutate or save
        // stored nothing.
        EXPECT_EQ(bridge.call("get_snapshot", Json::object()),
                  ok(R"({"customers":[],"invoices":[],"payments":[],"expenses":[]})"));
        EXPECT_EQ(bridge.call("workspace_data", Json::object()), ok("[]"));
      }
    }
  }
}

// Nobody is signed in, and the test itself holds both locks the whole time. A command that took a
// lock would wait and hit the 20-second limit, and the sign-in refusal would come first. Each
// reply is therefore an argument failure.
TEST(Bridge, ArgumentFailuresComeBeforeAnyLock) {
  StartedBridge bridge;  // nobody signed in
  struct Row {
    const char* name;
    Json args;
    std::string answer;
  };
  const Row rows[] = {
      {"mutate", Json::object(), "invalid args `mutation` for command `mutate`: command mutate missing required key mutation"},
      {"mutate", {{"mutation", {{"kind", "Refund"}}}}, ""},
      {"mutate", {{"mutation", {{"kind", "IssueInvoice"}}}}, ""},
      {"workspace_save", {{"convert", false}}, "invalid args `record` for command `workspace_save`: command workspace_save missing required key record"},
      {"workspace_save", {{"record", Json::object()}}, "invalid args `convert` for command `workspace_save`: command workspace_save missing required key convert"},
      {"workspace_save", {{"record", Json::object()}, {"convert", "true"}},
       "invalid args `convert` for command `workspace_save`: invalid type: string \"true\", expected a boolean"},
      {"workspace_save", {{"record", Json::object()}, {"convert", 1}},
       "invalid args `convert` for command `workspace_save`: invalid type: integer `1`, expected a boolean"},
  };
  // Both locks are held elsewhere the whole time: an answer at all shows no lock was taken.
  auto access = bridge.access().lock();
  auto store = bridge.store().lock();
  ASSERT_TRUE(access && store);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.args.dump());
    // The promise is held in a shared pointer, so the responder lambda can be copied while every
    // copy still fulfils the same promise.
    auto answer = std::make_shared<std::promise<CommandReply>>();
    auto future = answer->get_future();
    // Posted rather than invoked, so a command stuck on a held lock shows up as a timeout at the
    // wait below instead of hanging the test.
    bridge.shell().post(row.name, row.args, Responder([answer](CommandReply reply) { answer->set_value(std::move(reply)); }));
    ASSERT_EQ(future.wait_for(20s), std::future_status::ready);
    auto reply = future.get();
    ASSERT_FALSE(reply.has_value());
    // Rows with an empty answer, such as the unknown kind Refund and IssueInvoice without an id,
    // are checked only on the mutate prefix.
    if (row.answer.empty()) {
      EXPECT_TRUE(reply.error().starts_with("invalid args `mutation` for command `mutate`: ")) << reply.error();
    } else {
      EXPECT_EQ(reply.error(), row.answer);
    }
  }
}

// A value from the page echoed into a message keeps its first 100 characters, however long it is.
TEST(Bridge, EchoedValuesAreCutShort) {
  StartedBridge bridge;
  bridge.sign_in();
  std::string value;
  for (int i = 0; i < 500'000; ++i) value += "\u00e9";  // a megabyte of two-byte characters
  std::string shown;
  // The expected echo is 100 two-byte characters, which is 200 bytes, followed by an ellipsis. The
  // cut counts characters, so it never splits a character.
  for (int i = 0; i < 100; ++i) shown += "\u00e9";
  shown += "\u2026";
  // The seven mutation kinds, which the unknown-variant message lists in full after the cut kind.
  const std::string variants = "`SaveCustomer`, `SaveInvoice`, `IssueInvoice`, `CancelInvoice`, `AddPayment`, `AddExpense`, `ReverseExpense`";
  struct Row {
    std::string name;
    Json args;
    std::string answer;
  };
  // The long value is echoed from five places: the command name, a boolean argument, a mutation
  // tag, a whole mutation and a nested customer.
  const Row rows[] = {
      {value, Json::object(), "Command " + shown + " not found"},
      {"workspace_save", {{"record", Json::object()}, {"convert", value}},
       "invalid args `convert` for command `workspace_save`: invalid type: string \"" + shown + "\", expected a boolean"},
      {"mutate", {{"mutation", {{"kind", value}}}},
       "invalid args `mutation` for command `mutate`: unknown variant `" + shown + "`, expected one of " + variants},
      {"mutate", {{"mutation", value}},
       "invalid args `mutation` for command `mutate`: invalid type: string \"" + shown +
           "\", expected internally tagged enum Mutation"},
      {"mutate", {{"mutation", {{"kind", "SaveCustomer"}, {"customer", value}}}},
       "invalid args `mutation` for command `mutate`: invalid type: string \"" + shown + "\", expected struct Customer"},
  };
  for (const Row& row : rows) {
    // Each expected answer is well under 400 bytes, so an equal prefix also shows that nothing
    // follows the ellipsis.
    auto reply = bridge.call(row.name, row.args);
    ASSERT_FALSE(reply.has_value()) << row.answer;
    // Compared on a prefix longer than the answer, so that a failure does not print a megabyte.
    EXPECT_EQ(reply.error().substr(0, 400), row.answer);
  }
}

// The record argument is read as any JSON value, so a quote id that is not text passes argument
// reading. It is refused as "Choose a quotation." only after the sign-in check, the update flag
// and the store lock.
TEST(Bridge, ConvertWithoutATextIdIsRefusedOnlyAfterTheGateTheLockAndTheUpdateCheck) {
  const Json args = {{"record", {{"kind", "quote"}, {"id", 42}}}, {"convert", true}};
  StartedBridge bridge;
  EXPECT_EQ(bridge.call("workspace_save", args), err("Sign in to open this workspace."));
  bridge.sign_in();
  bridge.updating().in_progress = true;
  EXPECT_EQ(bridge.call("workspace_save", args), err("Please wait for the update to finish."));
  bridge.updating().in_progress = false;
  // Five records without a usable text id: a number id, no id, a null id, a bare string and an
  // array. All of them get the same answer, so the record need not even be an object.
  for (const Json& record : {Json{{"kind", "quote"}, {"id", 42}}, Json{{"kind", "quote"}}, Json{{"id", nullptr}}, Json("q1"), Json::array({"q1"})}) {
    EXPECT_EQ(bridge.call("workspace_save", {{"record", record}, {"convert", true}}), err("Choose a quotation.")) << record;
  }
  // The store is poisoned last because it cannot be undone. The refusal switching to the database
  // text shows the store lock is taken before the id is read.
  StartedBridge::poison(bridge.store());
  EXPECT_EQ(bridge.call("workspace_save", args), err("Database unavailable."));
}

TEST(Bridge, TheLedgerRoundTripAnswersIdsAndTheSnapshot) {
  StartedBridge bridge;
  bridge.sign_in();
  const auto customer = id_of(bridge.call("mutate", kCustomer));
  // Ids the ledger hands out are 32 characters long.
  ASSERT_EQ(customer.size(), 32u);
  const auto invoice = id_of(bridge.call("mutate", draft_for(customer)));
  ASSERT_EQ(invoice.size(), 32u);
  // Issuing a draft answers the invoice's own id.
  EXPECT_EQ(id_of(bridge.call("mutate", {{"mutation", {{"kind", "IssueInvoice"}, {"id", invoice}}}})), invoice);
  const Json payment = {{"mutation",
                         {{"kind", "AddPayment"},
                          {"request_id", "7c1e9a52-0f43-4d2b-9d8e-5a6f1b2c3d4e"},
                          {"invoice_id", invoice},
                          {"amount", "300"},
                          {"paid_on", "2026-01-11"},
                          {"method", "Cash"},
                          {"reference", ""}}}};
  const auto paid = id_of(bridge.call("mutate", payment));
  // The second call reuses the same request_id. It answers the first payment's id, and the
  // snapshot still holds one payment.
  EXPECT_EQ(id_of(bridge.call("mutate", payment)), paid);  // a replay answers the same id
  // The invoice is already issued, so a second issue is refused.
  EXPECT_EQ(bridge.call("mutate", {{"mutation", {{"kind", "IssueInvoice"}, {"id", invoice}}}}), err("Only a draft can be issued."));

  auto snapshot = bridge.call("get_snapshot", Json::object());
  ASSERT_TRUE(snapshot.has_value());
  // The service's own text reaches the page unchanged, key order included.
  EXPECT_TRUE(snapshot->text.starts_with(R"({"customers":[)")) << snapshot->text;
  auto parsed = parse_json(snapshot->text);
  ASSERT_TRUE(parsed.has_value());
  ASSERT_EQ((*parsed)["invoices"].size(), 1u);
  EXPECT_EQ((*parsed)["invoices"][0]["status"], "Issued");
  // The payment of 300 comes back as 30000 hundredths, which equals the invoice total of 2 ×
  // 150.00.
  EXPECT_EQ((*parsed)["invoices"][0]["paid"], 30000);
  EXPECT_EQ((*parsed)["payments"].size(), 1u);
}

TEST(Bridge, WorkspaceRecordsSaveListAndConvert) {
  StartedBridge bridge;
  bridge.sign_in();
  const auto customer = id_of(bridge.call("mutate", kCustomer));
  Json quote = kQuote;
  quote["record"]["customer_id"] = customer;
  // One line of 1 × 99.50 with no tax, which the list below reports as a total of 9950.
  quote["record"]["lines"] = Json::array({{{"description", "Binding"}, {"quantity", "1"}, {"price", "99.50"}, {"tax_rate", "0"}}});
  const auto quote_id = id_of(bridge.call("workspace_save", quote));
  ASSERT_EQ(quote_id.size(), 32u);
  // An unknown record kind passes argument reading and is refused by the save itself.
  EXPECT_EQ(bridge.call("workspace_save", {{"record", {{"kind", "planet"}, {"name", "x"}}}, {"convert", false}}),
            err("Unsupported record type."));

  // Conversion goes by the id alone: the kind "ignored" is not read.
  const auto invoice = id_of(bridge.call("workspace_save", {{"record", {{"id", quote_id}, {"kind", "ignored"}}}, {"convert", true}}));
  ASSERT_EQ(invoice.size(), 32u);
  // Converting again answers the same draft.
  EXPECT_EQ(id_of(bridge.call("workspace_save", {{"record", {{"id", quote_id}}}, {"convert", true}})), invoice);

  auto listed = bridge.call("workspace_data", Json::object());
  ASSERT_TRUE(listed.has_value());
  auto records = parse_json(listed->text);
  ASSERT_TRUE(records.has_value() && records->is_array());
  // Only the quote is listed, and the draft it became is linked through its invoice_id.
  ASSERT_EQ(records->size(), 1u);
  EXPECT_EQ((*records)[0]["id"], quote_id);
  EXPECT_EQ((*records)[0]["invoice_id"], invoice);
  EXPECT_EQ((*records)[0]["total"], 9950);
}

// The test holds the account lock while an account status call and 150 posted calls from six
// threads arrive. Each call gets a sequence number under the arrival mutex, in the same order it
// is posted. At most one answer may come before the lock is released. After release, every call
// must succeed and be answered in sequence order.
TEST(Bridge, ImmediateCallsWaitForAnAccountHolderAndAreAnsweredInArrivalOrder) {
  StartedBridge bridge;
  bridge.sign_in();
  constexpr int kThreads = 6;
  constexpr int kCallsPerThread = 25;
  std::mutex arrival;
  int next_seq = 0;
  int expenses_sent = 0;
  std::mutex answers_mutex;
  std::vector<int> answered;
  std::vector<std::string> failures;
  std::promise<void> all_answered;
  const char* kinds[] = {"get_snapshot", "workspace_data", "mutate", "auth_window"};

  // Holds AccessStore as a long account action would, while the calls arrive.
  auto held = std::make_unique<PoisonLock<AccessStore>::Guard>(std::move(*bridge.access().lock()));
  // Started while the lock is held, so it waits behind the test's guard and must still succeed
  // once the guard is released.
  auto account_status = std::async(std::launch::async, [&] {
    return bridge.call("account_action", {{"action", "status"}, {"input", Json::object()}});
  });

  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&, t] {
      for (int i = 0; i < kCallsPerThread; ++i) {
        // (t + i) % 4 rotates the kinds, so every thread sends all four kinds in turn.
        const char* name = kinds[(t + i) % 4];
        Json args = Json::object();
        if (std::string_view(name) == "mutate") {
          args = {{"mutation",
                   {{"kind", "AddExpense"},
                    {"request_id", "req-" + std::to_string(t) + "-" + std::to_string(i)},
                    {"description", "Paper"},
                    {"category", "Office"},
                    {"amount", "12.50"},
                    {"paid_on", "2026-01-05"},
                    {"method", "Card"}}}};
        } else if (std::string_view(name) == "auth_window") {
          args = {{"action", "drag"}};
        }
        // The mutex is held across the post, so sequence numbers match the order in which the
        // shell received the calls.
        std::lock_guard order(arrival);
        const int seq = next_seq++;
        if (std::string_view(name) == "mutate") ++expenses_sent;
        bridge.shell().post(name, args, Responder([&, seq](CommandReply reply) {
          std::lock_guard lock(answers_mutex);
          answered.push_back(seq);
          if (!reply) failures.push_back(reply.error());
          // The 150th answer fulfils the promise. This happens once, because the count only grows.
          if (answered.size() == kThreads * kCallsPerThread) all_answered.set_value();
        }));
      }
    });
  }
  for (auto& sender : senders) sender.join();
  {
    // The first call needing the lock waits, and every call behind it waits its turn.
    std::lock_guard lock(answers_mutex);
    // All senders have posted by now, but the lock is still held.
    EXPECT_LE(answered.size(), 1u);
  }
  // Releasing the guard lets the waiting status call and the queued calls run.
  held.reset();
  ASSERT_EQ(all_answered.get_future().wait_for(60s), std::future_status::ready);
  std::vector<int> expected(kThreads * kCallsPerThread);
  for (int i = 0; i < static_cast<int>(expected.size()); ++i) expected[i] = i;
  EXPECT_EQ(answered, expected);
  EXPECT_TRUE(failures.empty()) << failures.front();
  auto status = account_status.get();
  EXPECT_TRUE(status.has_value()) << status.error();

  auto snapshot = parse_json(bridge.call("get_snapshot", Json::object())->text);
  ASSERT_TRUE(snapshot.has_value());
  // Each posted AddExpense has a distinct request id and adds exactly one expense.
  EXPECT_EQ((*snapshot)["expenses"].size(), static_cast<std::size_t>(expenses_sent));
}

TEST(Bridge, AccountActionArgumentsAndAnswers) {
  StartedBridge bridge;
  struct Row {
    Json args;
    std::string answer;
  };
  const Row rows[] = {
      {{{"input", Json::object()}}, "invalid args `action` for command `account_action`: command account_action missing required key action"},
      {{{"action", "status"}}, "invalid args `input` for command `account_action`: command account_action missing required key input"},
      {{{"action", 3}, {"input", Json::object()}}, "invalid args `action` for command `account_action`: invalid type: integer `3`, expected a string"},
      {{{"action", "teleport"}, {"input", Json::object()}}, "Unknown account action."},
  };
  // "teleport" passes argument reading and is refused when the action is looked up.
  for (const auto& row : rows) EXPECT_EQ(bridge.call("account_action", row.args), err(row.answer)) << row.args;

  // A null input is present: status ignores it and answers the view, signed out.
  auto status = bridge.call("account_action", {{"action", "status"}, {"input", nullptr}});
  ASSERT_TRUE(status.has_value()) << status.error();
  EXPECT_TRUE(status->text.starts_with(R"({"config":{)")) << status->text;
  auto view = parse_json(status->text);
  ASSERT_TRUE(view.has_value());
  EXPECT_TRUE((*view)["user"].is_null());
  // Signed out, the view reports a null user and that writing is not allowed.
  EXPECT_EQ((*view)["canWrite"], false);

  // With the account lock poisoned, even the status action is refused.
  StartedBridge::poison(bridge.access());
  EXPECT_EQ(bridge.call("account_action", {{"action", "status"}, {"input", Json::object()}}), err("Account service unavailable."));
}

// install_update reports its argument errors even though nobody is signed in. check_update takes
// no arguments and is refused at the sign-in check.
TEST(Bridge, UpdateCommandsReadTheirArgumentsInTheirTask) {
  StartedBridge bridge;
  EXPECT_EQ(bridge.call("install_update", Json::object()),
            err("invalid args `version` for command `install_update`: command install_update missing required key version"));
  EXPECT_EQ(bridge.call("install_update", {{"version", 2}}),
            err("invalid args `version` for command `install_update`: invalid type: integer `2`, expected a string"));
  EXPECT_EQ(bridge.call("check_update", Json::object()), err("Sign in to open this workspace."));
}

}  // namespace
}  // namespace quillon::testing
