/*
 * Runs the program under test on an X server of its own and drives it from outside. VirtualDisplay
 * starts Xvfb on a free display number with openbox on top, and answers window queries and input
 * through xdotool. Home makes a throwaway home with its own XDG folders. Child starts each process
 * in a new process group and later kills or reaps that whole group. start_program joins a Home and
 * a display into the program's environment, optionally with an inspector port, and WebDriver
 * starts WebKitWebDriver against that port and wraps its HTTP endpoints with curl; so a display
 * and a home come first, then the program, then the driver.
 */
#include "window_harness.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "account/access_store.h"
#include "account/local_password.h"
#include "common/base64.h"
#include "common/random.h"
#include "wait_until.h"

namespace quillon::window_test {

namespace fs = std::filesystem;

namespace {

// The pointers lead into the strings' own buffers, so `strings` must outlive them and must not
// change; the trailing null ends the list, as exec expects.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// The spawned process gets only these variables and those added on top, not the test's whole
// environment; PATH falls back to a fixed list when the test has none.
std::map<std::string, std::string> base_environment() {
  std::map<std::string, std::string> env;
  const char* path = std::getenv("PATH");
  env["PATH"] = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  env["LANG"] = "C.UTF-8";
  env["NO_AT_BRIDGE"] = "1";
  return env;
}

// The argument and environment arrays are built before fork, so the child only duplicates
// descriptors and execs. setpgid(0, 0) gives the child a group whose id is its pid, which lets
// kill(-pid) reach it and everything it starts. Standard input is /dev/null; with out_fd < 0,
// output stays on the test's own streams.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env, int out_fd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> vars;
  for (const auto& [key, value] : env) vars.push_back(key + "=" + value);
  auto c_args = c_strings(args);
  auto c_vars = c_strings(vars);
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, 0);
    if (out_fd >= 0) {
      dup2(out_fd, 1);
      dup2(out_fd, 2);
    }
    execvpe(c_args[0], c_args.data(), c_vars.data());
    // Reached only if exec failed, so a missing executable shows up as exit status 127.
    _exit(127);
  }
  return pid;
}

}  // namespace

// `env` overrides the base variables key by key. The output file is truncated on each start;
// O_CLOEXEC keeps the parent's descriptor out of the program, while the dup2 copies on 1 and 2
// stay open across exec. If the open fails, fd is -1 and the child keeps the test's output.
Child::Child(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
             const fs::path& output) {
  auto full = base_environment();
  for (const auto& [key, value] : env) full[key] = value;
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = spawn(argv, full, fd);
  if (fd >= 0) close(fd);
}

// Destroying a Child kills and reaps its whole process group.
Child::~Child() { kill_now(); }

// The source is left with pid -1, so its destructor no longer touches the process.
Child::Child(Child&& other) noexcept : pid_(other.pid_), status_(other.status_) { other.pid_ = -1; }

// Whatever this object ran before is killed first, so that process is never left behind unreaped.
Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    kill_now();
    pid_ = other.pid_;
    status_ = other.status_;
    other.pid_ = -1;
  }
  return *this;
}

// Gives the exit code, a negative signal number, or nullopt if the process has not ended within
// `timeout`; a known status is returned again without any system call.
std::optional<int> Child::wait(std::chrono::milliseconds timeout) {
  if (status_ || pid_ <= 0) return status_;
  // The process's own descriptor tells of its end the moment it comes, so that the helpers it
  // started (its web processes) go with it at once, as a sandbox or a service manager would end
  // them: the program may leave them no work that outlives it.
  if (const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0)); fd >= 0) {
    pollfd ended{fd, POLLIN, 0};
    while (poll(&ended, 1, static_cast<int>(timeout.count())) < 0 && errno == EINTR) {
    }
    close(fd);
    timeout = 0ms;
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int raw = 0;
    const pid_t done = waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      // A process killed by SIGKILL reads as -9; an ordinary exit reads as its exit code.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
      ::kill(-pid_, SIGKILL);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(20ms);
  }
}

// Kills the whole group, then waits for the leader; a status already known is kept, and pid -1
// turns later calls into no-ops.
void Child::kill_now() {
  if (pid_ <= 0) return;
  ::kill(-pid_, SIGKILL);
  if (!status_) {
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = -SIGKILL;
  }
  pid_ = -1;
}

// Runs a command to its end and returns its standard output only; standard error goes to
// /dev/null, the exit status is dropped, and a failed pipe gives an empty string.
std::string run_capture(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env) {
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) return {};
  auto full = base_environment();
  for (const auto& [key, value] : env) full[key] = value;
  std::vector<std::string> args = argv;
  std::vector<std::string> vars;
  for (const auto& [key, value] : full) vars.push_back(key + "=" + value);
  auto c_args = c_strings(args);
  auto c_vars = c_strings(vars);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    const int null_fd = open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 2);
    execvpe(c_args[0], c_args.data(), c_vars.data());
    _exit(127);
  }
  // The parent must close its write end, or the read below would never see end of file.
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(pipe_fds[0]);
  int raw = 0;
  waitpid(pid, &raw, 0);
  return out;
}

// Binding port 0 on loopback lets the kernel choose a free port; the socket is closed again, and
// only the number is returned.
int free_loopback_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t size = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
                std::chrono::milliseconds step) {
  return testing::wait_until(condition, timeout, step);
}

namespace {

// The pid written in an X server's lock file (0 when there is none).
pid_t lock_owner(const std::string& number) {
  // Reads the pid as the first number in the lock file; if there is no file or no number, owner
  // stays 0.
  std::ifstream lock_file("/tmp/.X" + number + "-lock");
  pid_t owner = 0;
  lock_file >> owner;
  return owner;
}

// An X server's lock file names its process. A lock whose process is gone was left by a server
// that was killed: the number is free again, as the server itself would decide, and the stale
// socket goes too so that it cannot pass for the new server's.
bool display_number_taken(const std::string& number) {
  const fs::path lock = "/tmp/.X" + number + "-lock";
  const fs::path socket = "/tmp/.X11-unix/X" + number;
  // Without a lock file, only a socket left behind marks the number as taken.
  if (!fs::exists(lock)) return fs::exists(socket);
  const pid_t owner = lock_owner(number);
  // A lock that cannot be read counts as taken, as does a process that still exists, even one we
  // may not signal (EPERM).
  if (owner <= 0 || ::kill(owner, 0) == 0 || errno == EPERM) return true;
  std::error_code ignored;
  fs::remove(lock, ignored);
  fs::remove(socket, ignored);
  return false;
}

}  // namespace

VirtualDisplay::VirtualDisplay(const fs::path& work) {
  fs::create_directories(work);
  // The start point is random in 200..799, seeded from the pid and the time, so test processes
  // running side by side try different numbers; from 517, for example, numbers 517 to 556 are
  // tried.
  std::mt19937 random(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(time(nullptr)));
  const int first = 200 + static_cast<int>(random() % 600);
  for (int n = first; n < first + 40; ++n) {
    const std::string number = std::to_string(n);
    if (display_number_taken(number)) continue;
    // The 1920x1200 screen here is what the tests' geometry numbers are reckoned on.
    Child xvfb({"Xvfb", ":" + number, "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
                "-noreset"},
               {}, work / ("xvfb-" + number + ".log"));
    // Ours once its lock names it and it answers a client; a server that ends (another one took
    // the number between the check and the start) sends us on to the next number.
    const auto answers = [&] {
      return lock_owner(number) == xvfb.pid() &&
             !run_capture({"xdotool", "getdisplaygeometry"}, {{"DISPLAY", ":" + number}}).empty();
    };
    // The wait also ends as soon as the server exits, so a lost number costs no full start budget.
    wait_until([&] { return xvfb.wait(0ms).has_value() || answers(); }, kStartBudget, 50ms);
    if (xvfb.wait(0ms) || !answers()) continue;
    name_ = ":" + number;
    // Moved out of the loop's local variable, whose destructor would otherwise kill the server at
    // the end of this pass.
    xvfb_ = std::move(xvfb);
    break;
  }
  // An empty name_ marks a display that could not be started; later xdotool calls then go to an
  // empty DISPLAY.
  if (name_.empty()) return;
  // openbox gets the work folder as its HOME.
  openbox_ = Child({"openbox", "--sm-disable"}, {{"DISPLAY", name_}, {"HOME", work.string()}}, work / "openbox.log");
  // The window manager is ready once it has claimed the screen (its own window is then there); until
  // then a window would be mapped where the program asks, unplaced and undecorated.
  const bool managed = wait_until(
      [&] { return !run_capture({"xdotool", "search", "--class", "openbox"}, {{"DISPLAY", name_}}).empty(); },
      kStartBudget, 50ms);
  // Without a window manager, the display counts as not started.
  if (!managed) name_.clear();
}

// The window manager goes first; Xvfb gets up to 3 s to end by itself before it is killed.
VirtualDisplay::~VirtualDisplay() {
  openbox_.kill_now();
  // Asked to end, the server removes its lock and socket; killed, it would leave them behind.
  if (xvfb_.pid() > 0) ::kill(xvfb_.pid(), SIGTERM);
  xvfb_.wait(3s);
  xvfb_.kill_now();
}

// One window id per non-empty output line; a failed search gives an empty list.
std::vector<std::string> VirtualDisplay::visible_windows(const std::string& title_regex) const {
  std::istringstream lines(
      run_capture({"xdotool", "search", "--onlyvisible", "--name", title_regex}, {{"DISPLAY", name_}}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) ids.push_back(line);
  }
  return ids;
}

// Reads the KEY=value lines of xdotool's --shell output; unless all four values are found, there
// is no geometry.
std::optional<Geometry> VirtualDisplay::geometry(const std::string& window) const {
  std::istringstream lines(
      run_capture({"xdotool", "getwindowgeometry", "--shell", window}, {{"DISPLAY", name_}}));
  Geometry g;
  int found = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value, ++found;
    if (key == "Y") g.y = value, ++found;
    if (key == "WIDTH") g.width = value, ++found;
    if (key == "HEIGHT") g.height = value, ++found;
  }
  if (found != 4) return std::nullopt;
  return g;
}

// Keeps the first line of the output; with no active window the result is empty.
std::string VirtualDisplay::active_window() const {
  const std::string active = run_capture({"xdotool", "getactivewindow"}, {{"DISPLAY", name_}});
  return active.substr(0, active.find('\n'));
}

void VirtualDisplay::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  run_capture(argv, {{"DISPLAY", name_}});
}

// import is given the display as an argument rather than through DISPLAY, and it captures the
// whole root window.
void VirtualDisplay::screenshot(const std::string& file) const {
  fs::create_directories(screenshot_folder());
  run_capture({"import", "-display", name_, "-window", "root", (screenshot_folder() / file).string()});
}

// The counter keeps two homes with the same label in one process apart, and remove_all clears
// whatever an earlier run with the same pid left behind.
Home::Home(const std::string& label) {
  static std::atomic<int> counter{0};
  root = fs::temp_directory_path() /
         ("quillon-window-" + label + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  fs::remove_all(root);
  for (const char* sub : {"data", "cache", "config", "run"}) fs::create_directories(root / sub);
  // The runtime folder is set to owner-only access (mode 0700), as XDG_RUNTIME_DIR requires.
  fs::permissions(root / "run", fs::perms::owner_all);
}

Home::~Home() {
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

std::map<std::string, std::string> Home::environment(const VirtualDisplay& display) const {
  return {
      {"HOME", root.string()},
      {"XDG_DATA_HOME", (root / "data").string()},
      {"XDG_CACHE_HOME", (root / "cache").string()},
      {"XDG_CONFIG_HOME", (root / "config").string()},
      {"XDG_RUNTIME_DIR", (root / "run").string()},
      {"DISPLAY", display.name()},
  };
}

// Returns false before writing anything if settings, salt, decoding or hashing fails. The salt is
// kept in base64url form in the settings, while the hash is computed over its decoded bytes.
bool write_local_account(const fs::path& data_folder, const std::string& email, const std::string& password) {
  auto settings = default_account_settings(system_random());
  if (!settings) return false;
  auto salt = new_password_salt(system_random());
  if (!salt) return false;
  auto raw_salt = base64url_decode(*salt);
  if (!raw_salt) return false;
  auto hash = hash_local_password(password, *raw_salt);
  if (!hash) return false;
  settings->business_name = "Ceylon Trading";
  settings->business_type = "retail";
  settings->onboarding_complete = true;
  settings->needs_onboarding = false;
  settings->local_user = User{"local-owner", "Maren Ostwick", email, std::nullopt};
  settings->local_salt = *salt;
  settings->local_password_hash = *hash;
  fs::create_directories(data_folder);
  std::ofstream(data_folder / "account-settings.json") << serialize_account_settings(*settings);
  return true;
}

Child start_program(const fs::path& executable, const Home& home, const VirtualDisplay& display,
                    std::optional<int> automation_port, const fs::path& output,
                    const std::map<std::string, std::string>& extra) {
  auto env = home.environment(display);
  if (automation_port) env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:" + std::to_string(*automation_port);
  // `extra` is applied last, so it can replace any variable set above, even DISPLAY.
  for (const auto& [key, value] : extra) env[key] = value;
  return Child({executable.string()}, env, output);
}

namespace {

// Returning the full size tells curl that every byte was taken; any other count would abort the
// transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

// port_ is set in the initializer list, so the driver below starts on a port of its own.
WebDriver::WebDriver(int inspector_port, const fs::path& work) : port_(free_loopback_port()) {
  driver_ = Child({"WebKitWebDriver", "--port=" + std::to_string(port_),
                   "--target=127.0.0.1:" + std::to_string(inspector_port)},
                  {}, work / "webdriver.log");
  // Scripts may run as long as the busiest machine needs (a WebDriver's own default is 30 s). No command
  // waits for a page to finish loading: a test waits for what it needs of the page itself, and a command
  // that met a window just closing by the hand-over would otherwise hang for the whole load time-out.
  const nlohmann::json capabilities = {
      {"alwaysMatch",
       {{"pageLoadStrategy", "none"},
        {"timeouts",
         {{"script", std::chrono::milliseconds(kScriptBudget).count()},
          {"pageLoad", std::chrono::milliseconds(kStepBudget).count()}}}}}};
  // Retries creating a session every 250 ms until the driver answers with a sessionId or
  // kStartBudget runs out; on failure, session_ stays empty.
  wait_until(
      [&] {
        nlohmann::json answer = call("POST", "/session", {{"capabilities", capabilities}});
        if (answer.is_object() && answer.contains("sessionId")) session_ = answer["sessionId"];
        return !session_.empty();
      },
      kStartBudget, 250ms);
}

// Ends the session only if one was opened, then kills the driver's whole process group.
WebDriver::~WebDriver() {
  if (!session_.empty()) call("DELETE", "/session/" + session_);
  driver_.kill_now();
}

// Returns the response's "value", or null after setting last_error_ to curl's error text, the raw
// reply, or the error object. Success does not clear last_error_, so callers that judge by it
// clear it first. A null body sends nothing, and only POST sends a body.
nlohmann::json WebDriver::call(const std::string& method, const std::string& path, const nlohmann::json& body) {
  CURL* curl = curl_easy_init();
  std::string response;
  const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
  const std::string payload = body.is_null() ? std::string() : body.dump();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  // "*" turns proxies off for every host, so a proxy set in the environment cannot catch loopback
  // calls.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
  // Longer than the longest script, which answers within its own budget.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>((kScriptBudget + kStepBudget).count()));
  if (method == "POST") {
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
  }
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
  const auto started = std::chrono::steady_clock::now();
  const CURLcode code = curl_easy_perform(curl);
  // A call that takes long is what a test that fails on a busy machine needs to be read by.
  if (const auto took = std::chrono::steady_clock::now() - started; took > kStepBudget / 4) {
    std::fprintf(stderr, "WebDriver %s %s took %lld s\n", method.c_str(), path.c_str(),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(took).count()));
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  if (code != CURLE_OK) {
    last_error_ = curl_easy_strerror(code);
    return nullptr;
  }
  nlohmann::json parsed = nlohmann::json::parse(response, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value")) {
    last_error_ = response;
    return nullptr;
  }
  if (parsed["value"].is_object() && parsed["value"].contains("error")) {
    last_error_ = parsed["value"].dump();
    return nullptr;
  }
  return parsed["value"];
}

// The element reference is the one value in the found object; last_error_ is cleared first, so
// only this click's errors count.
bool WebDriver::click(const std::string& selector, const std::string& strategy) {
  last_error_.clear();
  const nlohmann::json found =
      call("POST", "/session/" + session_ + "/element", {{"using", strategy}, {"value", selector}});
  if (!found.is_object() || found.empty()) return false;
  call("POST", "/session/" + session_ + "/element/" + found.begin().value().get<std::string>() + "/click",
       nlohmann::json::object());
  return last_error_.empty();
}

bool WebDriver::finds(const std::string& selector, const std::string& strategy) {
  const nlohmann::json found =
      call("POST", "/session/" + session_ + "/element", {{"using", strategy}, {"value", selector}});
  return found.is_object() && !found.empty();
}

// With no dialog open, the call fails and the answer is nullopt.
std::optional<std::string> WebDriver::dialog_text() {
  const nlohmann::json text = call("GET", "/session/" + session_ + "/alert/text");
  if (!text.is_string()) return std::nullopt;
  return text.get<std::string>();
}

bool WebDriver::dismiss_dialog() {
  last_error_.clear();
  call("POST", "/session/" + session_ + "/alert/dismiss", nlohmann::json::object());
  return last_error_.empty();
}

bool WebDriver::accept_dialog(const std::optional<std::string>& text) {
  last_error_.clear();
  // The text is entered only when it is given, and the accept is sent only if entering it
  // succeeded.
  if (text) call("POST", "/session/" + session_ + "/alert/text", {{"text", *text}});
  if (last_error_.empty()) call("POST", "/session/" + session_ + "/alert/accept", nlohmann::json::object());
  return last_error_.empty();
}

nlohmann::json WebDriver::handles() { return call("GET", "/session/" + session_ + "/window/handles"); }

void WebDriver::switch_to(const std::string& handle) {
  call("POST", "/session/" + session_ + "/window", {{"handle", handle}});
}

// Tries the handles in order and stays on the first whose URL ends with `page`; when none matches,
// the driver is left on the last one tried.
bool WebDriver::switch_to_page(const std::string& page) {
  nlohmann::json all = handles();
  if (!all.is_array()) return false;
  for (const auto& handle : all) {
    switch_to(handle.get<std::string>());
    if (url().ends_with(page)) return true;
  }
  return false;
}

std::string WebDriver::url() {
  nlohmann::json value = call("GET", "/session/" + session_ + "/url");
  return value.is_string() ? value.get<std::string>() : std::string();
}

nlohmann::json WebDriver::rect() { return call("GET", "/session/" + session_ + "/window/rect"); }

nlohmann::json WebDriver::execute(const std::string& script, const nlohmann::json& args) {
  return call("POST", "/session/" + session_ + "/execute/sync", {{"script", script}, {"args", args}});
}

// WebDriver passes the completion callback as the last argument; binding it to `done` lets every
// script end by calling done(value).
nlohmann::json WebDriver::execute_async(const std::string& script, const nlohmann::json& args) {
  return call("POST", "/session/" + session_ + "/execute/async",
              {{"script", "const done = arguments[arguments.length - 1];\n" + script}, {"args", args}});
}

// The bridge's promise is turned into {ok: value} or {err: reason}, so callers tell success by
// contains("ok"); a window action, for example, answers {"ok": null}.
nlohmann::json WebDriver::invoke(const std::string& name, const nlohmann::json& args) {
  return execute_async(
      "window.__QUILLON__.invoke(arguments[0], arguments[1]).then((v) => done({ok: v}), (e) => done({err: e}));",
      nlohmann::json::array({name, args}));
}

// These paths are fixed when the harness is compiled.
fs::path screenshot_folder() { return QUILLON_SCREENSHOT_DIR; }
fs::path program_path() { return QUILLON_PROGRAM; }
fs::path automation_path() { return QUILLON_AUTOMATION; }

}  // namespace quillon::window_test
