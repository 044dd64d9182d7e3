// The program on a real (virtual) screen: splash first, hand-over to the main window, commands
// from the page, the pages' policy, window actions, and the end of the process.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "signed_in_window.h"

namespace quillon::window_test {
namespace {

namespace fs = std::filesystem;

// Each test starts the program itself, on a home of its own: the splash comes first, and a test may
// start it again once it has ended.
class ProgramWindow : public WindowTest {
 protected:
  // Every test's work folder and logs carry the label "startup".
  ProgramWindow() : WindowTest("startup") {}

  // `driver`: with a WebDriver session on it; `extra`: added to the program's environment.
  void start(const Home& home, bool driver = true, const std::map<std::string, std::string>& extra = {}) {
    // Taken before the launch, so a later duration includes the program's whole start-up.
    started_ = std::chrono::steady_clock::now();
    if (driver) {
      ASSERT_NO_FATAL_FAILURE(start_automation(home, extra));
    } else {
      // Without a driver the automation build still runs, but with no inspector port, so there is
      // no WebDriver session.
      program_ = start_program(automation_path(), home, *display_, std::nullopt, work_ / "program.log", extra);
    }
  }

  // Waits for the hand-over: the main window on screen in `main_id_`, with the driver on its page and
  // the page past its opening screen (the sign-in screen drawn).
  void wait_for_hand_over() {
    // The main window must be on screen before the driver can find its page, and the page must be
    // loaded before the sign-in element can be checked.
    ASSERT_NO_FATAL_FAILURE(wait_for_main_window(&main_id_));
    ASSERT_NO_FATAL_FAILURE(load_page());
    // The `.reference-login` element stands for the sign-in screen; finding it means the page has
    // got past its opening screen.
    ASSERT_TRUE(wait_until([&] { return driver_->execute("return !!document.querySelector('.reference-login')") == true; },
                           kStartBudget));
  }

  // Time of the last start() call, which the hand-over test compares against.
  std::chrono::steady_clock::time_point started_;
  std::string main_id_;
};

// Anchored at both ends, so only the splash's exact title matches, and never the main window's.
constexpr const char* kSplashTitle = "^Starting Corvane Quillon$";

TEST_F(ProgramWindow, TheSplashComesFirstAloneAndCentred) {
  Home home("splash");
  // No driver here; kSplashStays is added to the program's environment.
  ASSERT_NO_FATAL_FAILURE(start(home, false, kSplashStays));
  // At start: the splash alone is on screen, centred, 720x440.
  ASSERT_TRUE(wait_until([&] { return display_->visible_windows(kSplashTitle).size() == 1; }, kStartBudget));
  EXPECT_TRUE(display_->visible_windows(kMainTitle).empty());
  // All four geometry values are needed, so an empty optional fails the test here instead of being
  // dereferenced.
  const auto splash = display_->geometry(display_->visible_windows(kSplashTitle).front());
  ASSERT_TRUE(splash);
  EXPECT_EQ(splash->width, 720);
  EXPECT_EQ(splash->height, 440);
  // Centring on the 1920x1200 virtual screen: (1920 - 720) / 2 = 600 and (1200 - 440) / 2 = 380.
  EXPECT_EQ(splash->x, (1920 - 720) / 2);
  EXPECT_EQ(splash->y, (1200 - 440) / 2);
}

TEST_F(ProgramWindow, TheSplashPagesInlineStyleAppliesThroughTheNonceOfItsResponse) {
  Home home("splash-page");
  ASSERT_NO_FATAL_FAILURE(start(home, true, kSplashStays));
  ASSERT_TRUE(wait_until([&] { return display_->visible_windows(kSplashTitle).size() == 1; }, kStartBudget));
  // Two handles: the splash and the hidden main page are both open to the driver at this point.
  ASSERT_EQ(driver_->handles().size(), 2u);
  ASSERT_NO_FATAL_FAILURE(load_page("splash.html"));
  // The background colour comes from the page's inline style, so it takes effect only when that
  // style is allowed.
  EXPECT_EQ(driver_->execute("return getComputedStyle(document.body).backgroundColor"), "rgb(18, 26, 42)");
  const nlohmann::json splash_nonce = driver_->execute("return document.querySelector('style').nonce");
  ASSERT_TRUE(splash_nonce.is_string());
  // Only the nonce's length is checked, since its value differs from one response to the next.
  EXPECT_GE(splash_nonce.get<std::string>().size(), 22u);
  shot("1-splash");
}

TEST_F(ProgramWindow, TheHiddenMainPageServesCommands) {
  Home home("commands");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(load_page());
  EXPECT_EQ(driver_->execute("return window.__QUILLON__.desktop"), true);
  // invoke wraps a rejected command as {"err": ...}; without a sign-in the snapshot is refused.
  EXPECT_EQ(driver_->invoke("get_snapshot"), (nlohmann::json{{"err", "Sign in to open this workspace."}}));
  // Command names are case-sensitive: "Mutate" is unknown even though "mutate" exists.
  EXPECT_EQ(driver_->invoke("Mutate", {{"mutation", nlohmann::json::object()}}),
            (nlohmann::json{{"err", "Command Mutate not found"}}));
  // Window actions are case-sensitive too: "Close" is refused, while the close test below uses
  // "close".
  EXPECT_EQ(driver_->invoke("auth_window", {{"action", "Close"}}), (nlohmann::json{{"err", "Unknown window action."}}));
  // Before any sign-in, status succeeds and reports a null user.
  const nlohmann::json status = driver_->invoke("account_action", {{"action", "status"}, {"input", nlohmann::json::object()}});
  EXPECT_TRUE(status.contains("ok") && status["ok"].contains("user") && status["ok"]["user"].is_null())
      << status.dump();
}

TEST_F(ProgramWindow, ThePageRunsUnderThePolicyItWasServedWith) {
  Home home("policy");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(load_page());
  // The policy as the engine enforces it: an injected script is refused and reported.
  const nlohmann::json policy = driver_->execute_async(R"(
    document.addEventListener('securitypolicyviolation', (e) => done(e.originalPolicy), {once: true});
    const s = document.createElement('script');
    s.textContent = 'window.injected = true';
    document.head.appendChild(s);
    setTimeout(() => done(null), 60000);)");
  // The 60 s timer answers null when no violation is reported, so a string here means the engine
  // refused the script and named the policy it enforced.
  ASSERT_TRUE(policy.is_string()) << policy.dump();
  const std::string text = policy.get<std::string>();
  EXPECT_TRUE(text.starts_with("default-src 'self'; script-src 'self' 'sha256-")) << text;
  EXPECT_NE(text.find("; style-src 'self' 'unsafe-inline'; img-src 'self' data: "), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("; object-src 'none'; base-uri 'self'")) << text;
  // The main page's policy allows scripts by hash only and carries no nonce, unlike the splash
  // page's style.
  EXPECT_EQ(text.find("nonce"), std::string::npos) << text;
  // Run after the violation was seen: the injected script never set its flag.
  EXPECT_EQ(driver_->execute("return window.injected === true"), false);
}

TEST_F(ProgramWindow, StartUpMakesBothFilesInTheDataFolder) {
  Home home("files");
  // No driver: only the files on disk are of interest here.
  ASSERT_NO_FATAL_FAILURE(start(home, false));
  EXPECT_TRUE(wait_until([&] { return fs::exists(home.data_folder() / "account-settings.json"); }, kStartBudget));
  EXPECT_TRUE(wait_until([&] { return fs::exists(home.data_folder() / "quillon.sqlite3"); }, kStartBudget));
}

TEST_F(ProgramWindow, EightSecondsAfterStartUpTheMainWindowAloneIsShown) {
  Home home("hand-over");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(wait_for_hand_over());
  // started_ was taken before the launch, so this is a lower bound on the whole time from start to
  // hand-over.
  EXPECT_GE(std::chrono::steady_clock::now() - started_, 8s);
  ASSERT_TRUE(wait_until([&] { return display_->visible_windows(kSplashTitle).empty(); }, kStepBudget));
  // 1440x960.
  auto main_rect = display_->geometry(main_id_);
  ASSERT_TRUE(main_rect);
  EXPECT_EQ(main_rect->width, 1440);
  EXPECT_EQ(main_rect->height, 960);
  // Once the splash has gone, the driver should see only the main page's handle.
  EXPECT_TRUE(wait_until([&] { return driver_->handles().size() == 1u; }, kStepBudget)) << driver_->handles().dump();
  std::this_thread::sleep_for(500ms);
  shot("2-main");
}

TEST_F(ProgramWindow, MaximiseFillsTheScreenAndASecondOneRestores) {
  Home home("maximise");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(wait_for_hand_over());
  // A successful window action resolves to null, so the answer reads {"ok": null}.
  EXPECT_EQ(driver_->invoke("auth_window", {{"action", "maximize"}}), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_TRUE(wait_until([&] {
    auto g = display_->geometry(main_id_);
    return g && g->width == 1920 && g->height == 1200;
  }, kStepBudget));
  std::this_thread::sleep_for(300ms);
  shot("3-maximised");
  // The same action again toggles back to the window's 1440x960 size.
  EXPECT_EQ(driver_->invoke("auth_window", {{"action", "maximize"}}), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_TRUE(wait_until([&] {
    auto g = display_->geometry(main_id_);
    return g && g->width == 1440 && g->height == 960;
  }, kStepBudget));
  shot("4-restored");
}

TEST_F(ProgramWindow, ADragFromThePageMovesTheWindowAndAClickAloneDoesNot) {
  Home home("drag");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(wait_for_hand_over());
  // A move starts only once the pointer moves; a click alone does not move the window.
  driver_->execute(R"(
    document.addEventListener('mousedown', () => window.__QUILLON__.invoke('auth_window', {action: 'drag'}));
    return true;)");
  // Each press on the page asks the program to start a window drag.
  const auto before = display_->geometry(main_id_);
  ASSERT_TRUE(before);
  // Puts the pointer 300 right and 20 down from the window's corner, so that it lies over the
  // page.
  display_->xdotool({"mousemove", std::to_string(before->x + 300), std::to_string(before->y + 20)});
  // A press and release with no motion in between: the drag request comes, but no move may follow.
  display_->xdotool({"click", "1"});
  // Gives the window manager time to move the window, if it were going to.
  std::this_thread::sleep_for(500ms);
  auto after_click = display_->geometry(main_id_);
  ASSERT_TRUE(after_click);
  EXPECT_EQ(after_click->x, before->x);
  EXPECT_EQ(after_click->y, before->y);
  // Presses, moves the pointer by (100, 70) in steps and releases; the check below asks only for
  // more than (50, 30).
  drag_pointer(main_id_);
  EXPECT_TRUE(wait_until([&] {
    auto g = display_->geometry(main_id_);
    return g && g->x > before->x + 50 && g->y > before->y + 30;
  }, kStepBudget)) << "window did not follow the drag";
  shot("5-dragged");
}

TEST_F(ProgramWindow, ClosingTheLastWindowEndsTheProgramWithStatusZero) {
  Home home("close");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(wait_for_hand_over());
  // The page invokes the close itself and the script returns without waiting, because the page
  // goes away with the window.
  driver_->execute("window.__QUILLON__.invoke('auth_window', {action: 'close'}); return true;");
  // Close must end the whole process, not just hide the window.
  const auto status_code = program_.wait(kStepBudget);
  ASSERT_TRUE(status_code) << "the program did not end";
  EXPECT_EQ(*status_code, 0);
}

TEST_F(ProgramWindow, ClosingTheSplashBeforeTheHandOverEndsTheProgramAndKeepsLocalStorage) {
  Home home("splash-close");
  ASSERT_NO_FATAL_FAILURE(start(home, true, kSplashStays));
  // The page writes and the window closes right away: the write must be on disk when the program
  // has ended. The two race, so a few rounds, each reading the last round's value.
  for (int round = 1; round <= 3; ++round) {
    // Three rounds, each reading the value written in the one before, so a single lucky run cannot
    // hide a lost write.
    SCOPED_TRACE("round " + std::to_string(round));
    const std::string value = "kept " + std::to_string(round);
    ASSERT_NO_FATAL_FAILURE(load_page());
    // A different value in each round, so a value left from an earlier round cannot pass for this
    // one.
    driver_->execute("localStorage.setItem('corvane-quillon-probe', arguments[0]); return true;", {value});

    std::vector<std::string> splash;
    // The ids are taken from the same read that passed the check, so the window activated below is
    // the one just seen.
    ASSERT_TRUE(wait_until([&] { return (splash = display_->visible_windows(kSplashTitle)).size() == 1; }, kStartBudget));
    display_->xdotool({"windowactivate", "--sync", splash.front()});
    // Closes the splash through the window manager, as a user would, before any hand-over.
    display_->xdotool({"key", "alt+F4"});
    const auto status_code = program_.wait(kStepBudget);
    ASSERT_TRUE(status_code) << "the program kept running with no window on screen";
    EXPECT_EQ(*status_code, 0);
    // Ends the old session and its WebDriver before the restart; its program is already gone.
    driver_.reset();

    // The same home again, so the new process finds the old one's local storage on disk.
    ASSERT_NO_FATAL_FAILURE(start(home, true, kSplashStays));
    ASSERT_NO_FATAL_FAILURE(load_page());
    // The value must be the one written just before the window was closed, in this same round.
    EXPECT_EQ(driver_->execute("return localStorage.getItem('corvane-quillon-probe')"), value);
  }
}

TEST_F(ProgramWindow, DownloadsLandInTheDownloadsFolderWithoutOverwriting) {
  Home home("downloads");
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(load_page());
  // Starts a download through an anchor with a blob URL; `arguments` holds the file name and its
  // text.
  const std::string script = R"(
    const [name, text] = arguments;
    const url = URL.createObjectURL(new Blob([text], {type: 'text/csv;charset=utf-8'}));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.click();
    return true;)";
  // The first file must exist before the second download of the same name, so that the order is
  // fixed.
  driver_->execute(script, {"statement.csv", "first"});
  ASSERT_TRUE(wait_until([&] { return fs::exists(home.downloads() / "statement.csv"); }, kStepBudget));
  driver_->execute(script, {"statement.csv", "second"});
  // A name with a parent step must not leave the downloads folder; only its last part is kept.
  driver_->execute(script, {"../escape.csv", "third"});
  // A second file with a taken name is stored as "statement (1).csv", which leaves the first one
  // in place.
  ASSERT_TRUE(wait_until([&] {
    return fs::exists(home.downloads() / "statement (1).csv") && fs::exists(home.downloads() / "escape.csv");
  }, kStepBudget));
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // Waits on the contents, because the file can exist before all of its text has been written.
  EXPECT_TRUE(wait_until([&] { return read(home.downloads() / "statement (1).csv") == "second"; }, kStepBudget));
  EXPECT_EQ(read(home.downloads() / "statement.csv"), "first");
  // home.root is where "../escape.csv" would have led from the downloads folder.
  EXPECT_FALSE(fs::exists(home.root / "escape.csv"));
}

// The page receives an answer as the command's own JSON text: a large one full of text outside ASCII
// (Sinhala, Tamil, characters beyond the basic plane, the line separators JSON leaves unescaped, quotes
// and backslashes) reaches it unchanged, and a command's plain string answer stays a string.
TEST_F(ProgramWindow, ALargeAnswerWithTextOutsideAsciiReachesThePageIntact) {
  Home home("large-answer");
  // The account must be on disk before the start; the script below signs in with these same
  // details.
  ASSERT_TRUE(write_local_account(home.data_folder(), kEmail, kPassword));
  ASSERT_NO_FATAL_FAILURE(start(home));
  ASSERT_NO_FATAL_FAILURE(load_page());
  // Saves 1000 customers through the bridge, each with an address cut to 990 code points
  // (Array.from splits by code point, not by UTF-16 unit), then checks every id and address in one
  // snapshot; any thrown error is also sent back through done.
  const nlohmann::json result = driver_->execute_async(R"(
    const invoke = (name, args) => window.__QUILLON__.invoke(name, args);
    const piece = 'කොළඹ ශ්‍රී லங்கா 😀𝄞 "q" \\ \u2028\u2029 ';
    const address = (n) => Array.from(n + ' ' + piece.repeat(40)).slice(0, 990).join('');
    (async () => {
      await invoke('account_action', {action: 'local_login',
        input: {email: 'owner@example.lk', password: 'window-password-1', rememberSession: false}});
      const ids = [];
      for (let n = 0; n < 1000; n++) {
        ids.push(await invoke('mutate', {mutation: {kind: 'SaveCustomer',
          customer: {id: '', name: 'පාරිභෝගික ' + n, email: '', address: address(n)}}}));
      }
      const snapshot = await invoke('get_snapshot', {});
      const byName = new Map(snapshot.customers.map((c) => [c.name, c]));
      let intact = 0;
      for (let n = 0; n < 1000; n++) {
        const c = byName.get('පාරිභෝගික ' + n);
        if (c && c.id === ids[n] && c.address === address(n)) intact++;
      }
      done({customers: snapshot.customers.length, intact, idIsString: typeof ids[0] === 'string',
            bytes: new TextEncoder().encode(JSON.stringify(snapshot)).length});
    })().catch((e) => done({error: String(e)}));)");
  // With no "intact" key, the script failed or the driver did; the dump and last_error show which.
  ASSERT_TRUE(result.contains("intact")) << result.dump() << " " << driver_->last_error();
  EXPECT_EQ(result["customers"], 1000);
  EXPECT_EQ(result["intact"], 1000);
  EXPECT_EQ(result["idIsString"], true);
  // More than 2,000,000 UTF-8 bytes of serialized snapshot, so the answer is truly large.
  EXPECT_GT(result["bytes"].get<int>(), 2'000'000);
}

}  // namespace
}  // namespace quillon::window_test
