/*
 * Sorts navigations into page loads and commands by their URL scheme, and turns a command into a
 * name, URL and query once its sender is verified. The policy looks at the URL alone, so a refused
 * command is still cancelled. Replies go back to the page as a script call.
 */
#include "wombat/platform/web/bridge_channel.h"

#include <cctype>

#include "wombat/platform/web/script_builder.h"
#include "wombat/platform/web/url_origin.h"

namespace wombat::web {

namespace {

// The scheme of `url` in lower case, or empty when it has none.
std::string schemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(url.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

}  // namespace

BridgeChannel::BridgeChannel(std::string scheme, std::string_view trustedOrigin)
    : scheme_(std::move(scheme)), trustedOrigin_(originOf(trustedOrigin)) {
  // Lowered once here because `schemeOf` lowers the URL's side, which makes a plain comparison
  // ignore case.
  for (char& c : scheme_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool BridgeChannel::isBridgeUrl(std::string_view url) const { return schemeOf(url) == scheme_; }

NavigationPolicy BridgeChannel::policy(const NavigationAction& action) const {
  if (!action.url) return NavigationPolicy::allow;
  return isBridgeUrl(*action.url) ? NavigationPolicy::cancel : NavigationPolicy::allow;
}

std::optional<BridgeCommand> BridgeChannel::command(const NavigationAction& action) const {
  if (!action.url || !isBridgeUrl(*action.url)) return std::nullopt;
  // An unknown frame is an empty optional, which also differs from true and is refused. A trusted
  // origin that could not be read refuses every command.
  if (action.fromTopFrame != true || !action.origin || !trustedOrigin_) return std::nullopt;
  const auto origin = originOf(*action.origin);
  if (!origin || *origin != *trustedOrigin_) return std::nullopt;
  auto parts = splitUrl(*action.url);
  if (!parts || parts->host.empty()) return std::nullopt;
  return BridgeCommand{std::move(parts->host), *action.url, std::move(parts->query)};
}

std::string BridgeChannel::replyScript(std::string_view command) {
  return *buildScript("window.webView.methodComplete",
                      {ScriptArgument::object({{"method", ScriptArgument::string(command)}})});
}

}  // namespace wombat::web
