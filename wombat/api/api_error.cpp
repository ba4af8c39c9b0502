#include "wombat/api/api_error.h"

#include "wombat/model/info_plist.h"

namespace wombat {

namespace {
constexpr const char* kNotCompleted = "The operation couldn\u2019t be completed.";
}

std::optional<std::string> ApiError::errorDescription() const {
  if (!text_) return std::string(kNotCompleted);
  std::string translated = localize(*text_, AppType::app);
  // Without an application bundle there is no translation; the text stands as it is.
  return translated.empty() ? *text_ : translated;
}

const char* ApiError::what() const noexcept { return text_ ? text_->c_str() : kNotCompleted; }

}  // namespace wombat
