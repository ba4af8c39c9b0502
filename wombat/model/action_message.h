#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

namespace wombat {

/// One action button that a bot's message offers; every field may be missing.
class ActionMessage {
 public:
  ActionMessage() = default;
  ActionMessage(std::optional<std::string> id, std::optional<std::string> body, std::optional<std::string> type,
                std::optional<std::string> nextBranchId);

  /// Fails only when the value is not an object; a member that is not a string is left absent.
  static Decoded<std::shared_ptr<ActionMessage>> decode(const JsonNode& value);

  std::optional<std::string> id;
  std::optional<std::string> body;
  std::optional<std::string> type;
  std::optional<std::string> nextBranchId;
};

/// An answer given to a bot: its text, its time and the action it answers.
class BotAnswers {
 public:
  BotAnswers() = default;
  BotAnswers(std::string body, std::int64_t time, std::string actionId);

  /// Requires "body" (string) and "time" (integer). The action id is read from "body" as well.
  static Decoded<std::shared_ptr<BotAnswers>> decode(const JsonNode& value);

  std::string body;
  std::int64_t time = 0;
  std::string actionId;
};

}  // namespace wombat
