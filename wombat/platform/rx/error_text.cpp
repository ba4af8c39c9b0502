/*
 * Rethrows the stored error to reach its message, since an exception_ptr gives no direct access to
 * it.
 */
#include "wombat/platform/rx/error_text.h"

namespace wombat::rx {

std::string errorText(std::exception_ptr error, const std::string& fallback) {
  if (!error) return fallback;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
  }
  return fallback;
}

}  // namespace wombat::rx
