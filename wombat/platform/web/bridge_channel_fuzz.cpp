// Feeds arbitrary bytes to the bridge's command parsing: as a report of the top-frame watcher
// and as a navigation's URL and origin. Beyond not crashing: a command is dispatched only for
// the top frame of the trusted origin, its name is the URL's host and never empty, its navigation
// is always cancelled, and an origin, once read, reads back as itself.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wombat/platform/web/bridge_channel.h"
#include "wombat/platform/web/top_frame_commands.h"
#include "wombat/platform/web/url_origin.h"

namespace {

using namespace wombat::web;

void fail(const char* why, std::string_view input) {
  std::fprintf(stderr, "%s: %.*s\n", why, static_cast<int>(input.size()), input.data());
  std::abort();
}

const std::string kTrusted = "https://widgets.example";

void checkAction(const BridgeChannel& channel, const NavigationAction& action, std::string_view input) {
  const auto command = channel.command(action);
  if (!command) return;
  if (channel.policy(action) != NavigationPolicy::cancel) fail("a command's navigation was allowed", input);
  if (action.fromTopFrame != true) fail("a command from a frame that is not the top one", input);
  if (!action.origin || originOf(*action.origin) != kTrusted) fail("a command from another origin", input);
  if (command->name.empty()) fail("a command without a name", input);
  const auto parts = splitUrl(command->url);
  if (!parts || parts->host != command->name || parts->query != command->query) {
    fail("the command does not read back from its URL", input);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const BridgeChannel channel("zeverovezadu", kTrusted + "/ios/");

  // The watcher's report, as the engine gets it.
  if (auto action = topFrameCommandAction(input)) {
    if (action->fromTopFrame != true) fail("a report not of the top frame", input);
    checkAction(channel, *action, input);
  }

  // A URL and an origin split at the first newline, from the top frame and from a frame inside.
  const std::size_t newline = input.find('\n');
  const std::string url(input.substr(0, newline));
  const std::string origin(newline == std::string_view::npos ? kTrusted : std::string(input.substr(newline + 1)));
  for (const bool top : {true, false}) {
    NavigationAction action{url, std::nullopt, origin, top};
    checkAction(channel, action, input);
    if (!top && channel.command(action)) fail("a frame inside the page sent a command", input);
  }
  NavigationAction unknown{url, std::nullopt, std::nullopt, std::nullopt};
  if (channel.command(unknown)) fail("a command from an unknown frame", input);

  // An origin reads back as itself.
  for (const std::string_view text : {std::string_view(url), std::string_view(origin)}) {
    if (auto read = originOf(text)) {
      if (originOf(*read) != read) fail("an origin does not read back as itself", input);
      for (const char c : *read) {
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '\\') {
          fail("an origin holds a blank, control, backslash or non-ASCII byte", input);
        }
      }
    }
  }
  return 0;
}
