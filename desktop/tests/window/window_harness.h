// Drives the real program on a virtual X display: Xvfb with openbox, the program with WebKit's
// inspector server on loopback, and WebKitWebDriver attached to it. For window tests and benchmarks.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillon::window_test {

using namespace std::chrono_literals;

// How long a wait may last on a busy machine (a load of 13 on 8 cores, two test runs at once). A wait
// ends the moment its condition holds, so these only bound how long a test that has already failed goes on.
// kStartBudget: a display, a program, a WebDriver session or a page coming up.
// kStepBudget: the page, the program or the window answering one action.
inline constexpr std::chrono::seconds kStartBudget{180};
inline constexpr std::chrono::seconds kStepBudget{60};
// The longest a script run in a page may take (a whole seeding of the workspace included).
inline constexpr std::chrono::seconds kScriptBudget{300};

// A child process; killed (whole process group) when the object goes unless it has ended.
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
        const std::filesystem::path& output);
  ~Child();
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;

  pid_t pid() const { return pid_; }
  // The exit status once the process has ended within the time (-signal when killed by one).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill_now();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// Runs a command to its end and answers its standard output (empty on failure).
std::string run_capture(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {});

int free_loopback_port();

// Polls until the condition holds or the time is up; answers whether it held.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step = 100ms);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};

// Xvfb (1920x1200) with openbox; a fresh display number for each instance.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::filesystem::path& work);
  ~VirtualDisplay();
  const std::string& name() const { return name_; }
  bool ready() const { return !name_.empty(); }

  // X windows mapped on screen whose title matches the regular expression.
  std::vector<std::string> visible_windows(const std::string& title_regex) const;
  std::optional<Geometry> geometry(const std::string& window) const;
  // The window that has the keyboard focus (empty when none has).
  std::string active_window() const;
  void xdotool(const std::vector<std::string>& args) const;
  // Saves a picture of the whole screen under the build's screenshot folder.
  void screenshot(const std::string& file) const;

 private:
  std::string name_;
  Child xvfb_, openbox_;
};

// A scratch home folder for one run of the program: XDG folders inside it.
struct Home {
  explicit Home(const std::string& label);
  ~Home();
  std::filesystem::path root;
  std::filesystem::path data_folder() const { return root / "data" / "com.corvane.quillon"; }
  std::filesystem::path downloads() const { return root / "Downloads"; }
  std::map<std::string, std::string> environment(const VirtualDisplay& display) const;
};

// Writes the account settings of a local account whose onboarding is done, so that local_login
// with these credentials opens the workspace. Answers false when the settings cannot be made.
bool write_local_account(const std::filesystem::path& data_folder, const std::string& email, const std::string& password);

// Added to the automation build's environment: the splash stays on screen (no hand-over) for an hour,
// so a test can look at the splash phase however busy the machine is.
inline const std::map<std::string, std::string> kSplashStays = {{"QUILLON_HANDOVER_DELAY_MS", "3600000"}};

// The program, started with WebKit's inspector server on a loopback port when `automation_port`;
// `extra` adds to or replaces variables of its environment.
Child start_program(const std::filesystem::path& executable, const Home& home, const VirtualDisplay& display,
                    std::optional<int> automation_port, const std::filesystem::path& output,
                    const std::map<std::string, std::string>& extra = {});

// A WebDriver session on the running automation build.
class WebDriver {
 public:
  WebDriver(int inspector_port, const std::filesystem::path& work);
  ~WebDriver();
  bool connected() const { return !session_.empty(); }

  nlohmann::json handles();
  void switch_to(const std::string& handle);
  // Switches to the window whose page address ends with `page` ("index.html", "splash.html").
  bool switch_to_page(const std::string& page);
  std::string url();
  nlohmann::json rect();
  // Runs a script body in the current page and answers its return value.
  nlohmann::json execute(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // Runs an async script body; it ends by calling `done(value)`.
  nlohmann::json execute_async(const std::string& script, const nlohmann::json& args = nlohmann::json::array());
  // invoke(name, args) from the page: {"ok": value} or {"err": message}.
  nlohmann::json invoke(const std::string& name, const nlohmann::json& args = nlohmann::json::object());
  // Clicks the first element matching the selector (CSS, or "xpath") as a user would (a real pointer click,
  // so the page sees a user gesture); answers whether it was found and clicked.
  bool click(const std::string& selector, const std::string& strategy = "css selector");
  // Whether the selector finds an element in the current page now.
  bool finds(const std::string& selector, const std::string& strategy = "css selector");
  // The web view's own alert, confirm or prompt dialog: its text (none when no dialog is open),
  // and answering it (a prompt takes `text` first).
  std::optional<std::string> dialog_text();
  bool accept_dialog(const std::optional<std::string>& text = std::nullopt);
  bool dismiss_dialog();
  std::string last_error() const { return last_error_; }

 private:
  nlohmann::json call(const std::string& method, const std::string& path, const nlohmann::json& body = nullptr);

  int port_ = 0;
  Child driver_;
  std::string session_;
  std::string last_error_;
};

std::filesystem::path screenshot_folder();
std::filesystem::path program_path();
std::filesystem::path automation_path();

}  // namespace quillon::window_test
