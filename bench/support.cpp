#include "bench/support.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

// Linear interpolation between the closest ranks of sorted samples.
double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) {
        return 0.0;
    }
    double position = q * static_cast<double>(sorted.size() - 1);
    std::size_t below = static_cast<std::size_t>(position);
    std::size_t above = std::min(below + 1, sorted.size() - 1);
    double fraction = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

} // namespace

summary summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    summary result{};
    result.runs = static_cast<int>(samples.size());
    if (samples.empty()) {
        return result;
    }
    result.median = quantile(samples, 0.5);
    result.low = samples.front();
    result.high = samples.back();
    result.q1 = quantile(samples, 0.25);
    result.q3 = quantile(samples, 0.75);
    return result;
}

void print_heading(const std::string& title) {
    std::printf("\n%s\n", title.c_str());
    std::printf("  %-44s %12s   %-21s %-21s %5s\n", "figure", "median", "min - max",
                "IQR (q1 - q3)", "runs");
}

void print_figure(const std::string& name, const summary& figure, const char* unit,
                  const std::string& note) {
    char range[64];
    char iqr[64];
    std::snprintf(range, sizeof range, "%.4g - %.4g", figure.low, figure.high);
    std::snprintf(iqr, sizeof iqr, "%.4g - %.4g", figure.q1, figure.q3);
    std::printf("  %-44s %9.4g %-2s   %-21s %-21s %5d", name.c_str(), figure.median, unit, range,
                iqr, figure.runs);
    if (!note.empty()) {
        std::printf("  %s", note.c_str());
    }
    std::printf("\n");
    std::fflush(stdout);
}

void print_note(const std::string& text) {
    std::printf("  - %s\n", text.c_str());
    std::fflush(stdout);
}

namespace {

double time_batch(void (*body)(), long iterations) {
    int64_t start = monotonic_ns();
    for (long i = 0; i < iterations; ++i) {
        body();
    }
    return static_cast<double>(monotonic_ns() - start) / static_cast<double>(iterations);
}

} // namespace

timed_loop time_loop(void (*body)(), int runs, long iterations, double target_ms) {
    timed_loop result{};
    // The first calls may fill caches (glyphs, code, the page tables of fresh surfaces); they
    // are not what a pass of the game costs once it runs.
    for (int i = 0; i < 3; ++i) {
        body();
    }
    if (iterations <= 0) {
        // Double the count until one batch takes long enough to read the clock against, then
        // scale it to the target from the quickest of three such batches: one batch that a busy
        // machine happened to interrupt must not shrink every run to a handful of calls.
        iterations = 1;
        while (time_batch(body, iterations) * static_cast<double>(iterations) / 1e6 <
                   target_ms / 4 &&
               iterations < LONG_MAX / 4) {
            iterations *= 2;
        }
        double quickest_ns = time_batch(body, iterations);
        for (int i = 0; i < 2; ++i) {
            quickest_ns = std::min(quickest_ns, time_batch(body, iterations));
        }
        iterations = std::max(1L, static_cast<long>(target_ms * 1e6 / quickest_ns));
    }
    result.iterations = iterations;
    for (int run = 0; run < runs; ++run) {
        result.per_iteration_ns.push_back(time_batch(body, iterations));
    }
    return result;
}

std::vector<timed_loop> time_loops_interleaved(const std::vector<void (*)()>& bodies, int runs,
                                               double target_ms) {
    std::vector<timed_loop> results;
    for (void (*body)() : bodies) {
        results.push_back(time_loop(body, 0, 0, target_ms));
    }
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            results[i].per_iteration_ns.push_back(time_batch(bodies[i], results[i].iterations));
        }
    }
    return results;
}

std::string executable_directory() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    path[length] = '\0';
    std::string whole(path);
    std::size_t slash = whole.rfind('/');
    return slash == std::string::npos ? "." : whole.substr(0, slash);
}
