// The desktop opener is started directly, with the address as one argument, inheriting nothing.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common/url_launcher.h"
#include "platform/launcher/xdg_open_launcher.h"
#include "support/wait_until.h"

namespace fs = std::filesystem;
using quillon::XdgOpenLauncher;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quillon-launcher-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", old_path_.c_str(), 1);
    fs::remove_all(dir_);
  }

  // Writes an executable stand-in for the opener into the folder that leads PATH.
  void stand_in(const std::string& name, const std::string& body) {
    const fs::path script = dir_ / name;
    std::ofstream(script) << "#!/bin/sh\n" << body;
    fs::permissions(script, fs::perms::owner_all);
  }

  fs::path dir_;
  std::string old_path_;
};

TEST_F(LauncherTest, PassesTheAddressAsOneArgumentWithoutAShell) {
  const std::string out = (dir_ / "args").string();
  stand_in("xdg-open", "printf '%s\\n' \"$#\" \"$1\" > '" + out + "'\n");
  const std::string url = "https://example.test/auth?client_id=a$(touch " + (dir_ / "pwned").string() +
                          ")&x=`id`;echo 1 | cat &redirect=\"q\" 'r'";
  ASSERT_TRUE(XdgOpenLauncher().open(url).has_value());
  // On a busy machine the launcher may take the opener as started before it has written.
  EXPECT_TRUE(quillon::testing::wait_until([&] { return read_file(out) == "1\n" + url + "\n"; })) << read_file(out);
  EXPECT_FALSE(fs::exists(dir_ / "pwned"));
}

TEST_F(LauncherTest, TheOpenerInheritsNoDescriptor) {
  const std::string out = (dir_ / "fds").string();
  // Lists every descriptor the opener's shell holds, apart from the standard three; the list appears
  // whole, once written.
  stand_in("xdg-open", "for f in /proc/$$/fd/*; do n=${f##*/}; [ \"$n\" -gt 2 ] && echo \"$n\"; done > '" + out +
                           ".tmp'\ntest -t 0 && echo tty >> '" + out + ".tmp'\nmv '" + out + ".tmp' '" + out + "'\nexit 0\n");
  // A descriptor left open across exec on purpose: the launcher must still close it.
  const int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  const int high = dup2(leaked, 77);
  ASSERT_EQ(high, 77);
  ASSERT_TRUE(XdgOpenLauncher().open("https://example.test/").has_value());
  close(leaked);
  close(high);
  EXPECT_TRUE(quillon::testing::wait_until([&] { return fs::exists(out); }));
  const std::string listed = read_file(out);
  // dash keeps its script open on a descriptor of its own (10 or above), never on 77.
  EXPECT_EQ(listed.find("77\n"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("tty"), std::string::npos);
}

TEST_F(LauncherTest, FailuresOfTheOpenerAreReported) {
  struct Case {
    const char* name;
    std::string script;  // empty: no opener on PATH
    std::string url;
    bool ok;
  };
  const Case cases[] = {
      {"exit zero", "exit 0\n", "https://example.test/", true},
      {"no browser found", "exit 3\n", "https://example.test/", false},
      {"killed", "kill -9 $$\n", "https://example.test/", false},
      {"plain http", "exit 0\n", "http://127.0.0.1:8/x", true},
      {"file address", "exit 0\n", "file:///etc/passwd", false},
      {"option-like", "exit 0\n", "--help", false},
  };
  for (const Case& c : cases) {
    stand_in("quillon-opener", c.script);
    const auto result = XdgOpenLauncher("quillon-opener").open(c.url);
    EXPECT_EQ(result.has_value(), c.ok) << c.name;
    if (!c.ok) {
      EXPECT_FALSE(result.error().empty()) << c.name;
    }
  }
  const auto missing = XdgOpenLauncher("quillon-no-such-opener").open("https://example.test/");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("quillon-no-such-opener"), std::string::npos);
}

TEST_F(LauncherTest, AnOpenerThatStaysInTheForegroundCountsAsStarted) {
  // The opener stays until the test lets it go (or a minute has passed), and then fails: an answer
  // before that can only be the launcher's own.
  const std::string release = (dir_ / "release").string();
  const std::string ended = (dir_ / "ended").string();
  stand_in("xdg-open", "i=0\nwhile [ ! -e '" + release + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n: > '" +
                           ended + "'\nexit 1\n");
  EXPECT_TRUE(XdgOpenLauncher("xdg-open", std::chrono::milliseconds(200)).open("https://example.test/").has_value());
  std::ofstream(release).flush();
  EXPECT_TRUE(quillon::testing::wait_until([&] { return fs::exists(ended); }));
}

TEST_F(LauncherTest, AProcessThatIgnoresChildExitsStillOpensTheBrowser) {
  stand_in("xdg-open", "exit 0\n");
  const auto previous = signal(SIGCHLD, SIG_IGN);  // children are reaped by the system at once
  const auto result = XdgOpenLauncher().open("https://example.test/");
  signal(SIGCHLD, previous);
  EXPECT_TRUE(result.has_value()) << result.error();
}

// The system's own xdg-open, outside any desktop session, hands the address to $BROWSER.
TEST_F(LauncherTest, SystemOpenerReachesTheBrowserNamedInTheEnvironment) {
  if (!fs::exists("/usr/bin/xdg-open")) GTEST_SKIP() << "xdg-utils is not installed";
  const std::string out = (dir_ / "browser-args").string();
  stand_in("quillon-browser", "printf '%s\\n' \"$@\" > '" + out + "'\n");
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION",
                           "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "XDG_SESSION_DESKTOP"}) {
    unsetenv(name);
  }
  setenv("BROWSER", (dir_ / "quillon-browser").c_str(), 1);
  const std::string url = "https://accounts.example.test/o/oauth2/v2/auth?client_id=a+b&state=x%26y";
  const auto result = XdgOpenLauncher("/usr/bin/xdg-open").open(url);
  unsetenv("BROWSER");
  ASSERT_TRUE(result.has_value()) << result.error();
  // A slow opener may still be on its way when the launcher takes it as started.
  EXPECT_TRUE(quillon::testing::wait_until([&] { return read_file(out) == url + "\n"; })) << read_file(out);
}

}  // namespace
