// Timing, summaries and the figures table shared by the benchmark programs. A benchmark here
// prints what it measured; nothing is compared with a limit and nothing can fail on speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Nanoseconds of CLOCK_MONOTONIC. One clock for every process of the machine, so a parent and
// the child it starts can subtract each other's readings.
int64_t monotonic_ns();

// The median of repeated runs, with the whole range and the interquartile range.
struct summary {
    double median;
    double low;
    double high;
    double q1;
    double q3;
    int runs;
};
summary summarise(std::vector<double> samples);

// Prints one row of a figures table: the median in the given unit, min-max, the IQR and the
// run count, then a free note (iterations per run, what the figure holds).
void print_heading(const std::string& title);
void print_figure(const std::string& name, const summary& figure, const char* unit,
                  const std::string& note = "");
void print_note(const std::string& text);

// Runs body() iterations times per run, runs times, and gives the time of one iteration of
// each run in nanoseconds. iterations == 0 picks a count that makes one run last about
// target_ms.
struct timed_loop {
    std::vector<double> per_iteration_ns;
    long iterations;
};
timed_loop time_loop(void (*body)(), int runs, long iterations = 0, double target_ms = 20.0);
// Several bodies timed in turn within each run (run 1 of every body, then run 2 of every body,
// ...), so that a machine that gets busier or quieter while they run shifts all of them alike
// and their ratios stay readable.
std::vector<timed_loop> time_loops_interleaved(const std::vector<void (*)()>& bodies, int runs,
                                               double target_ms = 20.0);

// The directory the running executable lies in.
std::string executable_directory();
