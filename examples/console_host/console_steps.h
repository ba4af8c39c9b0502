#pragma once

// How the console host reports its steps: a numbered line per step, an "ok" line per result, and
// on the first failure the step and why, then the end of the program with status 1.

#include <chrono>
#include <functional>
#include <string>

namespace console_host {

using namespace std::chrono_literals;

/// How long one step may wait for what it expects.
inline constexpr std::chrono::milliseconds kStepTimeout = 15s;

void step(int number, const std::string& text);
void ok(const std::string& text);
/// Prints the failed step and why, then leaves with status 1.
[[noreturn]] void fail(const std::string& step, const std::string& why);
/// Runs the library's main queue until `done` or `timeout` has passed, which fails the step `what`;
/// `missing`, when given, tells what was still missing then.
void waitFor(const std::string& what, const std::function<bool()>& done,
             std::chrono::milliseconds timeout = kStepTimeout, const std::function<std::string()>& missing = {});

}  // namespace console_host
