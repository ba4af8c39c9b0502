#pragma once

#include <optional>
#include <string>
#include <variant>

#include "wombat/platform/http/http_types.h"
#include "wombat/platform/http/request_task.h"

namespace wombat {

/// The endpoints of the messages area: a dialog's messages page by page, a message's meta data,
/// deleting and editing a message.
struct MessageTarget {
  static constexpr bool kIsWombatTarget = true;

  struct GetMessages {
    std::string conversationId;
    std::optional<std::string> position;
  };
  struct UpdateMessage {
    std::string messageId;
    std::string metaData;
  };
  struct DeleteMessage {
    std::string messageId;
  };
  struct EditMessage {
    std::string messageId;
    std::string newBody;
  };

  std::variant<GetMessages, UpdateMessage, DeleteMessage, EditMessage> value;

  std::string baseURL() const;
  std::string path() const;
  http::HttpMethod method() const;
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

}  // namespace wombat
