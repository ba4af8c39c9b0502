#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/web/policy_decision.h"
#include "wombat/platform/web/web_engine.h"

namespace wombat::web {

/// A command that a page sent by navigating to a URL of the bridge scheme.
struct BridgeCommand {
  /// The URL's host, exactly as the page wrote it (case kept).
  std::string name;
  /// The whole URL, from which the command's parameters are read.
  std::string url;
  /// The URL's query without "?", if it has one.
  std::optional<std::string> query;
};

/// The page-to-native channel of pages that send commands as navigations to a URL scheme of
/// their own ("<scheme>://<command>?<parameters>"). It decides those navigations and vets
/// who asked: only the top frame, holding a page of the trusted origin (the widget pages'
/// host), may command native code. A frame inside that page, of any origin, and any asker the
/// engine cannot name are refused; their navigations are cancelled silently.
class BridgeChannel {
 public:
  /// `trustedOrigin` may be any URL of the trusted host; only its origin counts.
  BridgeChannel(std::string scheme, std::string_view trustedOrigin);

  /// The base policy: every URL of the scheme is cancelled (it is a command, never a page);
  /// every other URL, and an action without a URL, is allowed.
  NavigationPolicy policy(const NavigationAction& action) const;

  /// The command to dispatch for `action`: a URL of the scheme with a host, asked for by the top
  /// frame (`fromTopFrame`) whose origin is the trusted one. Nothing stands in for an origin or
  /// a frame the engine could not tell.
  std::optional<BridgeCommand> command(const NavigationAction& action) const;

  /// The reply that confirms `command` to the page: `window.webView.methodComplete({method: <name>})`,
  /// the object built by the script helper.
  static std::string replyScript(std::string_view command);

  const std::string& scheme() const { return scheme_; }
  const std::optional<std::string>& trustedOrigin() const { return trustedOrigin_; }

 private:
  bool isBridgeUrl(std::string_view url) const;

  std::string scheme_;
  std::optional<std::string> trustedOrigin_;
};

}  // namespace wombat::web
