#include "examples/console_host/demo_conversation.h"

#include <exception>

#include "wombat/api/api_base_url.h"
#include "wombat/api/wombat_service.h"
#include "wombat/model/json_value.h"

namespace console_host {
namespace {

/// The two conversation requests the console host sends itself.
struct ConversationTarget {
  static constexpr bool kIsWombatTarget = true;
  bool start = true;
  std::string dialogId;
  wombat::http::Parameters form;

  std::string baseURL() const { return wombat::apiBaseUrl(); }
  std::string path() const {
    return start ? "users/{user_id}/startconversation" : "conversations/" + dialogId + "/reply";
  }
  wombat::http::HttpMethod method() const { return wombat::http::HttpMethod::post; }
  wombat::http::RequestTask task() const {
    return wombat::http::RequestTask::bodyParametersWithQuery(form, wombat::http::FormEncoding::body(), {});
  }
  wombat::http::HttpHeaders headers() const { return {}; }
};

class ConversationClient : public wombat::WombatService<ConversationTarget> {
 public:
  using wombat::WombatService<ConversationTarget>::WombatService;
};

std::optional<std::string> idOf(const wombat::http::HttpResponse& response) {
  if (response.statusCode > 299) return std::nullopt;
  auto body = wombat::JsonValue::parse(response.body);
  if (!body) return std::nullopt;
  const wombat::JsonObject* root = body.value().ifObject();
  const std::optional<wombat::JsonValue>* data = root ? root->find("data") : nullptr;
  if (!data || !*data) return std::nullopt;
  return (*data)->getString("id");
}

}  // namespace

std::shared_ptr<UserMessage> sendUserMessage(std::shared_ptr<wombat::NetworkSettings> settings, const std::string& text) {
  auto message = std::make_shared<UserMessage>();
  auto client = std::make_shared<ConversationClient>(settings);
  message->client_ = client;
  std::weak_ptr<UserMessage> weak = message;
  auto failed = [weak](std::string why) {
    if (auto m = weak.lock()) {
      m->error_ = std::move(why);
      m->finished_ = true;
    }
  };
  auto describe = [](std::exception_ptr error) -> std::string {
    try {
      if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
      return e.what();
    } catch (...) {
    }
    return "transfer failed";
  };
  message->bag_.insert(
      client->provider()
          ->wombat::http::Provider<ConversationTarget>::request(ConversationTarget{true, "", {{"body", text}}})
          .subscribe(
              [weak, client, text, failed, describe](const wombat::http::HttpResponse& response) {
                auto dialogId = idOf(response);
                auto m = weak.lock();
                if (!m) return;
                if (!dialogId) return failed("the dialog was not started (status " + std::to_string(response.statusCode) + ")");
                m->dialogId_ = *dialogId;
                m->bag_.insert(client->provider()
                                   ->wombat::http::Provider<ConversationTarget>::request(ConversationTarget{
                                       false, *dialogId, {{"body", text}, {"type", "reply_user"}, {"random_id", "1"}}})
                                   .subscribe(
                                       [weak, failed](const wombat::http::HttpResponse& reply) {
                                         if (!idOf(reply)) return failed("the reply was refused");
                                         if (auto done = weak.lock()) done->finished_ = true;
                                       },
                                       [failed, describe](std::exception_ptr e) { failed(describe(e)); }));
              },
              [failed, describe](std::exception_ptr e) { failed(describe(e)); }));
  return message;
}

}  // namespace console_host
