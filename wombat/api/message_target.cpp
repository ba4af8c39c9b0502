/*
 * Derives route, HTTP method and parameters from the active alternative of `value`. The three
 * visits must agree, since delete and edit share one route and differ by method. Ids are encoded
 * into the path, while {app_id} is left as a placeholder to be filled from the session's settings.
 */
#include "wombat/api/message_target.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/path_segment.h"
#include "wombat/api/target_support.h"

namespace wombat {

using target_support::Overloaded;

std::string MessageTarget::baseURL() const { return apiBaseUrl(); }

std::string MessageTarget::path() const {
  // Message "m1" gives conversationparts/m1 for both delete and edit, and
  // conversationparts/m1/meta_data for an update.
  return std::visit(
      Overloaded{
          [](const GetMessages& c) { return "conversations/" + encodedPathSegment(c.conversationId) + "/parts"; },
          [](const UpdateMessage& c) { return "conversationparts/" + encodedPathSegment(c.messageId) + "/meta_data"; },
          [](const DeleteMessage& c) { return "conversationparts/" + encodedPathSegment(c.messageId); },
          [](const EditMessage& c) { return "conversationparts/" + encodedPathSegment(c.messageId); },
      },
      value);
}

http::HttpMethod MessageTarget::method() const {
  // There is no default branch, so a new alternative does not compile until it has a method here.
  return std::visit(Overloaded{
                        [](const GetMessages&) { return http::HttpMethod::get; },
                        [](const UpdateMessage&) { return http::HttpMethod::post; },
                        [](const DeleteMessage&) { return http::HttpMethod::delete_; },
                        [](const EditMessage&) { return http::HttpMethod::put; },
                    },
                    value);
}

http::RequestTask MessageTarget::task() const {
  using http::FormEncoding;
  using http::Parameters;
  using http::RequestTask;
  return std::visit(
      Overloaded{
          [](const GetMessages& c) {
            // Paging is sent only with a position. An empty string still counts as one, since the
            // test is for presence.
            if (!c.position) return RequestTask::plain();
            return RequestTask::withParameters(
                Parameters{{"after", *c.position}, {"paginate_include", "false"}, {"paginate_direction", "before"}},
                FormEncoding::byMethod());
          },
          [](const UpdateMessage& c) {
            // Empty meta data is still sent as a field.
            return RequestTask::bodyParametersWithQuery(Parameters{{"meta_data", c.metaData}}, FormEncoding::body(),
                                                        {});
          },
          [](const DeleteMessage&) {
            // The application id goes in the query here and the form stays empty, whereas an edit
            // sends it in the form.
            return RequestTask::bodyParametersWithQuery({}, FormEncoding::body(), Parameters{{"app", "{app_id}"}});
          },
          [](const EditMessage& c) {
            return RequestTask::bodyParametersWithQuery(Parameters{{"app", "{app_id}"}, {"body", c.newBody}},
                                                        FormEncoding::body(), {});
          },
      },
      value);
}

}  // namespace wombat
