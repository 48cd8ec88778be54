#pragma once

// The program's own start measured from outside: kova_bench starts a fresh copy of itself with
// `--kova-child MODE`, which runs the real start-up (store, backup, login dialog, main window)
// and prints what it reached, each line "what <steady clock in ns>":
//   startup  "login_shown", then exits;
//   login    "login_shown", fills in the administrator and presses the login button, "enter",
//            "main_shown", then exits;
//   memory   as login, then shows the busiest pages and exits;
//   every_page  as login, then shows every page and every settings page and exits.
//   locate   as login on a real display, and says where the buttons that the on-screen benchmark
//            clicks are: "login_button X Y" in the login dialog, "sidebar_ban X Y" (the sales
//            invoice page's row of the sidebar) and "sales_button X Y" ("➕ Thêm Đơn Bán" on that
//            page) in the main window, then exits.
// Every mode ends with "peak_kb <maximum resident set in KiB>" from the OS.

namespace kova::bench {

inline constexpr const char* CHILD_FLAG = "--kova-child";

// The child's main: returns its exit code.
int run_child_probe(int argc, char** argv);

}  // namespace kova::bench
