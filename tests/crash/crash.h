#pragma once
#include <QString>

// The crash test: a driver that posts at random on a store until it is killed, and a harness that
// kills it at random moments and checks the store's books after every kill.

namespace kova::crash {

// Points HOME at `dir` and opens (creating when new) the store there, as the program does.
void open_store(const QString& dir);

// Posts random documents through the core actions forever, one line on stdout per committed
// action ("{n} {action} {document}"), after "ready" once the store is open and seeded. Products
// are seeded with no stock and every action is chosen so that no posting floors stock at 0, so
// the stock of every product stays exactly what its documents say.
[[noreturn]] void run_driver(const QString& dir, quint64 seed);

// Starts `driver` (this program) `kills` times on one store in a fresh folder, kills it with
// SIGKILL at a random moment up to `max_ms` after it is ready, and checks the books after each
// kill. Returns 0 when every check passed; else reports the first fault with the kill number and
// seed, keeps the folder and returns 1.
int run_harness(const QString& driver, int kills, quint64 seed, int max_ms);

}  // namespace kova::crash
