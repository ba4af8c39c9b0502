#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

#include "wombat/platform/http/http_types.h"
#include "wombat/platform/http/request_task.h"

namespace wombat {

/// The endpoints of the conversations area: the dialog list, one dialog, starting a
/// conversation, replying with text or a file, and marking a dialog read.
struct ConversationTraget {
  static constexpr bool kIsWombatTarget = true;
  static constexpr bool kUsesPathRoot = true;

  struct Get {
    std::string after;
    bool paginateIncluding = false;
    std::string paginateDirection;
  };
  struct GetDialog {
    std::string dialogId;
  };
  struct Start {
    std::string message;
  };
  struct Reply {
    bool isFromUser = false;
    std::string dialogId;
    std::string body;
    std::string randomId;
    std::string type;
    std::optional<std::string> bodyJson;
  };
  struct MarkRead {
    std::string dialogId;
  };
  struct ReplyFile {
    bool isFromUser = false;
    std::string dialogId;
    std::filesystem::path fileUrl;
    std::string randomId;
    /// The bytes to send in place of the file (a re-encoded JPEG); absent streams the file.
    std::optional<std::string> fileBytes;
  };

  std::variant<Get, GetDialog, Start, Reply, MarkRead, ReplyFile> value;

  std::string baseURL() const;
  std::string path() const;
  http::HttpMethod method() const;
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

}  // namespace wombat
