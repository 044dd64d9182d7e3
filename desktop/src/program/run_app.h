// The program's entry and its packaged context: builds the window shell from the configuration,
// hands it the start-up hook and runs its event loop. Reads no options or environment of its own.
#pragma once

#include "app_context.h"

namespace quillon {

// The packaged application context over the assets built into this executable.
AppContext create_app_context();

// Runs the program on the process main thread; does not return. `automation` is set only by the
// separate test executable, which lets WebKit's WebDriver drive the windows.
[[noreturn]] void run_app(bool automation = false);

}  // namespace quillon
