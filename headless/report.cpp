/*
 * Routes failures through a replaceable function pointer, so callers need not know the handler.
 */
#include "headless/report.h"

#include <cstdio>

namespace {

void print_failure(const std::string& what) {
    std::fprintf(stderr, "headless: %s\n", what.c_str());
}

} // namespace

failure_report_fn report_failure = print_failure;
