// The record pages in the real window: the reminder copied to the system clipboard, a bill paid
// through the web view's own prompt, and the statement CSV saved in the Downloads folder.
#include <gtest/gtest.h>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

// Saved as the business record's name and expected back inside the copied reminder text, so both
// places must agree.
constexpr const char* kBusinessName = "Window Traders";

// Fixture whose helpers send commands straight to the back end through driver_ and then check what
// the real window draws.
class RecordsWindow : public SignedInWindow {
 protected:
  RecordsWindow() : SignedInWindow("records") {}
  void SetUp() override {
    // The base setup must succeed before signing in; a fatal failure in either step returns from
    // SetUp, and the test body is then skipped.
    ASSERT_NO_FATAL_FAILURE(SignedInWindow::SetUp());
    ASSERT_NO_FATAL_FAILURE(start_signed_in(false));
  }

  // An answer of a command sent from the page, which must succeed.
  nlohmann::json ok(const std::string& name, const nlohmann::json& args) {
    const nlohmann::json answer = driver_->invoke(name, args);
    EXPECT_TRUE(answer.contains("ok")) << name << ": " << answer.dump();
    // A failed answer is only recorded, so the test goes on with a null value in place of the
    // missing "ok" member.
    return answer.value("ok", nlohmann::json());
  }

  // The workspace drawn with what the back end holds now, in the main window once it is shown.
  void show_workspace() {
    // Data saved through commands reaches the page only after this reload, and business data is
    // awaited only once the main window is alone on screen.
    ASSERT_NO_FATAL_FAILURE(reload_until(".app"));
    ASSERT_TRUE(wait_until([&] { return display_->visible_windows(kMainTitle).size() == 1; }, kStartBudget));
    ASSERT_NO_FATAL_FAILURE(wait_for_business_data());
  }

  void open_page(const std::string& name) {
    // The name must match the navigation button's aria-label exactly, and the page counts as open
    // only when its heading shows that same text.
    ASSERT_TRUE(click_when_found("nav[aria-label='Main navigation'] button[aria-label='" + name + "']"))
        << driver_->last_error();
    ASSERT_TRUE(wait_until(
        [&] { return driver_->execute("return document.querySelector('.page-title h1')?.textContent") == name; },
        kStepBudget));
  }

  bool shows(const std::string& text) {
    // Comparing with true makes any non-boolean answer from the script count as not shown.
    return driver_->execute("return document.body.innerText.includes(arguments[0])", {text}) == true;
  }
};

TEST_F(RecordsWindow, StatementReminderGoesToTheClipboardAndTheCsvToDownloads) {
  ok("workspace_save", {{"record", {{"id", "business"}, {"kind", "business"}, {"name", kBusinessName}}}, {"convert", false}});
  // The returned string is used as the invoice's customer_id below.
  const std::string customer =
      mutate({{"kind", "SaveCustomer"}, {"customer", {{"id", ""}, {"name", "Anura Silva"}, {"email", ""}, {"address", ""}}}});
  const std::string invoice = mutate(
      {{"kind", "SaveInvoice"},
       {"invoice",
        {{"id", ""}, {"customer_id", customer}, {"issued_on", "2026-01-05"}, {"due_on", "2026-01-20"}, {"notes", ""},
         {"lines", {{{"description", "Work"}, {"quantity", "1"}, {"price", "1250.00"}, {"tax_rate", "0"}}}}}}});
  mutate({{"kind", "IssueInvoice"}, {"id", invoice}});
  // The invoice totals 1250.00 and 250.00 is paid, so the statement and reminder should show a
  // balance of 1,000.00.
  mutate({{"kind", "AddPayment"}, {"request_id", "5b0c1f7e-0d5e-4a55-9e39-3d1c8c2b7a10"}, {"invoice_id", invoice},
          {"amount", "250.00"}, {"paid_on", "2026-01-06"}, {"method", "Cash"}, {"reference", ""}});
  ASSERT_NO_FATAL_FAILURE(show_workspace());
  ASSERT_NO_FATAL_FAILURE(open_page("Customer statements"));
  // The customer is chosen once the list offers it.
  ASSERT_TRUE(wait_until([&] {
    // Returns false until the customer is among the options, so wait_until retries; the bubbling
    // change event lets the page's own handler react to the new value.
    return driver_->execute(R"(
      const select = document.querySelector('.statement-customer select');
      if (!select || ![...select.options].some((o) => o.value === arguments[0])) return false;
      select.value = arguments[0];
      select.dispatchEvent(new Event('change', { bubbles: true }));
      return true;)",
                            {customer}) == true;
  }, kStepBudget));
  ASSERT_TRUE(wait_until([&] { return shows("Payment reminder draft"); }, kStepBudget));

  ASSERT_TRUE(driver_->click("//button[normalize-space()='Copy reminder']", "xpath")) << driver_->last_error();
  ASSERT_TRUE(wait_until([&] { return shows("Reminder copied."); }, kStepBudget)) << "the clipboard refused the text";
  // Reads the clipboard back from the test's display, outside the web view.
  const std::string copied = run_capture({"xclip", "-selection", "clipboard", "-o"}, {{"DISPLAY", display_->name()}});
  EXPECT_TRUE(copied.starts_with("Hello Anura Silva, your outstanding balance with Window Traders is ")) << copied;
  EXPECT_NE(copied.find("1,000.00. Please let us know if you need a copy of an invoice. Thank you."), std::string::npos) << copied;
  EXPECT_EQ(copied.find('\n'), std::string::npos) << "one line";
  display_->screenshot("records-window-statement.png");

  ASSERT_TRUE(driver_->click("//button[normalize-space()='Export statement']", "xpath")) << driver_->last_error();
  // The file name carries the export date, not the invoice dates.
  const fs::path csv = home_.downloads() / ("customer-statement-" + today() + ".csv");
  ASSERT_TRUE(wait_until([&] { return fs::exists(csv) && !read_file(csv).empty(); }, kStepBudget));
  // The invoice number is read from the first table cell because the back end assigns it.
  const std::string number =
      driver_->execute("return document.querySelector('.universal-panel tbody td').textContent").get<std::string>();
  EXPECT_TRUE(wait_until(
      [&] {
        // Polled, since the file may still be growing: byte-order mark, every cell quoted, CR LF
        // between rows and no line end after the last row.
        return read_file(csv) == "\xEF\xBB\xBF\"Invoice\",\"Invoice date\",\"Due date\",\"Total LKR\",\"Paid LKR\",\"Balance LKR\"\r\n\"" +
                                     number + "\",\"2026-01-05\",\"2026-01-20\",\"1250.00\",\"250.00\",\"1000.00\"";
      },
      kStepBudget))
      << read_file(csv);
}

TEST_F(RecordsWindow, PayBillAnswersTheWebViewsPrompt) {
  // The new supplier's id links the bill to it.
  const std::string supplier =
      ok("workspace_save", {{"record", {{"id", ""}, {"kind", "supplier"}, {"name", "ACME Traders"}}}, {"convert", false}})
          .get<std::string>();
  // A bill of 100.00 with 40 already paid leaves the 60.00 balance the prompt must name.
  ok("workspace_save", {{"record",
                         {{"id", ""}, {"kind", "bill"}, {"name", "INV-7781"}, {"supplier_id", supplier},
                          {"supplier_name", "ACME Traders"}, {"amount", "100.00"}, {"paid_amount", "40"},
                          {"status", "Partial"}, {"issued_on", "2026-01-05"}, {"due_on", "2026-02-05"}}},
                        {"convert", false}});
  ASSERT_NO_FATAL_FAILURE(show_workspace());
  ASSERT_NO_FATAL_FAILURE(open_page("Supplier bills"));

  ASSERT_TRUE(click_when_found("//button[normalize-space()='Pay bill']", "xpath")) << driver_->last_error();
  std::optional<std::string> question;
  ASSERT_TRUE(wait_until([&] { return (question = driver_->dialog_text()).has_value(); }, kStepBudget)) << "no prompt";
  EXPECT_TRUE(question->starts_with("Record payment for INV-7781 (Balance: ")) << *question;
  EXPECT_TRUE(question->ends_with("60.00):\nEnter amount in LKR:")) << *question;
  // Answering 100 brings the paid amount from 40 to 140.00, which the test expects to mark the
  // bill Paid.
  ASSERT_TRUE(driver_->accept_dialog("100")) << driver_->last_error();

  // The button disappears once nothing is left to pay on the bill.
  ASSERT_TRUE(wait_until([&] { return !shows("Pay bill"); }, kStepBudget));
  const nlohmann::json records = ok("workspace_data", nlohmann::json::object());
  ASSERT_EQ(records.size(), 2u);
  // Of the two saved records, the bill is expected first in the answer.
  const nlohmann::json& bill = records.at(0);
  EXPECT_EQ(bill.at("paid_amount"), "140.00");
  EXPECT_EQ(bill.at("status"), "Paid");
  display_->screenshot("records-window-bills.png");
}

TEST_F(RecordsWindow, EveryRecordPageDrawsItsPanel) {
  ASSERT_NO_FATAL_FAILURE(show_workspace());
  for (const std::string page : {"Products & services", "Suppliers", "Quotations", "Recurring invoices", "Credit notes",
                                 "Customer statements"}) {
    SCOPED_TRACE(page);
    ASSERT_NO_FATAL_FAILURE(open_page(page));
    // Each page counts as drawn once its panel heading exists.
    EXPECT_TRUE(wait_until([&] { return driver_->execute("return !!document.querySelector('.universal-panel .panel-head h2')") == true; },
                           kStepBudget));
  }
}

}  // namespace
}  // namespace quillon::window_test
