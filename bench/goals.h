#pragma once
#include <benchmark/benchmark.h>

// Goals a benchmark declares for the performance table (see bench_main.cpp).

namespace kova::bench {

// The row is met when its time is under `ms`.
inline void set_goal_ms(benchmark::State& state, double ms) { state.counters["goal_ms"] = ms; }

// The row includes laying out and painting the screen, which costs the same whatever the SQL: it
// is judged by its time alone; the ratio to its raw twin, if it has one, is shown for information.
inline void set_screen_goal_ms(benchmark::State& state, double ms) {
    set_goal_ms(state, ms);
    state.counters["screen"] = 1;
}

// What the cashier does: on the ten-year shop the row is met only within 1.2× of the same row on
// the one-year shop, so that years of history do not slow the counter.
inline void set_steady_goal(benchmark::State& state) { state.counters["steady"] = 1; }

// The row measures memory: `mb` megabytes, met when under `goal`.
inline void set_goal_mb(benchmark::State& state, double mb, double goal) {
    state.counters["peak_mb"] = mb;
    state.counters["goal_mb"] = goal;
}

}  // namespace kova::bench
