// An issued invoice in the real window: printed through the window's print path to a PDF that
// holds the invoice alone (A4, and the receipt as a 78 mm column), and shared by WhatsApp and
// e-mail, whose links reach the desktop's opener (a stand-in xdg-open that writes them down).
// Invoices of a business with its setup filled in: a short one prints on one sheet, the closing
// line stays with the notes, and a long one, on A4 or as a receipt, breaks between rows with the
// head on every sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

constexpr double kPointsPerMm = 72.0 / 25.4;

// encodeURIComponent, written out independently of the page.
std::string encode_component(std::string_view text) {
  static constexpr std::string_view kKept = "-_.!~*'()";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || kKept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string plain_line(int line) { return "Ceylon black tea, 1 kg pack " + std::to_string(line); }

// The horizontal extent of the words on the first page, in points: pdftotext's bounding boxes.
std::pair<double, double> text_extent(const fs::path& pdf) {
  const std::string html = run_capture({"pdftotext", "-bbox", "-f", "1", "-l", "1", pdf.string(), "-"});
  double left = 1e9, right = -1e9;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const auto number = [&](const char* key) {
      const size_t start = html.find(key, at) + std::strlen(key);
      return std::stod(html.substr(start, html.find('"', start) - start));
    };
    left = std::min(left, number("xMin=\""));
    right = std::max(right, number("xMax=\""));
  }
  return {left, right};
}

class InvoiceWindow : public SignedInWindow {
 protected:
  InvoiceWindow() : SignedInWindow("invoice") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SignedInWindow::SetUp());
    fs::create_directories(work_ / "bin");
    // The stand-in opener writes down each address it is given, one per line.
    opened_ = work_ / "opened.txt";
    const fs::path opener = work_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    pdf_ = work_ / "printed.pdf";
  }

  // The program, signed in. `print_to_file`: the automation build's own print target, else the
  // print dialog is shown as to a user.
  void start(bool print_to_file = true) {
    const char* path = std::getenv("PATH");
    start_signed_in(false, {{"QUILLON_PRINT_TO_FILE", print_to_file ? pdf_.string() : ""},
                            {"PATH", (work_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
  }

  // An issued invoice of 100.00 with 40.00 paid, open in the main window once it is shown.
  void open_issued_invoice() {
    const std::string customer = mutate({{"kind", "SaveCustomer"},
                                         {"customer", {{"id", ""}, {"name", "Ann & Sons Café"},
                                                       {"email", "accounts+ann@sons.lk"}, {"address", "7 Lake Road\nKandy"}}}});
    const std::string invoice = mutate(
        {{"kind", "SaveInvoice"},
         {"invoice",
          {{"id", ""}, {"customer_id", customer}, {"issued_on", "2026-01-05"}, {"due_on", "2099-01-20"}, {"notes", "Net 14"},
           {"lines", {{{"description", "Garden design"}, {"quantity", "1"}, {"price", "100.00"}, {"tax_rate", "0"}}}}}}});
    mutate({{"kind", "IssueInvoice"}, {"id", invoice}});
    mutate({{"kind", "AddPayment"}, {"request_id", "0f7d7c84-3b8e-4f0e-9a5b-8f2b1d6c4e21"}, {"invoice_id", invoice},
            {"amount", "40.00"}, {"paid_on", "2026-01-06"}, {"method", "Cash"}, {"reference", ""}});
    ASSERT_NO_FATAL_FAILURE(open_first_invoice());
  }

  // Draws the workspace with the back end's invoices and opens the first one, once the main window is shown.
  void open_first_invoice() {
    ASSERT_NO_FATAL_FAILURE(reload_until(".app"));
    ASSERT_TRUE(wait_until([&] { return display_->visible_windows(kMainTitle).size() == 1; }, kStartBudget));
    ASSERT_TRUE(click_when_found("nav[aria-label='Main navigation'] button[aria-label='Invoices']")) << driver_->last_error();
    ASSERT_TRUE(click_when_found("//button[normalize-space()='Open']", "xpath")) << driver_->last_error();
    ASSERT_TRUE(wait_until([&] { return driver_->execute("return !!document.getElementById('print-invoice')") == true; },
                           kStepBudget));
  }

  // Switches the document to the receipt and waits until the page draws it.
  void show_receipt() {
    ASSERT_TRUE(click_when_found("//button[normalize-space()='Thermal POS receipt']", "xpath")) << driver_->last_error();
    ASSERT_TRUE(wait_until([&] { return driver_->finds(".thermal-meta"); }, kStepBudget));
  }

  // The text of an element that must be there.
  std::string shown_text_of(const std::string& selector) { return text_of(selector).get<std::string>(); }
  // As a PDF's text holds it: the money format's no-break spaces become plain ones.
  std::string printed_text_of(const std::string& selector) {
    std::string text = shown_text_of(selector);
    for (size_t at; (at = text.find("\u00a0")) != std::string::npos;) text.replace(at, 2, " ");
    return text;
  }

  // Prints with the page's own button and answers the PDF's text once the file is complete.
  std::string print(const std::string& button, const std::string& picture) {
    fs::remove(pdf_);
    EXPECT_TRUE(driver_->click("//button[normalize-space()='" + button + "']", "xpath")) << driver_->last_error();
    EXPECT_TRUE(wait_until([&] { return run_capture({"pdfinfo", pdf_.string()}).find("Pages:") != std::string::npos; },
                           kStepBudget))
        << "no PDF printed";
    // A picture of the printed page, to look at beside the screenshots.
    fs::create_directories(screenshot_folder());
    run_capture({"pdftoppm", "-png", "-r", "60", "-singlefile", pdf_.string(), (screenshot_folder() / picture).string()});
    return run_capture({"pdftotext", "-layout", pdf_.string(), "-"});
  }

  // Saves a draft for `customer_` of `count` lines with the notes (a new one when `id` is empty);
  // answers its id. `description` gives each line's text from its number.
  std::string save_draft(const std::string& id, int count, const std::string& notes,
                         const std::function<std::string(int)>& description) {
    nlohmann::json lines = nlohmann::json::array();
    for (int line = 1; line <= count; ++line) {
      lines.push_back({{"description", description(line)}, {"quantity", "2"}, {"price", "1250.00"}, {"tax_rate", "8"}});
    }
    return mutate({{"kind", "SaveInvoice"},
                   {"invoice",
                    {{"id", id}, {"customer_id", customer_}, {"issued_on", "2026-03-02"}, {"due_on", "2026-03-16"},
                     {"notes", notes}, {"lines", lines}}}});
  }

  // The print dialog's window once it is shown, or empty when none came up.
  std::string wait_for_print_dialog() {
    std::vector<std::string> dialogs;
    wait_until([&] { return !(dialogs = display_->visible_windows("^Print$")).empty(); }, kStepBudget);
    return dialogs.empty() ? std::string() : dialogs.front();
  }

  // Gives the print up with Escape, as a user would; answers whether the dialog went.
  bool dismiss_print_dialog(const std::string& dialog) {
    display_->xdotool({"windowactivate", "--sync", dialog});
    display_->xdotool({"key", "Escape"});
    return wait_until([&] { return display_->visible_windows("^Print$").empty(); }, kStepBudget);
  }

  fs::path opened_, pdf_;
  std::string customer_;  // whom save_draft bills
};

TEST_F(InvoiceWindow, PrintsTheInvoiceAloneOnA4) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_issued_invoice());
  const std::string number = shown_text_of(".invoice-top strong");
  const std::string total = printed_text_of(".invoice-totals .total strong");
  const std::string balance = printed_text_of(".invoice-totals p:last-child strong");
  display_->screenshot("invoices-window-document.png");

  const std::string a4 = print("Print Invoice", "invoices-window-print-a4");
  EXPECT_NE(run_capture({"pdfinfo", pdf_.string()}).find("595 x 842 pts (A4)"), std::string::npos);
  EXPECT_NE(run_capture({"pdfinfo", pdf_.string()}).find("Pages:           1"), std::string::npos);
  for (const std::string& expected : {number, std::string("Ann & Sons Café"), std::string("Garden design"), total,
                                      balance, std::string("Net 14")}) {
    EXPECT_NE(a4.find(expected), std::string::npos) << expected << " missing from:\n" << a4;
  }
  for (const char* frame : {"Main navigation", "Overview", "Customer statements", "Notifications", "Back to invoices",
                            "Print Invoice", "WhatsApp", "Record payment", "Workspace settings", "New invoice"}) {
    EXPECT_EQ(a4.find(frame), std::string::npos) << frame << " printed:\n" << a4;
  }
  // The 14 mm margins: the document's left edge, nothing printed into the margin.
  const auto [a4_left, a4_right] = text_extent(pdf_);
  EXPECT_GE(a4_left, 14 * kPointsPerMm - 1);
  EXPECT_LE(a4_right, 595 - 14 * kPointsPerMm + 1);
}

TEST_F(InvoiceWindow, PrintsTheReceiptAsA78mmColumnInTheMiddleOfThePage) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_issued_invoice());
  const std::string number = shown_text_of(".invoice-top strong");
  ASSERT_NO_FATAL_FAILURE(show_receipt());
  const std::string receipt = print("Print Receipt", "invoices-window-print-thermal");
  EXPECT_NE(run_capture({"pdfinfo", pdf_.string()}).find("595 x 842 pts (A4)"), std::string::npos);
  for (const char* expected : {"SALES RECEIPT", "TOTAL DUE:", "Balance:", "THANK YOU FOR YOUR BUSINESS"}) {
    EXPECT_NE(receipt.find(expected), std::string::npos) << expected << " missing from:\n" << receipt;
  }
  EXPECT_NE(receipt.find(number), std::string::npos);
  EXPECT_EQ(receipt.find("Standard A4 invoice"), std::string::npos);
  // The receipt prints as a 78 mm column in the middle of the page.
  const auto [left, right] = text_extent(pdf_);
  EXPECT_LE(right - left, 78 * kPointsPerMm + 1) << left << " to " << right;
  EXPECT_GE(right - left, 60 * kPointsPerMm) << left << " to " << right;
  EXPECT_NEAR((left + right) / 2, 595.0 / 2, 6.0);
}

TEST_F(InvoiceWindow, SharingHandsTheExactAddressesToTheDesktopOpener) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_issued_invoice());
  const std::string number = shown_text_of(".invoice-top strong");
  const std::string total = shown_text_of(".invoice-totals .total strong");
  const std::string balance = shown_text_of(".invoice-totals p:last-child strong");
  const std::string business = shown_text_of(".sidebar .workspace strong");

  // Each address is handed to an opener process of its own, which may write before an earlier one
  // on a busy machine: the second share waits until the first one's address is written.
  const auto opened_lines = [&](long lines) {
    return wait_until([&] { return std::ranges::count(read_file(opened_), '\n') == lines; }, kStepBudget);
  };
  ASSERT_TRUE(driver_->click("//button[normalize-space()='WhatsApp']", "xpath")) << driver_->last_error();
  ASSERT_TRUE(opened_lines(1)) << read_file(opened_);
  ASSERT_TRUE(driver_->click("//button[normalize-space()='Email']", "xpath")) << driver_->last_error();
  ASSERT_TRUE(opened_lines(2)) << read_file(opened_);

  const std::string message = "Hello Ann & Sons Café,\nYour balance due with " + business + " for invoice " + number + " is " +
                              balance + ".\nPayment details:\n\nThank you!";
  const std::string subject = "Invoice " + number + " from " + business;
  const std::string body = "Dear Ann & Sons Café,\n\nPlease find details for invoice " + number + ".\nTotal: " + total +
                           "\nBalance Due: " + balance + "\nDue Date: 2099-01-20\n\nBank Payment Details:\n\n\nThank you,\n" +
                           business;
  EXPECT_EQ(read_file(opened_), "https://wa.me/?text=" + encode_component(message) + "\n" +
                                    "mailto:accounts+ann@sons.lk?subject=" + encode_component(subject) +
                                    "&body=" + encode_component(body) + "\n");
  // The window stays on the invoice: nothing opened inside it.
  EXPECT_EQ(driver_->execute("return location.pathname"), "/index.html");
  EXPECT_EQ(display_->visible_windows(kMainTitle).size(), 1u);
}

TEST_F(InvoiceWindow, PrintButtonOpensThePrintDialogOverTheWindow) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  ASSERT_NO_FATAL_FAILURE(open_issued_invoice());
  ASSERT_TRUE(driver_->click("//button[normalize-space()='Print Invoice']", "xpath")) << driver_->last_error();
  const std::string dialog = wait_for_print_dialog();
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  // Its printers are listed in the background; the file printer is always among them.
  std::this_thread::sleep_for(2s);
  display_->screenshot("invoices-window-print-dialog.png");
  const auto geometry = display_->geometry(dialog);
  ASSERT_TRUE(geometry);
  EXPECT_GT(geometry->width, 300);
  EXPECT_TRUE(dismiss_print_dialog(dialog));
  EXPECT_FALSE(fs::exists(pdf_));
  // The window goes on serving the page.
  EXPECT_EQ(driver_->execute("return document.querySelector('#print-invoice h2').textContent"), "INVOICE");
}

// The receipt's header ends in a dashed rule with room on both sides of it: 14 px down to the date line.
TEST_F(InvoiceWindow, TheReceiptHeadersRuleStandsClearOfTheDateLine) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_NO_FATAL_FAILURE(open_issued_invoice());
  ASSERT_NO_FATAL_FAILURE(show_receipt());
  const nlohmann::json gap = driver_->execute(
      "const rule = document.querySelector('.thermal-header').getBoundingClientRect().bottom;"
      "return document.querySelector('.thermal-meta').getBoundingClientRect().top - rule;");
  ASSERT_TRUE(gap.is_number()) << gap.dump();
  EXPECT_NEAR(gap.get<double>(), 14.0, 0.5);
  display_->screenshot("invoices-window-receipt.png");
}

// A print given up in the dialog leaves a long receipt's lines on screen as one table.
TEST_F(InvoiceWindow, ACancelledReceiptPrintLeavesTheLinesOneTable) {
  ASSERT_NO_FATAL_FAILURE(start(false));
  customer_ = mutate(
      {{"kind", "SaveCustomer"}, {"customer", {{"id", ""}, {"name", "Hill Country Hotels"}, {"email", ""}, {"address", ""}}}});
  save_draft("", 60, "", plain_line);
  ASSERT_NO_FATAL_FAILURE(open_first_invoice());
  ASSERT_NO_FATAL_FAILURE(show_receipt());
  ASSERT_TRUE(click_when_found("//button[normalize-space()='Print Receipt']", "xpath")) << driver_->last_error();
  const std::string dialog = wait_for_print_dialog();
  ASSERT_FALSE(dialog.empty()) << "no print dialog";
  ASSERT_TRUE(dismiss_print_dialog(dialog));
  EXPECT_TRUE(wait_until([&] {
    return driver_->execute("return [...document.querySelectorAll('#print-invoice table')].map((t) => t.tBodies[0].rows.length)") ==
           nlohmann::json::array({60});
  }, kStepBudget)) << driver_->execute("return document.querySelectorAll('#print-invoice table').length").dump();
  EXPECT_FALSE(fs::exists(pdf_));
}

// The nine lines that a filled Business setup puts into the notes of a new invoice: the name,
// the address, the tax number, the five lines of bank details and the terms.
constexpr const char* kBusinessAddress = "12 Temple Road, Kandy";
constexpr const char* kBankDetails =
    "Bank Name: Ceylon Commercial Bank\nAccount Name: Lanka Tea Traders\nAccount Number: 0012 3456 7890\n"
    "Branch: Kandy City\nSwift/Branch code: CCEYLKLX";
constexpr const char* kTerms = "Payment due within 14 days. Thank you for your business.";
const std::string kBusinessNotes = std::string("Lanka Tea Traders\n") + kBusinessAddress + "\nTax number: VAT-114-2290\n" +
                                   kBankDetails + "\n" + kTerms;
// The document's closing line, as a PDF's text holds it.
constexpr const char* kClosingLine = "All amounts in LKR";

// Printing invoices of a business whose setup is filled in, as its owner would have it.
class InvoicePrintWindow : public InvoiceWindow {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(InvoiceWindow::SetUp());
    ASSERT_NO_FATAL_FAILURE(start());
    const nlohmann::json business = driver_->invoke(
        "workspace_save", {{"record",
                            {{"id", "business"}, {"kind", "business"}, {"name", "Lanka Tea Traders"},
                             {"address", kBusinessAddress}, {"phone", "+94 81 222 3344"},
                             {"email", "accounts@lankatea.lk"}, {"tax_number", "VAT-114-2290"},
                             {"bank_details", kBankDetails}, {"terms", kTerms}}},
                           {"convert", false}});
    ASSERT_TRUE(business.contains("ok")) << business.dump();
    customer_ = mutate({{"kind", "SaveCustomer"},
                        {"customer", {{"id", ""}, {"name", "Hill Country Hotels"}, {"email", "buying@hillhotels.lk"},
                                      {"address", "44 Lake Drive\nNuwara Eliya"}}}});
  }

  int printed_pages() {
    const std::string info = run_capture({"pdfinfo", pdf_.string()});
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
  }

  // A picture of every printed sheet, "<picture>-sheet-N.png", to look at the continued ones too.
  void picture_every_sheet(const std::string& picture) {
    run_capture({"pdftoppm", "-png", "-r", "60", pdf_.string(), (screenshot_folder() / (picture + "-sheet")).string()});
  }

  // Whether the screen shows the lines as one table again once the print is done.
  bool shows_one_table_again() {
    return wait_until([&] { return driver_->execute("return document.querySelectorAll('#print-invoice table').length") == 1; },
                      kStepBudget);
  }
};

// The printed pages of a PDF's text (pdftotext ends each page with a form feed).
std::vector<std::string> pages_of(const std::string& text) {
  std::vector<std::string> pages;
  size_t start = 0;
  for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
    pages.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) pages.push_back(text.substr(start));
  return pages;
}

// The number (from 1) of the first page holding the text, or 0 when none does.
int page_holding(const std::vector<std::string>& pages, std::string_view text) {
  for (size_t page = 0; page < pages.size(); ++page) {
    if (pages[page].find(text) != std::string::npos) return static_cast<int>(page) + 1;
  }
  return 0;
}

TEST_F(InvoicePrintWindow, AThreeLineInvoiceWithTheBusinessSetupNotesPrintsOnOneSheet) {
  const std::string invoice = save_draft("", 3, kBusinessNotes, plain_line);
  mutate({{"kind", "IssueInvoice"}, {"id", invoice}});
  ASSERT_NO_FATAL_FAILURE(open_first_invoice());
  const std::string printed = print("Print Invoice", "invoices-window-print-one-sheet");
  EXPECT_EQ(printed_pages(), 1) << printed;
}

// The closing line prints on the page of the notes: with the fewest extra notes lines that push
// the closing line off the first sheet, the notes go along with it.
TEST_F(InvoicePrintWindow, TheClosingLinePrintsOnThePageOfTheNotes) {
  const std::string invoice = save_draft("", 3, kBusinessNotes, plain_line);
  std::map<int, std::vector<std::string>> printed;  // the pages, by the number of extra notes lines
  // Answers the page of the closing line (0 when the print failed).
  const auto print_with_extra_lines = [&](int extra) {
    std::string notes = kBusinessNotes;
    for (int line = 1; line <= extra; ++line) notes += "\nDelivery note " + std::to_string(line);
    save_draft(invoice, 3, notes, plain_line);
    open_first_invoice();
    if (HasFatalFailure()) return 0;
    printed[extra] = pages_of(print("Print Invoice", "invoices-window-print-notes"));
    return page_holding(printed[extra], kClosingLine);
  };
  // Found by halving: 40 extra lines always push it off the first sheet.
  int stays = -1, leaves = 40;
  ASSERT_GE(print_with_extra_lines(leaves), 2);
  while (leaves - stays > 1) {
    const int middle = (stays + leaves) / 2;
    const int page = print_with_extra_lines(middle);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_GE(page, 1) << "no closing line printed";
    (page >= 2 ? leaves : stays) = middle;
  }
  const std::string last_notes_line =
      leaves == 0 ? std::string("Payment due within 14 days.") : "Delivery note " + std::to_string(leaves);
  EXPECT_EQ(page_holding(printed[leaves], kClosingLine), page_holding(printed[leaves], last_notes_line))
      << leaves << " extra lines";
}

// Descriptions that wrap onto further lines in their cell: their first and last words mark a
// row ("Row07" … "End07"; words a PDF's text holds as typed, with no ligature in them).
std::string row_mark(int line) { return "Row" + std::to_string(100 + line).substr(1); }
std::string end_mark(int line) { return "End" + std::to_string(100 + line).substr(1); }
std::string wrapping_line(int line) {
  return row_mark(line) + " Ceylon black tea grown on the Kandy hills, packed in one kilogram bags " + end_mark(line);
}

// WebKitGTK lays a table's head group out once when it prints, at the top of the table only; the
// page prints its lines as one table a sheet instead.
TEST_F(InvoicePrintWindow, AFortyLineInvoiceRepeatsTheTableHeadOnEveryPage) {
  save_draft("", 40, kBusinessNotes, wrapping_line);
  ASSERT_NO_FATAL_FAILURE(open_first_invoice());
  const std::vector<std::string> pages = pages_of(print("Print Invoice", "invoices-window-print-forty-lines"));
  ASSERT_GE(pages.size(), 2u);
  picture_every_sheet("invoices-window-print-forty-lines");
  for (size_t page = 0; page < pages.size(); ++page) {
    if (pages[page].find("Row") == std::string::npos) continue;  // a page of notes alone has no table
    EXPECT_NE(pages[page].find("DESCRIPTION"), std::string::npos) << "page " << page + 1 << ":\n" << pages[page];
  }
  EXPECT_TRUE(shows_one_table_again());
}

TEST_F(InvoicePrintWindow, AFortyLineInvoiceSplitsNoRow) {
  save_draft("", 40, kBusinessNotes, wrapping_line);
  ASSERT_NO_FATAL_FAILURE(open_first_invoice());
  const std::vector<std::string> pages = pages_of(print("Print Invoice", "invoices-window-print-forty-lines"));
  ASSERT_GE(pages.size(), 2u);
  for (int line = 1; line <= 40; ++line) {
    const int first = page_holding(pages, row_mark(line));
    EXPECT_NE(first, 0) << "row " << line << " missing";
    EXPECT_EQ(first, page_holding(pages, end_mark(line))) << "row " << line << " split";
  }
}

// The descriptions of "Row01" … "End30": each one longer than the last, from 60 to 240 characters,
// with no ligature in them.
std::string long_wrapping_line(int line) {
  static const std::string kFiller =
      "Ceylon black tea grown on the Kandy hills, packed in one kilogram bags and sealed for freshness, "
      "picked by hand at dawn and rolled the same morning, then graded and tasted before packing, and sent down "
      "to Colombo by train each week, ";
  const size_t length = 60 + static_cast<size_t>(line - 1) * 180 / 29;
  std::string filler = kFiller.substr(0, length - row_mark(line).size() - end_mark(line).size() - 2);
  while (filler.back() == ' ') filler.pop_back();
  return row_mark(line) + " " + filler + " " + end_mark(line);
}

// Words as a PDF's text holds them in the order they were drawn, one space between any two.
std::string words_of(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    const bool no_break = text.substr(at, 2) == "\u00a0";
    if (no_break || std::isspace(static_cast<unsigned char>(text[at])) != 0) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      at += no_break ? 2 : 1;
    } else {
      out += text[at++];
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

size_t count_of(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

constexpr const char* kReceiptHead = "ITEM QTY AMOUNT";

// A receipt of many lines, printed as a 78 mm column down A4 sheets. Each check prints it afresh.
class ReceiptPrintWindow : public InvoicePrintWindow {
 protected:
  // `picture` names the pictures of its sheets.
  ReceiptPrintWindow(std::string picture, int lines, std::string (*description)(int))
      : picture_(std::move(picture)), lines_(lines), description_(description) {}

  // Saves the receipt's invoice, opens it as a receipt and prints it: keeps the words of each row
  // as the screen shows them, the words of each printed sheet in the order they were drawn, and a
  // picture of every sheet.
  void print_receipt() {
    save_draft("", lines_, kBusinessNotes, description_);
    ASSERT_NO_FATAL_FAILURE(open_first_invoice());
    ASSERT_NO_FATAL_FAILURE(show_receipt());
    // A row's words: the item, the quantity and the amount.
    const nlohmann::json rows = driver_->execute(
        "return [...document.querySelectorAll('#print-invoice tbody tr')].map((row) => row.innerText)");
    ASSERT_EQ(rows.size(), static_cast<size_t>(lines_)) << rows.dump();
    for (const auto& row : rows) rows_.push_back(words_of(row.get<std::string>()));
    const std::string picture = "invoices-window-print-receipt-" + picture_;
    print("Print Receipt", picture);
    ASSERT_GE(printed_pages(), 2);
    picture_every_sheet(picture);
    for (const std::string& page : pages_of(run_capture({"pdftotext", "-raw", pdf_.string(), "-"}))) {
      sheets_.push_back(words_of(page));
    }
  }

  // Where a row's first two words are on the sheet (npos when they are not).
  static size_t start_of(const std::string& row, const std::string& sheet) {
    return sheet.find(row.substr(0, row.find(' ', row.find(' ') + 1)));
  }
  // Whether the sheet holds any part of a row: the start of an item, or an amount.
  bool holds_rows(const std::string& sheet) const {
    return std::ranges::any_of(rows_, [&](const std::string& row) {
      return start_of(row, sheet) != std::string::npos || sheet.find(row.substr(row.rfind(' ') + 1)) != std::string::npos;
    });
  }

  void expect_every_row_whole_on_one_sheet() {
    ASSERT_NO_FATAL_FAILURE(print_receipt());
    for (size_t row = 0; row < rows_.size(); ++row) {
      size_t sheets_holding = 0;
      for (const std::string& sheet : sheets_) sheets_holding += count_of(sheet, rows_[row]);
      EXPECT_EQ(sheets_holding, 1u) << "row " << row + 1 << " (" << rows_[row] << ") is not whole on one sheet";
    }
  }

  void expect_the_head_on_every_sheet_with_rows() {
    ASSERT_NO_FATAL_FAILURE(print_receipt());
    for (size_t sheet = 0; sheet < sheets_.size(); ++sheet) {
      if (!holds_rows(sheets_[sheet])) continue;
      EXPECT_EQ(count_of(sheets_[sheet], kReceiptHead), 1u) << "sheet " << sheet + 1 << ": " << sheets_[sheet];
      // The head comes before the sheet's first row.
      const size_t head = sheets_[sheet].find(kReceiptHead);
      EXPECT_TRUE(std::ranges::none_of(rows_, [&](const std::string& row) { return start_of(row, sheets_[sheet]) < head; }))
          << "sheet " << sheet + 1 << ": " << sheets_[sheet];
    }
    EXPECT_TRUE(shows_one_table_again());
  }

  void expect_the_totals_and_footer_once_after_the_last_row() {
    ASSERT_NO_FATAL_FAILURE(print_receipt());
    std::string printed;
    for (const std::string& sheet : sheets_) printed += sheet + " ";
    const size_t last_row = printed.rfind(rows_.back());
    ASSERT_NE(last_row, std::string::npos) << printed;
    size_t previous = last_row;
    // In this order after the last row, each once: the totals, the footer and the bank details.
    for (const char* part : {"Subtotal:", "Tax:", "TOTAL DUE:", "Paid to date:", "Balance:",
                             "*** THANK YOU FOR YOUR BUSINESS ***", "Bank Name: Ceylon Commercial Bank",
                             "Swift/Branch code: CCEYLKLX"}) {
      EXPECT_EQ(count_of(printed, part), 1u) << part << " in:\n" << printed;
      const size_t at = printed.find(part);
      EXPECT_GT(at, previous) << part << " out of order in:\n" << printed;
      if (at != std::string::npos) previous = at;
    }
  }

  std::string picture_;
  int lines_;
  std::string (*description_)(int);
  std::vector<std::string> rows_;    // each row's words, as on screen
  std::vector<std::string> sheets_;  // each printed sheet's words
};

// 60 lines of "Ceylon black tea, 1 kg pack N".
class SixtyLineReceipt : public ReceiptPrintWindow {
 protected:
  SixtyLineReceipt() : ReceiptPrintWindow("sixty-lines", 60, plain_line) {}
};

// 30 lines whose items wrap over several lines, up to 240 characters.
class ThirtyLongLineReceipt : public ReceiptPrintWindow {
 protected:
  ThirtyLongLineReceipt() : ReceiptPrintWindow("thirty-long-lines", 30, long_wrapping_line) {}
};

TEST_F(SixtyLineReceipt, PrintsEveryRowWholeOnOneSheet) { expect_every_row_whole_on_one_sheet(); }
TEST_F(SixtyLineReceipt, PrintsTheHeadOnEverySheetWithRows) { expect_the_head_on_every_sheet_with_rows(); }
TEST_F(SixtyLineReceipt, PrintsTheTotalsAndFooterOnceAfterTheLastRow) { expect_the_totals_and_footer_once_after_the_last_row(); }
TEST_F(ThirtyLongLineReceipt, PrintsEveryRowWholeOnOneSheet) { expect_every_row_whole_on_one_sheet(); }
TEST_F(ThirtyLongLineReceipt, PrintsTheHeadOnEverySheetWithRows) { expect_the_head_on_every_sheet_with_rows(); }
TEST_F(ThirtyLongLineReceipt, PrintsTheTotalsAndFooterOnceAfterTheLastRow) {
  expect_the_totals_and_footer_once_after_the_last_row();
}

}  // namespace
}  // namespace quillon::window_test
