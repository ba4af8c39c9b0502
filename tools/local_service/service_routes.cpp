/*
 * Answers the HTTP API by registering handlers in a RouteTable under a method and a path pattern.
 * A handler takes its input from the path segments, query, form or multipart parts, returns a
 * failure envelope early when a check fails, and otherwise wraps its result in an envelope of
 * "meta" and "data"; file downloads are sent bare. Sessions, dialogs, messages, files and push
 * subscriptions go through the shared ServiceWorld, while integrations, articles and meetings are
 * answered from fixed values. The table takes the first match, so a new pattern that overlaps an
 * older one must be registered before it to win.
 */
#include "tools/local_service/service_routes.h"

#include <cstdlib>

#include "tools/local_service/json_text.h"

namespace wombat::local_service {

namespace {

// A caller that passes its own `meta`, as the paged lists do to add a cursor, replaces the default
// whole and so must put "status" in it again.
Response envelope(const Json& data, Json meta = Json::object({{"status", 200}})) {
  return Response::json(200, Json::object({{"meta", std::move(meta)}, {"data", data}}).dump());
}

// The same status goes into the HTTP response and the envelope, so a client may look at either.
Response failure(int status, std::string_view error, std::string_view message) {
  return Response::json(status, errorEnvelope(status, error, message));
}

// The fallback stands in only for a missing field. A field sent empty comes back empty, which is
// why the reply route tests for an empty type separately.
std::string formOr(const RecordedRequest& request, std::string_view name, std::string fallback = "") {
  return request.formValue(name).value_or(std::move(fallback));
}

// The same rule as formOr, for the query: "?filename=" gives an empty name, not the fallback.
std::string queryOr(const RecordedRequest& request, std::string_view name, std::string fallback = "") {
  return request.queryValue(name).value_or(std::move(fallback));
}

// Segments count from 0 with the literal ones included: in "conversations/12/reply", index 1 is
// "12". The static empty string gives an index past the end something to refer to; otherwise the
// reference lives only as long as the request.
const std::string& segment(const RecordedRequest& request, size_t index) {
  static const std::string kEmpty;
  return index < request.routeSegments.size() ? request.routeSegments[index] : kEmpty;
}

Json messengerSettings() {
  return Json::object({
      {"messenger_collapsed_color", "#4a90e2"},
      {"messenger_avatar", "app-avatar.png"},
      {"messenger_welcome_message", "Hello! How can we help?"},
      {"messenger_show_powered_by", true},
      {"messenger_icon_vk_show", false},
      {"messenger_icon_viber_show", false},
      {"messenger_icon_facebook_show", false},
      {"messenger_icon_telegram_show", true},
      {"messenger_icon_telegram_text", "standin_support"},
  });
}

Json appJson(const ServiceConfig& config) {
  return Json::object({{"id", config.appId}, {"name", config.appName}, {"settings", messengerSettings()}});
}

// Only the id and type vary, so the list and create routes describe an integration in the same
// shape.
Json djangoIntegration(const std::string& id, const std::string& type) {
  return Json::object({{"id", id}, {"type", type}, {"created", "2026-01-01T00:00:00Z"}, {"django_user", 42}});
}

struct Article {
  const char* id;
  const char* name;
  const char* categoryId;
};

// The categories route repeats the ids "c1" and "c2" and states the article counts by hand, so a
// change here must be carried over there.
constexpr Article kArticles[] = {
    {"a1", "Getting started", "c1"}, {"a2", "Resetting a password", "c1"}, {"a3", "Billing questions", "c2"}};

// A quote marks a search hit: it is added to the article, and the short description is left as a
// default Json value. Lists and single articles pass no quote and get "About " plus the name.
Json articleJson(const Article& article, const std::optional<std::string>& quote = std::nullopt) {
  const std::string name = article.name;
  Json json = Json::object({{"id", article.id},
                            {"name", name},
                            {"short_description", quote ? Json() : Json("About " + name)},
                            {"content", "<p>" + name + " explained.</p>"},
                            {"category_id", article.categoryId}});
  if (quote) json.set("quote", *quote);
  return json;
}

}  // namespace

// The handlers keep references to `world` and `config`, so both must outlive the table. `baseUrl`
// is copied and called during each upload, so the address need not be known when the routes are
// installed.
void installServiceRoutes(RouteTable& table, ServiceWorld& world, const ServiceConfig& config,
                          std::function<std::string()> baseUrl) {
  // --- Session ---
  table.add("POST", "connect", [&world, &config](const RecordedRequest& request) {
    // The key is read from the form, but the token below from the query. The key is checked first,
    // so a refused connect never reaches the world.
    if (formOr(request, "api_key") != config.apiKey) return failure(401, "invalid_api_key", "Unknown API key");
    const WorldUser user = world.connectUser(queryOr(request, "auth_token"));
    return envelope(
        Json::object({{"auth_token", user.token}, {"user", world.userJson(user)}, {"app", appJson(config)}}));
  });

  table.add("POST", "auth/userappauth", [&world](const RecordedRequest& request) {
    const auto userId = request.formValue("user_id");
    const auto hash = request.formValue("hash");
    // Only a missing field gives 400; one sent empty goes on to the hash comparison.
    if (!userId || !hash) return failure(400, "invalid_params", "user_id and hash are required");
    // This must come before authenticate, whose result carries the token that is handed out.
    if (*hash != world.hashFor(*userId)) return failure(403, "invalid_hash", "Hash does not match the user id");
    const WorldUser user = world.authenticate(*userId);
    return envelope(
        Json::object({{"result", "user_changing"}, {"auth_token", user.token}, {"user", world.userJson(user)}}));
  });

  table.add("POST", "users/*/setpresence", [&world](const RecordedRequest& request) {
    world.setOnline(segment(request, 1));
    return envelope(Json::object());
  });

  // --- Events and properties ---
  table.add("POST", "users/*/events", [&world](const RecordedRequest& request) {
    // Checked apart from the read below, because formOr would turn a missing event into an empty
    // name and record it.
    if (!request.formValue("event")) return failure(400, "invalid_params", "event is required");
    world.recordEvent(formOr(request, "event"));
    return envelope(Json::object());
  });
  // These events go to the same recordEvent as the users' events, with only the type passed on;
  // the application id in the path is not used.
  table.add("POST", "apps/*/service_events", [&world](const RecordedRequest& request) {
    if (!request.formValue("event_type")) return failure(400, "invalid_params", "event_type is required");
    world.recordEvent(formOr(request, "event_type"));
    return envelope(Json::object());
  });
  table.add("POST", "users/*/props", [](const RecordedRequest& request) {
    const auto operations = request.formValue("operations");
    // Presence is tested first, since the value is dereferenced for the JSON check. The operations
    // are only validated, not stored.
    if (!operations || !Json::isValid(*operations)) return failure(400, "invalid_params", "operations must be JSON");
    return envelope(Json::object());
  });

  // --- Conversations ---
  const auto listDialogs = [&world](const RecordedRequest& request, std::optional<std::string> userId) {
    // `userId` is the path segment on the user route and nullopt on the application route. Only
    // the exact value "1" turns on the including form of paging.
    const auto page =
        world.dialogPage(userId, queryOr(request, "after"), queryOr(request, "paginate_including") == "1");
    Json meta = Json::object({{"status", 200}});
    // "next_after" appears only when the page has a cursor, so clients must allow for its absence.
    if (page.cursor) meta.set("next_after", *page.cursor);
    return envelope(Json::array(page.items), meta);
  };
  // The lambda is captured by copy because the local one is gone once this function returns; the
  // copy still refers to the same world.
  table.add("GET", "users/*/conversations",
            [listDialogs](const RecordedRequest& request) { return listDialogs(request, segment(request, 1)); });
  table.add("GET", "apps/*/conversations",
            [listDialogs](const RecordedRequest& request) { return listDialogs(request, std::nullopt); });

  // "*" stands for exactly one segment, so this does not catch longer paths such as
  // "conversations/12/parts".
  table.add("GET", "conversations/*", [&world](const RecordedRequest& request) {
    const auto dialog = world.dialogJson(segment(request, 1));
    if (!dialog) return failure(404, "not_found", "Dialog not found");
    return envelope(*dialog);
  });

  table.add("POST", "users/*/startconversation", [&world](const RecordedRequest& request) {
    const auto body = request.formValue("body");
    // A missing body is refused, but an empty one still starts a dialog.
    if (!body) return failure(400, "invalid_params", "body is required");
    return envelope(Json::object({{"id", world.startDialog(segment(request, 1), *body)}}));
  });

  table.add("POST", "conversations/*/reply", [&world](const RecordedRequest& request) {
    // The dialog is fetched before the message is built because its user id is needed to fill in
    // the sender.
    const auto dialog = world.dialog(segment(request, 1));
    if (!dialog) return failure(404, "not_found", "Dialog not found");
    WorldMessage message;
    message.body = formOr(request, "body");
    // An empty type (what the chat's composer sends) is a plain user reply, as a missing one.
    message.type = formOr(request, "type");
    if (message.type.empty()) message.type = "reply_user";
    // strtoll does not throw: "12ab" gives 12, text without a leading number gives 0, and a value
    // too large is clamped to the limit of long long.
    message.randomId = std::strtoll(formOr(request, "random_id", "0").c_str(), nullptr, 10);
    // Only "0" makes this an operator's message; a missing field, an empty one or "false" counts
    // as the user. Direction and sender both follow from this one flag and so always agree.
    const bool fromUser = formOr(request, "from_user", "1") != "0";
    message.direction = fromUser ? "u2a" : "a2u";
    message.from = fromUser ? world.personOfUser(dialog->userId) : ServiceWorld::operatorPerson();
    if (const auto bodyJson = request.formValue("body_json")) {
      // Valid JSON is kept exactly as sent. Anything else is stored as a JSON string, so the text
      // hello becomes "hello" with its quotes, and the field holds valid JSON either way.
      message.bodyJsonText = Json::isValid(*bodyJson) ? *bodyJson : Json(*bodyJson).dump();
    }
    const auto stored = world.reply(dialog->id, message);
    return envelope(Json::object({{"id", stored->id}}));
  });

  table.add("POST", "conversations/*/markread", [&world](const RecordedRequest& request) {
    if (!world.markRead(segment(request, 1))) return failure(404, "not_found", "Dialog not found");
    // "data" is null here, not the empty object that other routes without a result return.
    return envelope(nullptr);
  });

  table.add("POST", "conversations/*/replyfile", [&world, baseUrl](const RecordedRequest& request) {
    const auto dialog = world.dialog(segment(request, 1));
    if (!dialog) return failure(404, "not_found", "Dialog not found");
    const MultipartPart* file = request.part("file");
    if (!file) return failure(400, "file_required", "A part named file is required");
    // The query's filename wins over the part's own, and "file" is used when neither was given.
    const std::string name = queryOr(request, "filename", file->filename.value_or("file"));
    const std::string fileId = world.storeFile(file->bytes);
    Json attachment = Json::object({{"name", name},
                                    {"url", baseUrl() + "files/" + fileId},
                                    {"size", static_cast<int64_t>(file->bytes.size())},
                                    {"type", file->contentType}});
    WorldMessage message;
    // Read from the query, unlike in the reply route: the body here is multipart, and `form` is
    // filled only for URL-encoded bodies.
    message.randomId = std::strtoll(queryOr(request, "random_id", "0").c_str(), nullptr, 10);
    // An upload is always from the dialog's user; direction and type keep the defaults of
    // WorldMessage.
    message.from = world.personOfUser(dialog->userId);
    message.attachments = Json::array({attachment});
    const auto stored = world.reply(dialog->id, message);
    return envelope(Json::object({{"id", stored->id}, {"attachment", attachment}}));
  });

  table.add("GET", "files/*", [&world](const RecordedRequest& request) {
    const auto bytes = world.file(segment(request, 1));
    if (!bytes) return failure(404, "not_found", "File not found");
    // The bytes go out without an envelope. The type is generic because storeFile was given only
    // the bytes; the uploaded type lives in the attachment.
    return Response{200, *bytes, "application/octet-stream", {}};
  });

  // --- Messages ---
  table.add("GET", "conversations/*/parts", [&world](const RecordedRequest& request) {
    // "after" is passed on as an optional, so the world can tell a missing cursor from an empty
    // one; the dialog lists pass an empty string for both.
    const auto page = world.messagePage(segment(request, 1), request.queryValue("after"));
    if (!page) return failure(404, "not_found", "Dialog not found");
    Json meta = Json::object({{"status", 200}});
    // The cursor is wrapped in an array of one element, unlike the plain value of "next_after".
    if (page->cursor) meta.set("next_before_position", Json::array({*page->cursor}));
    return envelope(Json::array(page->items), meta);
  });
  table.add("POST", "conversationparts/*/meta_data", [&world](const RecordedRequest& request) {
    // A missing "meta_data" is passed on as empty text; only a false result from the world gives
    // 404.
    if (!world.setMetaData(segment(request, 1), formOr(request, "meta_data"))) {
      return failure(404, "not_found", "Message not found");
    }
    return envelope(Json::object());
  });
  table.add("PUT", "conversationparts/*", [&world](const RecordedRequest& request) {
    const auto message = world.editMessage(segment(request, 1), formOr(request, "body"));
    if (!message) return failure(404, "not_found", "Message not found");
    // An edit returns the whole message as it now stands, while a deletion below returns just the
    // id.
    return envelope(message->toJson());
  });
  table.add("DELETE", "conversationparts/*", [&world](const RecordedRequest& request) {
    const auto message = world.removeMessage(segment(request, 1));
    if (!message) return failure(404, "not_found", "Message not found");
    return envelope(Json::object({{"id", message->id}}));
  });

  // --- Push subscriptions ---
  table.add("POST", "users/*/pushes_subscribe", [&world](const RecordedRequest& request) {
    // The fields are filled by position, so this order must follow the declaration of
    // PushSubscription. Missing form fields become empty strings.
    world.subscribePush(PushSubscription{segment(request, 1), formOr(request, "token"), formOr(request, "device_guid"),
                                         formOr(request, "type"), formOr(request, "user_agent")});
    return envelope(Json::object());
  });
  table.add("POST", "users/*/pushes_unsubscribe", [&world](const RecordedRequest& request) {
    // The token is not passed, so a client can unsubscribe with just its user, device and type.
    world.unsubscribePush(segment(request, 1), formOr(request, "device_guid"), formOr(request, "type"));
    return envelope(Json::object());
  });

  // --- Integrations ---
  table.add("GET", "djangousers/*", [](const RecordedRequest& request) {
    return envelope(Json::object({{"id", segment(request, 1)}, {"name", "Olga Operator"}, {"app", "7"}}));
  });
  table.add("GET", "djangousers/*/integrations", [](const RecordedRequest& request) {
    Json items = Json::array();
    const auto type = request.queryValue("type");
    // Without a type both integrations are listed, "zoom" gives only "i2", and an unknown type
    // gives an empty list. The active integrations are the same in each case.
    if (!type || *type == "calendly") items.push(djangoIntegration("i1", "calendly"));
    if (!type || *type == "zoom") items.push(djangoIntegration("i2", "zoom"));
    return envelope(Json::object(
        {{"django_user_integrations", items}, {"app_active_integrations", Json::array({"calendly", "zoom"})}}));
  });
  table.add("GET", "apps/*/integrations", [](const RecordedRequest&) {
    return envelope(Json::array({Json::object({{"id", "ai1"},
                                               {"type", "calendly"},
                                               {"name", "Calendly"},
                                               {"created", 1700000000},
                                               {"active", true},
                                               {"settings", Json::object()},
                                               {"json_settings", nullptr}})}));
  });

  // --- Knowledge base ---
  table.add("GET", "knowledgebase/*", [](const RecordedRequest& request) {
    return envelope(Json::object(
        {{"domain", "help.example.com"}, {"app", segment(request, 1)}, {"full_domain", "https://help.example.com"}}));
  });
  table.add("GET", "knowledgebase/*/categories", [](const RecordedRequest& request) {
    const bool counted = queryOr(request, "include_articles_counter") == "1";
    Json first = Json::object({{"id", "c1"}, {"name", "Account"}, {"icon", "&#128100;"}});
    Json second = Json::object({{"id", "c2"}, {"name", "Billing"}, {"icon", "&#128179;"}});
    if (counted) {
      // The counts match kArticles: a1 and a2 are in "c1", a3 in "c2".
      first.set("articles_counter", 2);
      second.set("articles_counter", 1);
    }
    return envelope(Json::array({first, second}));
  });
  table.add("GET", "knowledgebase/*/articles", [](const RecordedRequest& request) {
    const std::string category = queryOr(request, "category");
    Json items = Json::array();
    for (const auto& article : kArticles) {
      // A missing and an empty category both mean no filter; "c2" leaves only a3.
      if (category.empty() || category == article.categoryId) items.push(articleJson(article));
    }
    return envelope(items);
  });
  table.add("GET", "knowledgebase/*/articles/*", [](const RecordedRequest& request) {
    for (const auto& article : kArticles) {
      if (segment(request, 3) == article.id) return envelope(articleJson(article));
    }
    return failure(404, "not_found", "Article not found");
  });
  table.add("GET", "knowledgebase/*/search", [](const RecordedRequest& request) {
    const std::string pattern = queryOr(request, "pattern");
    Json items = Json::array();
    for (const auto& article : kArticles) {
      // The empty pattern is ruled out first because find would match it in every name. The search
      // is case-sensitive and looks at names only: "Bill" finds a3 with the quote "...Bill...",
      // "bill" finds nothing.
      if (pattern.empty() || std::string(article.name).find(pattern) == std::string::npos) continue;
      items.push(articleJson(article, "..." + pattern + "..."));
    }
    return envelope(items);
  });

  // --- Scheduling and video meetings ---
  table.add("POST", "integrations/djangousers", [](const RecordedRequest& request) {
    const auto type = request.formValue("type");
    const auto settings = request.formValue("settings");
    // Both fields must be present before the settings are dereferenced; they are checked as JSON
    // but not kept.
    if (!type || !settings || !Json::isValid(*settings)) {
      return failure(400, "invalid_params", "type and JSON settings are required");
    }
    // The ids are those the list route uses: "i2" for zoom and "i1" for any other type, which is
    // echoed as sent.
    return envelope(djangoIntegration(*type == "zoom" ? "i2" : "i1", *type));
  });
  table.add("DELETE", "integrations/djangousers/*", [](const RecordedRequest&) { return envelope(nullptr); });
  table.add("GET", "integrations/djangousers/*/calendly/event_types", [](const RecordedRequest&) {
    const Json attributes = Json::object({{"name", "Intro call"},
                                          {"color", "#8247f5"},
                                          {"duration", 30},
                                          {"created_at", "2026-01-01T00:00:00Z"},
                                          {"updated_at", "2026-01-02T00:00:00Z"},
                                          {"slug", "intro-call"},
                                          {"active", true},
                                          {"location", nullptr},
                                          {"description", "A short call"},
                                          {"url", "https://calendly.example.com/olga/intro-call"}});
    return envelope(Json::array({Json::object({{"type", "event_types"}, {"id", "ev1"}, {"attributes", attributes}})}));
  });
  table.add("GET", "users/*/signature/**", [&config](const RecordedRequest& request) {
    // The signed text joins three values with "|": user 5, service "zoom" and extra "a" give
    // "5|zoom|a". A missing value leaves its separator in place, as in "5||", so a client
    // computing the same signature must keep both bars.
    const std::string signed_ = segment(request, 1) + "|" + queryOr(request, "external_service") + "|" +
                                queryOr(request, "additional_signed_values");
    return envelope(Json::object({{"user_signature", ServiceWorld::hmacSha256Hex(config.userAuthKey, signed_)}}));
  });
  table.add("GET", "integrations/*/zoom/oauth_login_url", [](const RecordedRequest& request) {
    return envelope(Json::object({{"url", "https://zoom.example.com/oauth/authorize?app=" + queryOr(request, "app") +
                                              "&integration=" + segment(request, 1)}}));
  });
  table.add("POST", "integrations/djangousers/*/zoom/create_meeting", [](const RecordedRequest& request) {
    // Only the topic comes from the request. The id is spelled as int64_t because 81234567890 does
    // not fit in 32 bits.
    return envelope(Json::object({{"meeting", Json::object({{"uuid", "mtg-uuid-1"},
                                                            {"id", int64_t{81234567890}},
                                                            {"topic", formOr(request, "topic")},
                                                            {"start_url", "https://zoom.example.com/s/81234567890"},
                                                            {"join_url", "https://zoom.example.com/j/81234567890"},
                                                            {"password", "standin"}})}}));
  });
}

}  // namespace wombat::local_service
