// How the headless core tells its user that something went wrong: a directory that cannot be
// made, a game still waiting for input past the poll limit. A program prints it; the tests'
// harness turns it into a test failure.
#pragma once

#include <string>

using failure_report_fn = void (*)(const std::string& what);
// Prints "headless: <what>" to standard error unless something else is put here.
extern failure_report_fn report_failure;
