#include "run_app.h"

#include <csignal>

#include "bridge/bridge.h"
#include "common/atomic_file.h"
#include "gtk_shell.h"
#include "program/startup.h"

namespace quillon {

AppContext create_app_context() { return generate_context(embedded_asset_set()); }

void run_app(bool automation) {
  // A file-size limit (ulimit -f) makes a database write fail with its error answer instead of
  // ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  static const AppContext context = create_app_context();
  // Before anything writes to the data folder (the web view creates its storage in it before the
  // start-up step runs): the folder and the web view's folder exist privately, and everything
  // already kept there becomes private, whoever created it. A folder that cannot be made is
  // reported by the start-up step.
  const std::filesystem::path folder = data_folder(context);
  (void)create_private_folders(folder / "webview");
  make_private_tree(folder);
  ShellOptions options;
  options.automation = automation;
  // Every command call goes through the command thread to handle_invoke (see deliver_command).
  options.setup = [](const std::shared_ptr<App>& app) { return setup_app(app, data_folder(context)); };
  run_shell(context, std::move(options));
}

}  // namespace quillon
