// The report export in the real window: "Export CSV" on the Overview saves the period's file into
// the Downloads folder under its range name, with the byte-order mark, every cell quoted and
// CR LF line ends.
#include <gtest/gtest.h>

#include <thread>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

// Signs in, then records a customer, an issued invoice, a payment and an expense dated today
// through the page's own bridge; answers the report range's two ends as the page computes them.
constexpr const char* kSeed = R"(
  const [email, password] = arguments;
  const invoke = (name, args) => window.__QUILLON__.invoke(name, args);
  const mutate = (mutation) => invoke('mutate', {mutation});
  const pad = (n) => String(n).padStart(2, '0');
  const now = new Date();
  const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
  (async () => {
    await invoke('account_action', {action: 'local_login', input: {email, password, rememberSession: true}});
    const customer = await mutate({kind: 'SaveCustomer', customer: {id: '', name: 'Ann "A" Lee', email: '', address: ''}});
    const invoice = await mutate({kind: 'SaveInvoice', invoice: {id: '', customer_id: customer, issued_on: today,
      due_on: today, notes: '', lines: [{description: 'Consulting', quantity: '1', price: '123.45', tax_rate: '0'}]}});
    await mutate({kind: 'IssueInvoice', id: invoice});
    await mutate({kind: 'AddPayment', request_id: crypto.randomUUID(), invoice_id: invoice, amount: '50.00',
      paid_on: today, method: 'Cash', reference: ''});
    await mutate({kind: 'AddExpense', request_id: crypto.randomUUID(), description: '=Paper, A4', category: 'Office',
      amount: '12.50', paid_on: today, method: 'Cash'});
    done({from: today.slice(0, 8) + '01', to: today});
  })().catch((e) => done({error: String(e)}));)";

class ReportWindow : public SignedInWindow {
 protected:
  ReportWindow() : SignedInWindow("report") {}
};

TEST_F(ReportWindow, ExportCsvSavesThePeriodIntoDownloads) {
  ASSERT_NO_FATAL_FAILURE(start_with_account());

  const nlohmann::json range = driver_->execute_async(kSeed, {kEmail, kPassword});
  ASSERT_TRUE(range.contains("from")) << range.dump();
  const std::string from = range["from"], to = range["to"];

  // The remembered session opens the workspace on the Overview once the page starts again.
  driver_->execute("location.reload(); return true;");
  const std::string export_button =
      "return [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Export CSV') ?? null;";
  ASSERT_TRUE(wait_until([&] {
    const auto ready = driver_->execute("const b = (() => {" + export_button + "})(); return !!b && !b.disabled;");
    return ready == true;
  }, kStartBudget)) << "the Overview's export button never became available";
  ASSERT_NO_FATAL_FAILURE(wait_for_main_window());
  std::this_thread::sleep_for(500ms);
  display_->screenshot("overview-report-window.png");
  ASSERT_TRUE(driver_->click("//button[normalize-space(.)='Export CSV']", "xpath")) << driver_->last_error();

  const fs::path file = home_.downloads() / ("corvane-report-" + from + "-" + to + ".csv");
  ASSERT_TRUE(wait_until([&] { return fs::exists(file) && fs::file_size(file) > 0; }, kStepBudget)) << file;
  std::string bytes;
  ASSERT_TRUE(wait_until([&] {
    bytes = read_file(file);
    return bytes.ends_with("\"12.50\"");
  }, kStepBudget)) << bytes;
  EXPECT_EQ(bytes,
            "\xEF\xBB\xBF\"Type\",\"Date\",\"Reference\",\"Description\",\"Amount LKR\"\r\n"
            "\"Invoice subtotal\",\"" + to + "\",\"INV-00001\",\"Ann \"\"A\"\" Lee\",\"123.45\"\r\n"
            "\"Payment\",\"" + to + "\",\"INV-00001\",\"Cash\",\"50.00\"\r\n"
            "\"Expense\",\"" + to + "\",\"Office\",\"'=Paper, A4\",\"12.50\"");
}

}  // namespace
}  // namespace quillon::window_test
