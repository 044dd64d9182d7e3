/*
 * Tests the page bridge helpers. parse_page_message reads a JSON command with a cmd name and an
 * args object, envelope_for_page wraps a reply as ok or err JSON, is_own_page and
 * may_open_externally sort navigation addresses, and download_destination picks a safe, unused
 * file name inside a folder. Failures come back as messages meant for the user, and the tests
 * check them word for word.
 */
#include "page_messages.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quillon {
namespace {

TEST(PageMessage, ReadsNameAndArgumentObject) {
  auto message = parse_page_message(R"({"cmd":"workspace_save","args":{"record":{"b":1,"a":2},"convert":false}})");
  ASSERT_TRUE(message) << message.error();
  EXPECT_EQ(message->name, "workspace_save");
  EXPECT_EQ(message->arguments["record"]["a"], 2);
  EXPECT_EQ(message->arguments["convert"], false);

  // A missing args and a null args both become an empty object, so a handler sees an object either
  // way.
  for (const char* text : {R"({"cmd":"get_snapshot"})", R"({"cmd":"get_snapshot","args":null})"}) {
    auto bare = parse_page_message(text);
    ASSERT_TRUE(bare) << text;
    EXPECT_TRUE(bare->arguments.is_object() && bare->arguments.empty()) << text;
  }
}

TEST(PageMessage, RefusesMalformedMessages) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "The command message is malformed."},
      {"not json", "The command message is malformed."},
      {R"(["get_snapshot"])", "The command message is malformed."},
      {R"({"args":{}})", "The command message has no name."},
      {R"({"cmd":7})", "The command message has no name."},
      {R"({"cmd":"mutate","args":[1]})", "The arguments of mutate must be an object."},
      {R"({"cmd":"mutate","args":"x"})", "The arguments of mutate must be an object."},
      // A long name is echoed cut short.
      {R"({"cmd":")" + std::string(1'000'000, 'n') + R"(","args":1})",
       "The arguments of " + std::string(100, 'n') + "\u2026 must be an object."},
  };
  for (const auto& c : cases) {
    // The failure output shows only the first 60 characters of the input, and the error is
    // compared on at most its first 300 characters, which keeps the million-character case
    // readable.
    const std::string shown = c.text.substr(0, 60);
    auto parsed = parse_page_message(c.text);
    ASSERT_FALSE(parsed) << shown;
    EXPECT_EQ(parsed.error().substr(0, 300), c.message) << shown;
  }
}

TEST(ReplyEnvelope, WrapsValuesAndMessages) {
  EXPECT_EQ(envelope_for_page(JsonText{"null"}), R"({"ok":null})");
  // An empty value text is treated like null.
  EXPECT_EQ(envelope_for_page(JsonText{""}), R"({"ok":null})");
  EXPECT_EQ(envelope_for_page(JsonText{R"("0123abcd")"}), R"({"ok":"0123abcd"})");
  // The value's text goes through untouched, key order included.
  EXPECT_EQ(envelope_for_page(JsonText{R"({"z":1,"a":[]})"}), R"({"ok":{"z":1,"a":[]}})");
  EXPECT_EQ(envelope_for_page(std::unexpected(std::string("Sign in to open this workspace."))),
            R"({"err":"Sign in to open this workspace."})");
  // Quotes and newlines in a message are escaped as JSON, and below, a byte that is not valid
  // UTF-8 (0xFF) becomes the replacement character U+FFFD, written as EF BF BD.
  EXPECT_EQ(envelope_for_page(std::unexpected(std::string("say \"hi\"\n"))), R"({"err":"say \"hi\"\n"})");
  // Text from a database may hold bytes that are not UTF-8; the reply must still be sent.
  EXPECT_EQ(envelope_for_page(std::unexpected(std::string("bad \xff byte"))), "{\"err\":\"bad \xEF\xBF\xBD byte\"}");
}

// An own page needs the quillon scheme with a host of exactly localhost, so a longer host or a
// user part before @ fails. Opening outside the app is allowed for http or https with a host, in
// either letter case of the scheme, and for mailto with a recipient; file, javascript, other
// schemes and an empty address are neither.
TEST(PageAddresses, OwnPagesAndExternalHandlers) {
  const struct {
    const char* uri;
    bool own, external;
  } cases[] = {
      {"quillon://localhost/", true, false},
      {"quillon://localhost/index.html", true, false},
      {"quillon://localhost", true, false},
      {"quillon://localhost?x=1", true, false},
      {"quillon://localhost.example.com/", false, false},
      {"quillon://localhost@evil/", false, false},
      {"quillon://other/", false, false},
      {"https://localhost/", false, true},
      {"https://wa.me/94770000000?text=hi", false, true},
      {"HTTP://example.com/", false, true},
      {"mailto:someone@example.com?subject=Invoice", false, true},
      {"mailto:", false, false},
      {"https:///nohost", false, false},
      {"file:///etc/passwd", false, false},
      {"javascript:alert(1)", false, false},
      {"ms-settings:", false, false},
      {"about:blank", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_own_page(c.uri), c.own) << c.uri;
    EXPECT_EQ(may_open_externally(c.uri), c.external) << c.uri;
  }
}

class DownloadDestination : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named by process id and test name so concurrent runs don't share it; it is
    // emptied before each test and removed after.
    folder_ = std::filesystem::path(::testing::TempDir()) /
              ("downloads-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void touch(const std::string& name) { std::ofstream(folder_ / name) << "x"; }
  std::filesystem::path folder_;
};

TEST_F(DownloadDestination, StaysInTheFolderUnderASafeName) {
  const struct {
    const char* suggested;
    const char* name;
  } cases[] = {
      {"statement-2026-01.csv", "statement-2026-01.csv"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.csv", "evil.csv"},
      {"a\nb\tc.csv", "a_b_c.csv"},
      {"what?.json", "what_.json"},
      {"..", "download"},
      {"", "download"},
      {"   ", "download"},
  };
  for (const auto& c : cases) {
    const std::filesystem::path target = download_destination(folder_, c.suggested);
    // An unchanged parent folder shows the name cannot climb out of the download folder.
    EXPECT_EQ(target.parent_path(), folder_) << c.suggested;
    EXPECT_EQ(target.filename(), c.name) << c.suggested;
  }
}

// A taken name gets " (n)" before its extension, counting up from 1 to the first free number; a
// name without an extension gets it at the end.
TEST_F(DownloadDestination, NeverOverwritesAnEarlierDownload) {
  touch("backup.json");
  EXPECT_EQ(download_destination(folder_, "backup.json").filename(), "backup (1).json");
  touch("backup (1).json");
  EXPECT_EQ(download_destination(folder_, "backup.json").filename(), "backup (2).json");
  touch("README");
  EXPECT_EQ(download_destination(folder_, "README").filename(), "README (1)");
}

}  // namespace
}  // namespace quillon
