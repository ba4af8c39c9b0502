/*
 * Translates each conversation operation into a path, a verb and a payload. The functions are pure
 * descriptions: they send nothing and read no file, and all their input is in the active variant
 * alternative. Paths may contain placeholders that are filled in from the session later. Where
 * parameters end up depends on the verb, except for file replies, which combine a multipart body
 * with query parameters.
 */
#include "wombat/api/conversation_traget.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/path_segment.h"
#include "wombat/api/target_support.h"
#include "wombat/platform/http/url.h"

namespace wombat {

using target_support::Overloaded;

namespace {

// Only the id is encoded; the suffix is appended as it is and must bring its own slash. Id "a/b"
// with "/reply" gives "conversations/a%2Fb/reply".
std::string conversationPath(const std::string& dialogId, std::string_view suffix = "") {
  return "conversations/" + encodedPathSegment(dialogId) + std::string(suffix);
}
}  // namespace

std::string ConversationTraget::baseURL() const { return apiBaseUrl(); }

// The names in braces stay literal here because the target knows nothing of the session. Ids held
// by the target are encoded and inserted directly.
std::string ConversationTraget::path() const {
  return std::visit(Overloaded{
                        [](const Get&) { return std::string("{path_root}/conversations"); },
                        [](const GetDialog& c) { return conversationPath(c.dialogId); },
                        [](const Start&) { return std::string("users/{user_id}/startconversation"); },
                        [](const Reply& c) { return conversationPath(c.dialogId, "/reply"); },
                        [](const MarkRead& c) { return conversationPath(c.dialogId, "/markread"); },
                        [](const ReplyFile& c) { return conversationPath(c.dialogId, "/replyfile"); },
                    },
                    value);
}

// Only the two reads are GET. An alternative added to the variant becomes a POST unless it is
// listed here.
http::HttpMethod ConversationTraget::method() const {
  const bool isGet = std::holds_alternative<Get>(value) || std::holds_alternative<GetDialog>(value);
  return isGet ? http::HttpMethod::get : http::HttpMethod::post;
}

http::RequestTask ConversationTraget::task() const {
  using http::FormEncoding;
  using http::Parameters;
  using http::RequestTask;
  return std::visit(
      Overloaded{
          [](const Get& c) {
            // An empty cursor still counts as valid text, so the list request then carries an
            // empty "after" and does not drop the name.
            Parameters parameters{{"paginate_including", c.paginateIncluding},
                                  {"paginate_direction", c.paginateDirection}};
            // The cursor travels as a plain query value (encoded once, by the query encoder); a
            // cursor that is not valid text is left out.
            if (http::percentEncode(c.after, http::CharacterSet::urlQueryAllowed())) parameters["after"] = c.after;
            return RequestTask::withParameters(std::move(parameters), FormEncoding::byMethod());
          },
          [](const GetDialog&) { return RequestTask::plain(); },
          [](const Start& c) {
            return RequestTask::withParameters(Parameters{{"body", c.message}}, FormEncoding::byMethod());
          },
          [](const Reply& c) {
            Parameters parameters{
                {"body", c.body}, {"from_user", c.isFromUser}, {"random_id", c.randomId}, {"type", c.type}};
            // The name is added only when there is a value, so an ordinary text reply has no
            // "body_json" field at all.
            if (c.bodyJson) parameters["body_json"] = *c.bodyJson;
            return RequestTask::withParameters(std::move(parameters), FormEncoding::byMethod());
          },
          [](const MarkRead&) { return RequestTask::plain(); },
          [](const ReplyFile& c) {
            // Only the last path component is used, so the user's folder names are not sent in the
            // "filename" parameter.
            const std::string fileName = c.fileUrl.filename().string();
            http::MultipartPart part;
            part.name = "file";
            // Bytes in memory have no path to take a name from, so the part is named explicitly.
            // Otherwise the part holds the path itself and the file is streamed when the request
            // is sent.
            if (c.fileBytes) {
              part.content = *c.fileBytes;
              part.fileName = fileName;
            } else {
              part.content = c.fileUrl;
            }
            // The body is taken up by the file part, so the name and the random id go into the
            // query.
            return RequestTask::multipartWithQuery({std::move(part)},
                                                   Parameters{{"filename", fileName}, {"random_id", c.randomId}});
          },
      },
      value);
}

}  // namespace wombat
