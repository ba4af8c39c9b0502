#pragma once

#include <exception>
#include <string>

namespace wombat::rx {

/// The text of an error that ended a stream: `what()` of a standard exception, else `fallback`
/// (also for no error at all).
std::string errorText(std::exception_ptr error, const std::string& fallback = "error");

}  // namespace wombat::rx
