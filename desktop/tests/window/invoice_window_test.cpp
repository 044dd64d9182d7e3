// Printing and sharing an invoice in the real window: the print request goes through the window's
// print path to a PDF, and the sharing links reach the desktop's opener (a stand-in xdg-open).
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "window_harness.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

class InvoiceWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    work_ = fs::path(::testing::TempDir()) / ("quillon-invoice-window-" + std::to_string(getpid()));
    fs::create_directories(work_ / "bin");
    display_ = std::make_unique<VirtualDisplay>(work_);
    ASSERT_TRUE(display_->ready()) << "no virtual display";
    // The stand-in opener writes down each address it is given, one per line.
    opened_ = work_ / "opened.txt";
    const fs::path opener = work_ / "bin" / "xdg-open";
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_.string() << "'\n";
    fs::permissions(opener, fs::perms::owner_all);
    pdf_ = work_ / "printed.pdf";
  }
  void TearDown() override { fs::remove_all(work_); }

  void start(Home& home) {
    // No print server on the test machine: GTK's printer list holds the file printer alone.
    fs::create_directories(home.root / "config" / "gtk-3.0");
    std::ofstream(home.root / "config" / "gtk-3.0" / "settings.ini") << "[Settings]\ngtk-print-backends=file\n";
    const int port = free_loopback_port();
    const char* path = std::getenv("PATH");
    program_ = start_program(automation_path(), home, *display_, port, work_ / "program.log",
                             {{"QUILLON_PRINT_TO_FILE", pdf_.string()},
                              {"PATH", (work_ / "bin").string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")}});
    driver_ = std::make_unique<WebDriver>(port, work_);
    ASSERT_TRUE(driver_->connected()) << driver_->last_error();
    ASSERT_TRUE(wait_until([&] { return !display_->visible_windows("^Corvane Quillon$").empty(); }, 30s));
    ASSERT_TRUE(driver_->switch_to_page("index.html"));
  }

  std::string opened() {
    std::ifstream in(opened_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path work_, opened_, pdf_;
  std::unique_ptr<VirtualDisplay> display_;
  Child program_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(InvoiceWindow, Experiment) {
  Home home("invoice");
  start(home);
  driver_->execute(R"js(
    document.body.innerHTML = '<aside class="sidebar">SIDEBAR TEXT</aside><button id="p">Print Invoice</button>' +
      '<button id="w">WhatsApp</button><button id="m">Email</button>' +
      '<article id="print-invoice" class="invoice-paper"><h2>INVOICE</h2><strong>INV-00001</strong><p>Ceylon Traders</p></article>';
    document.getElementById('p').addEventListener('click', () => window.print());
    document.getElementById('w').addEventListener('click', () => window.open('https://wa.me/?text=Hi%20there', '_blank', 'noopener'));
    document.getElementById('m').addEventListener('click', () => window.open('mailto:a@b.lk?subject=S%20x&body=B', '_blank', 'noopener'));
  )js");
  ASSERT_TRUE(driver_->click("#w")) << driver_->last_error();
  ASSERT_TRUE(driver_->click("#m")) << driver_->last_error();
  std::cerr << "readyState " << driver_->execute("return document.readyState").dump() << "\n";
  const auto t0 = std::chrono::steady_clock::now();
  std::cerr << "direct print " << driver_->execute("window.print(); return 'after';").dump() << " " << driver_->last_error() << " after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count() << " ms\n";
  ASSERT_TRUE(driver_->click("#p")) << driver_->last_error();
  EXPECT_TRUE(wait_until([&] { const std::string text = opened(); return std::count(text.begin(), text.end(), '\n') >= 2; }, 10s));
  EXPECT_EQ(opened(), "");
  EXPECT_TRUE(wait_until([&] { return !run_capture({"pdfinfo", pdf_.string()}).empty(); }, 15s));
  std::cerr << run_capture({"pdfinfo", pdf_.string()}) << run_capture({"pdftotext", "-layout", pdf_.string(), "-"});
  std::error_code ignored;
  fs::copy_file(pdf_, "/tmp/invoice-experiment.pdf", fs::copy_options::overwrite_existing, ignored);
  fs::copy_file(work_ / "program.log", "/tmp/invoice-experiment.log", fs::copy_options::overwrite_existing, ignored);
}

}  // namespace
}  // namespace quillon::window_test
