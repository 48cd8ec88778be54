#pragma once

namespace kova::ui {

// The whole program: store, backup, first-run password, login, main window, event loop.
// Returns the process exit code.
int run_application();

}  // namespace kova::ui
