/*
 * Bridges the chat page and native code. handleCommand reads a command's name and parameters once,
 * emits the matching event or calls the presenter, and replies to the page. In the other
 * direction, the message operations build calls on window.webView, and those that take an id with
 * JSON share callWithIdAndJson. initDialogue starts the page with an empty list, which addMessages
 * can then fill.
 */
#include "wombat/webscreens/pages/message_list_web_view.h"

#include "wombat/model/system_console.h"
#include "wombat/platform/web/script_builder.h"

namespace wombat {

using web::ScriptArgument;

std::shared_ptr<MessageListWebView> MessageListWebView::make(std::shared_ptr<WebViewPresenter> presenter,
                                                             WebViewEnvironment environment) {
  return prepared(std::make_shared<MessageListWebView>(std::move(presenter), std::move(environment)));
}

MessageListWebView::MessageListWebView(std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment)
    : WebView(Mode::messages(), std::move(presenter), std::move(environment)) {}

void MessageListWebView::handleCommand(const web::BridgeCommand& command) {
  const std::string& name = command.name;
  const CommandParameters params = parameters(command);
  // Absent parameters are passed on as absent, so openLink without a url still emits an event.
  auto get = [&](const char* key) { return parameter(params, key); };

  if (name == "onScrollTop") {
    shouldFetchData_.accept(rx::Unit{});
  } else if (name == "openLink") {
    openLink_.accept(get("url"));
  } else if (name == "sendContactDetails") {
    sendContactDetails_.accept(ContactDetails{get("messageId"), get("type"), get("value")});
  } else if (name == "identify") {
    // The whole parameter set goes to the presenter, so an unreadable query still calls identify.
    // With another kind of presenter, or none, the command has no effect but its reply.
    if (auto chat = std::dynamic_pointer_cast<MessageListPagePresenter>(presenter())) chat->identify(params);
  } else if (name == "trackEvent") {
    auto eventName = get("eventName");
    // The presenter is only a condition here; the call goes to the view's own trackEvent, and
    // needs an eventName.
    if (eventName && std::dynamic_pointer_cast<MessageListPagePresenter>(presenter())) trackEvent(*eventName, "");
  } else if (name == "sendEvaluation" || name == "sendVoteComment") {
    // Both commands share one stream, so in a debounced subscription a sendVoteComment within 200
    // ms of a sendEvaluation replaces it.
    sendVote_.accept(MessageVote{get("messageId"), get("value"), get("comment")});
  } else if (name == "clickErrorMessage") {
    openErrorMessage_.accept(get("messageId"));
  } else if (name == "clickImage") {
    openImage_.accept(get("imageUrl"));
  } else if (name == "downloadAttachMessage") {
    downloadAttach_.accept(get("messageId"));
  } else if (name == "openAttachMessage") {
    openAttach_.accept(get("messageId"));
  } else if (name == "cancelDownloadAttachMessage") {
    cancelDownloadAttachMessage_.accept(get("messageId"));
  }

  // Every command is confirmed, known or not; the scheduling commands before their events.
  reply(name);

  if (name == "clickOnChooseDateCalendly") {
    auto joinUrl = get("joinUrl");
    auto signature = get("signature");
    // The stream's pair holds plain strings, so both parts must be present: joinUrl=j alone gets
    // the reply and no event.
    if (joinUrl && signature) openCalendly_.accept({*joinUrl, *signature});
  } else if (name == "clickOnJoinMeetingZoom") {
    if (auto joinUrl = get("joinUrl")) openZoom_.accept(*joinUrl);
  }
}

void MessageListWebView::deleteMessage(const std::string& id) {
  evaluate(web::buildScript("window.webView.deleteMessage", {ScriptArgument::string(id)}), "deleteMessage");
}

void MessageListWebView::callWithIdAndJson(const char* function, const std::string& id, const JsonValue& json) {
  auto text = json.asString();
  if (!text) {
    SystemConsole::shared().write(std::string(function) + ": the JSON cannot be encoded; not sent", "WebView");
    return;
  }
  // function serves both as the page function's name and as the label passed to evaluate and the
  // log.
  evaluate(web::buildScript(std::string("window.webView.") + function,
                            {ScriptArgument::string(id), ScriptArgument::json(*text)}),
           function);
}

void MessageListWebView::updateMessageInputStatus(const std::string& id, const JsonValue& json) {
  callWithIdAndJson("updateMessageInputStatus", id, json);
}

void MessageListWebView::updateMessageAttachment(const std::string& id, const JsonValue& json) {
  callWithIdAndJson("updateMessageAttachment", id, json);
}

void MessageListWebView::updateMessage(const std::string& id, const JsonValue& json) {
  callWithIdAndJson("updateMessage", id, json);
}

void MessageListWebView::addMessages(const std::vector<std::shared_ptr<MessageEntity>>& messages) {
  JsonArray elements;
  elements.reserve(messages.size());
  // A null message becomes an empty JSON value instead of being dereferenced, so the array keeps
  // one element per entry.
  for (const auto& message : messages) elements.push_back(message ? message->encode() : JsonValue::empty());
  evaluate(
      web::buildScript("window.webView.addMessages", {ScriptArgument::value(JsonValue::array(std::move(elements)))}),
      "addMessages");
}

void MessageListWebView::initDialogue() {
  auto settings = currentWidgetSettings();
  if (!settings) return;
  auto text = settings->asString();
  if (!text) {
    SystemConsole::shared().write("initDialogue: the widget settings cannot be encoded; not sent", "WebView");
    return;
  }
  auto script = web::buildScript("window.webView.initDialogue",
                                 {ScriptArgument::object({{"appSettings", ScriptArgument::json(*text)},
                                                          {"unstructuredMessagesData", ScriptArgument::json("[]")}})});
  if (!script) {
    SystemConsole::shared().write("initDialogue: the widget settings are not valid JSON; not sent", "WebView");
    return;
  }
  // Every return above comes before both scripts, so the touch script is never sent without the
  // start call it follows.
  evaluateJavaScript(*script);
  evaluateJavaScript(kTouchScript);
}

}  // namespace wombat
