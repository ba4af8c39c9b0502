#pragma once

#include <optional>
#include <string_view>

namespace wombat {

/// The server's real-time channels; the raw value is the channel's name on the wire.
enum class Channel {
  conversation,
  conversationReply,
  conversationReplyChanged,
  conversationTyping,
  conversationRead,
  runScript,
  usersRemoved,
  userBan,
  ping,
  conversationAssigned,
  conversationTagRemovedFromApp,
};

/// The channel's name on the wire.
std::string_view rawValue(Channel channel);
/// The channel named exactly `text` (case-sensitive), if any.
std::optional<Channel> channelFromRawValue(std::string_view text);

}  // namespace wombat
