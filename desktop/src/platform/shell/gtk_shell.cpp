#include "gtk_shell.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "asset_server.h"
#include "command_thread.h"
#include "page_messages.h"
#include "platform/launcher/xdg_open_launcher.h"
#include "task_runtime.h"

namespace quillon {

namespace {

constexpr const char* kClosedWindow = "The window is closed.";

std::thread::id g_gtk_thread;
bool g_display_open = false;
bool g_stopping = false;
bool g_closing = false;  // the event loop has ended: the exit status is settled
int g_exit_code = 0;
GApplication* g_application = nullptr;  // set once this copy runs under its own name
std::string g_print_to_file;  // automation build only: print requests go straight to this PDF

bool on_gtk_thread() { return std::this_thread::get_id() == g_gtk_thread; }

// Hands work to the GTK main thread without waiting (runs it at once when already there).
void post_to_gtk(std::function<void()> work) {
  auto* job = new std::function<void()>(std::move(work));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// Runs work on the GTK main thread and waits for its result.
template <class F>
auto run_on_gtk(F work) -> std::invoke_result_t<F> {
  if (on_gtk_thread()) return work();
  using Result = std::invoke_result_t<F>;
  auto task = std::make_shared<std::packaged_task<Result()>>(std::move(work));
  auto future = task->get_future();
  post_to_gtk([task] { (*task)(); });
  return future.get();
}

[[noreturn]] void end_process(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  // Task threads may still be running (an update check, a sign-in wait); nobody waits for them,
  // and no destructor may run under their feet.
  _exit(code);
}

void quit_loop(int code) {
  if (g_stopping || g_closing) return;
  g_exit_code = code;
  if (g_application != nullptr) g_application_quit(g_application);
}

}  // namespace

class GtkShellApp;

class GtkShellWindow final : public Window {
 public:
  GtkShellWindow(std::string label, GtkShellApp& app) : label_(std::move(label)), app_(app) {}

  std::string label() const override { return label_; }

  std::expected<void, std::string> show() override {
    return act([this] {
      gtk_widget_show(widget_);
      ever_shown_ = true;
    });
  }
  std::expected<void, std::string> close() override {
    return act([this] { gtk_widget_destroy(widget_); });
  }
  std::expected<void, std::string> set_focus() override {
    return act([this] {
      gtk_window_present(GTK_WINDOW(widget_));
      if (view_ != nullptr) gtk_widget_grab_focus(GTK_WIDGET(view_));
    });
  }
  std::expected<void, std::string> minimize() override {
    return act([this] { gtk_window_iconify(GTK_WINDOW(widget_)); });
  }
  std::expected<void, std::string> maximize() override {
    return act([this] { gtk_window_maximize(GTK_WINDOW(widget_)); });
  }
  std::expected<void, std::string> unmaximize() override {
    return act([this] { gtk_window_unmaximize(GTK_WINDOW(widget_)); });
  }
  std::expected<bool, std::string> is_maximized() override {
    return run_on_gtk([this]() -> std::expected<bool, std::string> {
      if (widget_ == nullptr) return std::unexpected(kClosedWindow);
      return gtk_window_is_maximized(GTK_WINDOW(widget_)) != FALSE;
    });
  }
  // The move loop starts on the first pointer motion with the button still down: starting it on
  // the press itself would swallow the double-click that maximises the window.
  std::expected<void, std::string> start_dragging() override {
    return act([this] {
      GdkWindow* surface = gtk_widget_get_window(widget_);
      if (surface == nullptr) return;
      GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(surface));
      GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
      if (pointer == nullptr) return;
      GdkModifierType mask{};
      gdk_window_get_device_position(surface, pointer, nullptr, nullptr, &mask);
      drag_armed_ = (mask & GDK_BUTTON1_MASK) != 0;
    });
  }

  // GTK thread only.
  GtkWidget* widget_ = nullptr;
  WebKitWebView* view_ = nullptr;
  bool ever_shown_ = false;
  bool drag_armed_ = false;
  GtkShellApp& app() { return app_; }

 private:
  template <class F>
  std::expected<void, std::string> act(F action) {
    return run_on_gtk([this, action]() -> std::expected<void, std::string> {
      if (widget_ == nullptr) return std::unexpected(kClosedWindow);
      action();
      return {};
    });
  }

  const std::string label_;
  GtkShellApp& app_;
};

class GtkShellApp final : public App, public std::enable_shared_from_this<GtkShellApp> {
 public:
  explicit GtkShellApp(const AppContext& context) : context_(context) {}

  std::shared_ptr<Window> get_window(std::string_view label) override {
    std::lock_guard lock(mutex_);
    auto found = live_.find(label);
    if (found == live_.end()) return nullptr;
    return found->second;
  }
  StateRegistry& state() override { return registry_; }
  TaskRuntime& runtime() override { return runtime_; }
  void exit(int code) override {
    post_to_gtk([code] { quit_loop(code); });
  }

  const AppContext& context() const { return context_; }
  CommandThread& commands() { return commands_; }
  bool serving() const { return serving_; }
  void start_serving() { serving_ = true; }

  std::shared_ptr<GtkShellWindow> add_window(const std::string& label) {
    auto window = std::make_shared<GtkShellWindow>(label, *this);
    std::lock_guard lock(mutex_);
    live_[label] = window;
    all_.push_back(window);
    return window;
  }
  std::shared_ptr<GtkShellWindow> find_live(std::string_view label) {
    std::lock_guard lock(mutex_);
    auto found = live_.find(label);
    return found == live_.end() ? nullptr : found->second;
  }
  // Called on the GTK thread when a toplevel has been destroyed.
  void window_destroyed(GtkShellWindow& window) {
    window.widget_ = nullptr;
    window.view_ = nullptr;
    bool none_left = false;
    {
      std::lock_guard lock(mutex_);
      live_.erase(window.label());
      none_left = live_.empty();
    }
    if (none_left) {
      quit_loop(0);
      return;
    }
    // Closing the splash before the hand-over would leave only the hidden main window: a process
    // with nothing on screen that never ends. The user closed the program, so end it.
    if (window.label() == "splash") {
      auto main_window = find_live("main");
      if (main_window && !main_window->ever_shown_ && main_window->widget_ != nullptr) {
        gtk_widget_destroy(main_window->widget_);
      }
    }
  }
  // GTK thread only: closes the windows still open (when App::exit ended the event loop).
  void close_windows() {
    std::vector<std::shared_ptr<GtkShellWindow>> open;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [label, window] : live_) open.push_back(window);
    }
    for (const auto& window : open) {
      if (window->widget_ != nullptr) gtk_widget_destroy(window->widget_);
    }
  }
  std::shared_ptr<GtkShellWindow> shared_window(GtkShellWindow* raw) {
    std::lock_guard lock(mutex_);
    for (auto& window : all_) {
      if (window.get() == raw) return window;
    }
    return nullptr;
  }

 private:
  const AppContext& context_;
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<GtkShellWindow>, std::less<>> live_;
  std::vector<std::shared_ptr<GtkShellWindow>> all_;  // handles stay valid for the signal handlers
  StateRegistry registry_;
  TaskRuntime runtime_;
  CommandThread commands_;
  bool serving_ = false;  // GTK thread only
};

namespace {

// Answers a page's call: a success as the command's JSON text, handed to WebKit straight from the
// answer's own bytes (no envelope around it, no copy or length scan on this side); a failure as the
// object {err: message}. The page's bridge script parses the text.
void answer_page(WebKitScriptMessageReply* reply, JSCContext* context, CommandReply answer) {
  JSCValue* value = nullptr;
  if (!answer) {
    value = jsc_value_new_from_json(context, envelope_for_page(answer).c_str());
  } else if (answer->text.empty()) {
    value = jsc_value_new_string(context, "null");
  } else {
    auto* text = new std::string(std::move(answer->text));
    GBytes* bytes = g_bytes_new_with_free_func(text->data(), text->size(),
                                               [](gpointer owned) { delete static_cast<std::string*>(owned); }, text);
    value = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
  }
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// A page's pending promise: answered once on the GTK thread, released there too.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~PendingReply() {
    WebKitScriptMessageReply* reply = reply_;
    JSCContext* context = context_;
    auto release = [reply, context] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    };
    if (on_gtk_thread()) {
      release();
    } else {
      post_to_gtk(release);
    }
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void deliver(CommandReply answer) { answer_page(reply_, context_, std::move(answer)); }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

void answer_at_once(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& text) {
  answer_page(reply, jsc_value_get_context(message), std::unexpected(text));
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* window = static_cast<GtkShellWindow*>(data);
  GtkShellApp& app = window->app();
  // Only the program's own pages may call commands; a page that got elsewhere may not.
  const char* uri = window->view_ != nullptr ? webkit_web_view_get_uri(window->view_) : nullptr;
  if (uri == nullptr || !is_own_page(uri)) {
    answer_at_once(reply, message, "Commands are accepted only from Corvane Quillon's own pages.");
    return TRUE;
  }
  if (!app.serving()) {
    answer_at_once(reply, message, "Corvane Quillon is not running.");
    return TRUE;
  }
  if (!jsc_value_is_string(message)) {
    answer_at_once(reply, message, "The command message is malformed.");
    return TRUE;
  }
  char* text = jsc_value_to_string(message);
  auto parsed = parse_page_message(text != nullptr ? text : "");
  g_free(text);
  if (!parsed) {
    answer_at_once(reply, message, parsed.error());
    return TRUE;
  }
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  CommandCall call;
  call.name = std::move(parsed->name);
  call.arguments = std::move(parsed->arguments);
  call.window = app.shared_window(window);
  call.app = app.shared_from_this();
  call.responder = Responder([pending](CommandReply answer) {
    post_to_gtk([pending, answer = std::move(answer)]() mutable { pending->deliver(std::move(answer)); });
  });
  app.commands().post(std::move(call));
  return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* context = static_cast<const AppContext*>(data);
  auto fail = [request](const std::string& message) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  };
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  if (uri == nullptr || !is_own_page(uri)) return fail("Not found.");
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto response = serve_asset(*context, path != nullptr ? path : "");
  if (!response) return fail(response.error());

  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                             [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  const auto size = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer = webkit_uri_scheme_response_new(stream, size);
  webkit_uri_scheme_response_set_status(answer, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(answer, response->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", response->content_type.c_str());
  if (response->content_security_policy) {
    soup_message_headers_append(headers, "Content-Security-Policy", response->content_security_policy->c_str());
  }
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(answer, headers);
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
  g_object_unref(stream);
}

// Outside links (web links, WhatsApp shares, mail drafts) go to the desktop's opener. It may take
// a moment to answer, so it runs beside the GTK thread, never on it.
void open_externally(const char* uri) {
  if (uri == nullptr || !may_open_externally(uri)) return;
  std::thread([address = std::string(uri)] { (void)XdgOpenLauncher().open(address); }).detach();
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string_view target = uri != nullptr ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (is_own_page(target) || target.starts_with("about:") || target.starts_with("blob:") ||
       target.starts_with("data:"))) {
    return FALSE;
  }
  // Other addresses (mail links, web links) go to the user's default handler, never into the window.
  open_externally(uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  open_externally(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return nullptr;
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::filesystem::path downloads =
      folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path(g_get_home_dir()) / "Downloads";
  std::error_code ignored;
  std::filesystem::create_directories(downloads, ignored);
  const std::filesystem::path target = download_destination(downloads, suggested != nullptr ? suggested : "");
  gchar* target_uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  webkit_download_set_allow_overwrite(download, FALSE);
  if (target_uri != nullptr) webkit_download_set_destination(download, target_uri);
  g_free(target_uri);
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
}

// Printing. A page's print request (the invoice's print button) opens the user's print dialog
// over the window, set for A4 with the document's 14 mm margins; "Print to File" offers a PDF.
// The automation build may print straight to a PDF file through the same operation instead.
constexpr double kPrintMarginMm = 14.0;

GtkPageSetup* a4_page_setup() {
  GtkPageSetup* setup = gtk_page_setup_new();
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup, a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_top_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, kPrintMarginMm, GTK_UNIT_MM);
  return setup;
}

// WebKit lays a printed page out 1.25 times wider than the paper in points and shrinks it to fit,
// so a CSS pixel prints at 0.8 pt instead of 0.75 pt and every length 6.7 % too large. Zooming the
// printed document by the inverse keeps millimetres and points true on paper (a 78 mm receipt,
// 11 pt text) while it still fills the page's width.
constexpr const char* kPrintStyle = "@media print { html { zoom: 0.9375; } }";

// The printer and options chosen last in this run, offered again by the next dialog.
GtkPrintSettings* g_last_print_settings = nullptr;

void show_print_failure(GtkWindow* parent, const char* reason) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                             "The invoice could not be printed.");
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", reason != nullptr ? reason : "");
  gtk_window_set_title(GTK_WINDOW(dialog), "Corvane Quillon");
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer data) {
  auto* window = static_cast<GtkShellWindow*>(data);
  show_print_failure(window->widget_ != nullptr ? GTK_WINDOW(window->widget_) : nullptr,
                     error != nullptr ? error->message : nullptr);
}

void print_page(GtkShellWindow& window, WebKitPrintOperation* operation) {
  GtkWindow* parent = window.widget_ != nullptr ? GTK_WINDOW(window.widget_) : nullptr;
  GtkPageSetup* setup = a4_page_setup();
  webkit_print_operation_set_page_setup(operation, setup);
  g_object_unref(setup);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), &window);

  if (!g_print_to_file.empty()) {
    GtkPrintSettings* settings = gtk_print_settings_new();
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    gchar* uri = g_filename_to_uri(g_print_to_file.c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
    g_free(uri);
    webkit_print_operation_set_print_settings(operation, settings);
    g_object_unref(settings);
    webkit_print_operation_print(operation);
    return;
  }

  if (g_last_print_settings != nullptr) webkit_print_operation_set_print_settings(operation, g_last_print_settings);
  if (webkit_print_operation_run_dialog(operation, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT) {
    if (g_last_print_settings != nullptr) g_object_unref(g_last_print_settings);
    g_last_print_settings = GTK_PRINT_SETTINGS(g_object_ref(webkit_print_operation_get_print_settings(operation)));
  }
}

gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  print_page(*static_cast<GtkShellWindow*>(data), operation);
  return TRUE;
}

// WebKit ignores a page's print request while WebDriver controls the view, so in the automation
// build the page's print command comes here as a message and takes the same path.
constexpr const char* kAutomationPrintScript =
    "window.print = () => window.webkit.messageHandlers.quillonPrint.postMessage('print');";

void on_print_message(WebKitUserContentManager*, JSCValue*, gpointer data) {
  auto* window = static_cast<GtkShellWindow*>(data);
  const char* uri = window->view_ != nullptr ? webkit_web_view_get_uri(window->view_) : nullptr;
  if (uri == nullptr || !is_own_page(uri)) return;
  WebKitPrintOperation* operation = webkit_print_operation_new(window->view_);
  print_page(*window, operation);
  g_object_unref(operation);
}

gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
  auto* window = static_cast<GtkShellWindow*>(data);
  if (window->drag_armed_) {
    window->drag_armed_ = false;
    if ((event->state & GDK_BUTTON1_MASK) != 0 && window->widget_ != nullptr) {
      gtk_window_begin_move_drag(GTK_WINDOW(window->widget_), 1, static_cast<gint>(event->x_root),
                                 static_cast<gint>(event->y_root), event->time);
    }
  }
  return FALSE;
}

gboolean on_button_release(GtkWidget*, GdkEventButton*, gpointer data) {
  static_cast<GtkShellWindow*>(data)->drag_armed_ = false;
  return FALSE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<GtkShellWindow*>(data);
  window->app().window_destroyed(*window);
}

struct Shell {
  const AppContext* context = nullptr;
  ShellOptions options;
  std::shared_ptr<GtkShellApp> app;
  WebKitWebContext* web_context = nullptr;
  bool started = false;  // the windows have been opened
};

Shell* g_shell = nullptr;

GtkWidget* on_automation_create_web_view(WebKitAutomationSession*, gpointer) {
  // The driver asks for a browsing context when its session starts; it drives the program's own
  // main window rather than a new one.
  auto main_window = g_shell->app->find_live("main");
  if (!main_window || main_window->view_ == nullptr) return nullptr;
  return GTK_WIDGET(main_window->view_);
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "corvane-quillon");
  webkit_application_info_set_version(info, 1, 0, 0);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

void set_window_icon(const AppContext& context) {
  if (context.assets == nullptr || context.assets->icon_png.empty()) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  const auto& icon = context.assets->icon_png;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(icon.data()), icon.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(pixbuf);
  }
  g_object_unref(loader);
}

void create_window(Shell& shell, const WindowConfig& config) {
  auto window = shell.app->add_window(config.label);
  GtkShellWindow* raw = window.get();

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script(shell.context->assets->injected_script);
  WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, user_script);
  webkit_user_script_unref(user_script);
  g_signal_connect(content, "script-message-with-reply-received::quillon", G_CALLBACK(on_script_message), raw);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "quillon", nullptr);
  WebKitUserStyleSheet* print_style = webkit_user_style_sheet_new(
      kPrintStyle, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
  webkit_user_content_manager_add_style_sheet(content, print_style);
  webkit_user_style_sheet_unref(print_style);
  if (shell.options.automation) {
    WebKitUserScript* print_script = webkit_user_script_new(kAutomationPrintScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, print_script);
    webkit_user_script_unref(print_script);
    g_signal_connect(content, "script-message-received::quillonPrint", G_CALLBACK(on_print_message), raw);
    webkit_user_content_manager_register_script_message_handler(content, "quillonPrint");
  }

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", shell.web_context,
                                            "user-content-manager", content, "is-controlled-by-automation",
                                            shell.options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // The pages are forms and tables; drawn without GPU compositing they paint everywhere, while a
  // composited view stays blank on displays that offer no GPU buffers (remote and virtual ones).
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(on_print), raw);
  g_signal_connect(view, "motion-notify-event", G_CALLBACK(on_motion), raw);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_button_release), raw);
  if (!config.drag_drop) {
    gtk_drag_dest_unset(GTK_WIDGET(view));
  }

  GtkWidget* toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gtk_window = GTK_WINDOW(toplevel);
  gtk_application_add_window(GTK_APPLICATION(g_application), gtk_window);
  gtk_window_set_title(gtk_window, config.title.c_str());
  gtk_window_set_default_size(gtk_window, config.width, config.height);
  gtk_window_set_decorated(gtk_window, config.decorations ? TRUE : FALSE);
  gtk_window_set_resizable(gtk_window, config.resizable ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(gtk_window, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_skip_pager_hint(gtk_window, config.skip_taskbar ? TRUE : FALSE);
  gtk_window_set_focus_on_map(gtk_window, config.focus ? TRUE : FALSE);
  gtk_window_set_role(gtk_window, config.label.c_str());
  if (!config.resizable) gtk_widget_set_size_request(toplevel, config.width, config.height);
  if (config.center) gtk_window_set_position(gtk_window, GTK_WIN_POS_CENTER);
  if (config.min_width && config.min_height) {
    GdkGeometry hints{};
    hints.min_width = *config.min_width;
    hints.min_height = *config.min_height;
    gtk_window_set_geometry_hints(gtk_window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  gtk_container_add(GTK_CONTAINER(toplevel), GTK_WIDGET(view));
  gtk_widget_show(GTK_WIDGET(view));
  raw->widget_ = toplevel;
  raw->view_ = view;
  g_signal_connect(toplevel, "destroy", G_CALLBACK(on_window_destroy), raw);

  const std::string uri = std::string(kPageOrigin) + "/" + config.page;
  webkit_web_view_load_uri(view, uri.c_str());
  if (config.visible) {
    gtk_widget_show(toplevel);
    raw->ever_shown_ = true;
    if (config.focus) gtk_window_present(gtk_window);
  }
}

void start_windows(Shell& shell) {
  for (const WindowConfig& config : shell.context->windows) create_window(shell, config);
  if (shell.options.setup) {
    auto result = shell.options.setup(shell.app);
    if (!result) stop_program(result.error());
  }
  shell.app->start_serving();
}

// The first activation (this copy's own start) opens the windows; each later one comes from a
// second start on the same data folder, and the window in use comes forward instead.
void on_activate(GApplication* application, gpointer) {
  Shell& shell = *g_shell;
  if (!shell.started) {
    shell.started = true;
    start_windows(shell);
    return;
  }
  // Most recently focused first; the main window stays hidden while the splash is up.
  for (GList* item = gtk_application_get_windows(GTK_APPLICATION(application)); item != nullptr; item = item->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(item->data))) {
      gtk_window_present(GTK_WINDOW(item->data));
      return;
    }
  }
}

// The program's name on the session bus: one per data folder, so that copies on different folders
// (other accounts' homes, test folders) run side by side while a second start on the same folder
// finds the first. The folder's resolved path is hashed into a name element of its own.
std::string application_id(const AppContext& context) {
  std::error_code ignored;
  const std::string path = std::filesystem::weakly_canonical(data_folder(context), ignored).string();
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, path.c_str(), static_cast<gssize>(path.size()));
  std::string id = context.identifier + ".folder_" + std::string(digest, 16);
  g_free(digest);
  return id;
}

// Registers this copy under its name. A bus that refuses the name leaves a copy of its own, as
// does a missing bus; the data folder's lock still keeps a second copy away from the files.
GApplication* register_application(const AppContext& context) {
  const std::string id = application_id(context);
  GApplication* application = G_APPLICATION(gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  if (g_application_register(application, nullptr, nullptr)) return application;
  g_object_unref(application);
  application = G_APPLICATION(gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
  g_application_register(application, nullptr, nullptr);
  return application;
}

// Whether a process WebKit started for this one (its network, web content or GPU process) still
// runs. A helper that has ended but is not reaped yet counts as gone.
bool web_helpers_running() {
  std::error_code error;
  for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
       task.increment(error)) {
    std::ifstream children(task->path() / "children");
    for (pid_t pid = 0; children >> pid;) {
      std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
      std::string line;
      std::getline(stat, line);
      // "pid (name) state ..."
      const auto open = line.find('(');
      const auto close = line.rfind(')');
      if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) continue;
      const std::string_view name(line.data() + open + 1, close - open - 1);
      if (name.starts_with("WebKit") && line[close + 2] != 'Z') return true;
    }
  }
  return false;
}

// The pages' storage (local storage above all) is kept by WebKit's network process, which writes
// changes lazily and commits what is pending when the program lets go of it. Ending the process
// at once would leave that last write to a helper that may well be ended along with the program
// (by a sandbox, a service manager, the end of the session), and a change the page made just
// before the window closed would be lost. So the windows and the web context go first, and the
// program waits, a few seconds at most, until WebKit's helpers have done their work and ended.
constexpr auto kHelperWait = std::chrono::seconds(5);

void release_web_side(Shell& shell) {
  g_closing = true;
  shell.app->close_windows();
  g_clear_object(&shell.web_context);

  struct Wait {
    GMainLoop* loop;
    std::chrono::steady_clock::time_point deadline;
  } wait{g_main_loop_new(nullptr, FALSE), std::chrono::steady_clock::now() + kHelperWait};
  // The event loop runs meanwhile: WebKit ends its helpers through it, and reaps them.
  g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* wait = static_cast<Wait*>(data);
        if (web_helpers_running() && std::chrono::steady_clock::now() < wait->deadline) return G_SOURCE_CONTINUE;
        g_main_loop_quit(wait->loop);
        return G_SOURCE_REMOVE;
      },
      &wait);
  g_main_loop_run(wait.loop);
  g_main_loop_unref(wait.loop);
}

}  // namespace

std::filesystem::path data_folder(const AppContext& context) {
  return std::filesystem::path(g_get_user_data_dir()) / context.identifier;
}

void stop_program(const std::string& message) {
  g_stopping = true;
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  if (g_display_open) {
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE,
                                               "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), "Corvane Quillon");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_dialog_run(GTK_DIALOG(dialog));
  }
  end_process(1);
}

void run_shell(const AppContext& context, ShellOptions options) {
  g_gtk_thread = std::this_thread::get_id();
  if (!gtk_init_check(nullptr, nullptr)) {
    stop_program("Unable to start Corvane Quillon: no display could be opened.");
  }
  g_display_open = true;
  g_set_prgname("corvane-quillon");
  gdk_set_program_class("corvane-quillon");  // the window class the desktop entry names
  g_set_application_name(context.product_name.c_str());
  if (context.assets == nullptr || context.assets->assets.empty()) {
    stop_program("Unable to start Corvane Quillon: the program holds no pages.");
  }

  auto* shell = new Shell;  // lives until the process ends
  shell->context = &context;
  shell->options = std::move(options);
  shell->app = std::make_shared<GtkShellApp>(context);
  g_shell = shell;

  GApplication* application = register_application(context);
  if (g_application_get_is_remote(application)) {
    // Another copy runs with this data folder: it is asked to bring its window forward, and this
    // copy ends without a window of its own.
    end_process(g_application_run(application, 0, nullptr));
  }
  g_application = application;
  if (shell->options.claim) shell->options.claim();

  const std::filesystem::path data = data_folder(context);
  const std::filesystem::path cache = std::filesystem::path(g_get_user_cache_dir()) / context.identifier;
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", (data / "webview").c_str(), "base-cache-directory", (cache / "webview").c_str(),
      nullptr);
  shell->web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(shell->web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(shell->web_context);
  const std::string scheme(kPageScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(shell->web_context, scheme.c_str(), on_scheme_request,
                                         const_cast<AppContext*>(&context), nullptr);
  g_signal_connect(shell->web_context, "download-started", G_CALLBACK(on_download_started), nullptr);
  if (shell->options.automation) {
    // Lets a window test print without a person at the dialog.
    if (const char* target = g_getenv("QUILLON_PRINT_TO_FILE"); target != nullptr) g_print_to_file = target;
    webkit_web_context_set_automation_allowed(shell->web_context, TRUE);
    g_signal_connect(shell->web_context, "automation-started", G_CALLBACK(on_automation_started), nullptr);
  }
  set_window_icon(context);

  g_signal_connect(application, "activate", G_CALLBACK(on_activate), nullptr);
  // The program ends when its last window closes or App::exit asks, never on its own.
  g_application_hold(application);
  g_application_run(application, 0, nullptr);
  release_web_side(*shell);
  end_process(g_exit_code);
}

}  // namespace quillon
