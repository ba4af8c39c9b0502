/*
 * Builds the text of server-to-client frames as single JSON objects, one builder including the tag
 * and time pair and the other leaving it out.
 */
#include "tools/local_service/json_text.h"
#include "tools/local_service/socket_types.h"

namespace wombat::local_service {

std::string socketFrame(int64_t id, std::string_view channel, std::string_view messageJson, std::string_view tag,
                        std::string_view time) {
  // The message is JSON text already; added as a string value it would arrive quoted.
  return Json::object({{"id", id},
                       {"channel", channel},
                       {"message", Json::raw(std::string(messageJson))},
                       {"tag", tag},
                       {"time", time}})
      .dump();
}

std::string socketFrameWithoutResumePoint(int64_t id, std::string_view channel, std::string_view messageJson) {
  return Json::object({{"id", id}, {"channel", channel}, {"message", Json::raw(std::string(messageJson))}}).dump();
}

}  // namespace wombat::local_service
