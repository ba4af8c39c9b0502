/*
 * Translates between `Channel` values and their wire names through one table used in both
 * directions.
 */
#include "wombat/realtime/channel.h"

#include <array>

#include "wombat/platform/text/enum_names.h"

namespace wombat {

namespace {
// Follows the enum's order: "user_ban" at index 7 is `Channel::userBan`. A new channel needs its
// name at the same position.
constexpr std::array<std::string_view, 11> kNames = {
    "conversation",
    "conversation_reply",
    "conversation_reply_changed",
    "conversation_typing",
    "conversation_read",
    "run_script",
    "users_removed",
    "user_ban",
    "ping",
    "conversation_assigned",
    "conversation_tag_removed_from_app",
};
}  // namespace

std::string_view rawValue(Channel channel) { return text::enumName(kNames, channel); }

std::optional<Channel> channelFromRawValue(std::string_view text) { return text::enumFromName<Channel>(kNames, text); }

}  // namespace wombat
