/*
 * Answers questions about the running application from the window list and from values the host
 * has set, and passes URLs on to the host. A URL goes out only after its scheme is read, lowered
 * and found in a fixed list.
 */
#include "wombat/platform/ui/application.h"

#include <array>
#include <cctype>

#include "wombat/platform/log/system_log.h"
#include "wombat/platform/runloop/main_thread.h"
#include "wombat/platform/ui/host_services.h"
#include "wombat/platform/ui/window.h"

namespace wombat::ui {

namespace {

/// The URL's scheme in lower case, or empty when the text does not start with a valid one.
std::string schemeOf(std::string_view url) {
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (std::size_t i = 0; i < colon; ++i) {
    // The character functions take no negative values, which a plain char may hold for bytes
    // outside ASCII.
    auto c = static_cast<unsigned char>(url[i]);
    bool ok = std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) return {};
    scheme.push_back(static_cast<char>(std::tolower(c)));
  }
  return scheme;
}

}  // namespace

Application& Application::shared() {
  static Application application;
  return application;
}

std::shared_ptr<Window> Application::keyWindow() const { return WindowList::shared().keyWindow(); }

std::vector<std::shared_ptr<Window>> Application::windows() const { return WindowList::shared().windows(); }

EdgeInsets Application::safeArea() const {
  if (auto key = keyWindow()) return key->safeAreaInsets();
  return {statusBarFrame_.height, 0, 0, 0};
}

bool Application::canOpenURL(std::string_view url) {
  static constexpr std::array<std::string_view, 3> allowed{"http", "https", "viber"};
  std::string scheme = schemeOf(url);
  for (auto s : allowed) {
    // Something must follow the colon: "http:" has 5 characters, not more than 4 + 1, and is
    // refused, while "viber:x" passes with 7 > 6.
    if (scheme == s) return url.size() > scheme.size() + 1;
  }
  return false;
}

bool Application::open(const std::string& url) {
  WOMBAT_ASSERT_MAIN();
  if (!canOpenURL(url)) {
    // The message leaves out the URL itself.
    log::SystemLog::write("WombatSDK", "Application", log::Level::error,
                          "refused to open a URL of a scheme that is not allowed");
    return false;
  }
  return HostServices::current().openURL(url);
}

}  // namespace wombat::ui
