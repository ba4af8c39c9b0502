#include "wombat/realtime/channel.h"

#include <array>

namespace wombat {

namespace {
constexpr std::array<std::string_view, 11> kNames = {
    "conversation",      "conversation_reply", "conversation_reply_changed", "conversation_typing",
    "conversation_read", "run_script",         "users_removed",              "user_ban",
    "ping",              "conversation_assigned", "conversation_tag_removed_from_app",
};
}  // namespace

std::string_view rawValue(Channel channel) { return kNames[static_cast<std::size_t>(channel)]; }

std::optional<Channel> channelFromRawValue(std::string_view text) {
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    if (kNames[i] == text) return static_cast<Channel>(i);
  }
  return std::nullopt;
}

}  // namespace wombat
