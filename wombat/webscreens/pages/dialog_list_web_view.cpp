/*
 * Carries the conversation list between native code and its web page. Page commands come in
 * through handleCommand, which emits a picked conversation id and then replies; native calls go
 * out as scripts on window.webView, built from encoded JSON text and id literals. Settings,
 * additions and updates are encoded first, and a failure there returns false before any script is
 * evaluated.
 */
#include "wombat/webscreens/pages/dialog_list_web_view.h"

#include "wombat/model/system_console.h"
#include "wombat/platform/web/script_builder.h"

namespace wombat {

using web::ScriptArgument;

namespace {

// The dialogs in their record encoding, as one JSON array text; absent when one cannot be encoded.
std::optional<std::string> dialogsJson(const std::vector<Dialog>& dialogs) {
  JsonArray elements;
  elements.reserve(dialogs.size());
  for (const auto& dialog : dialogs) elements.push_back(dialog.encode());
  return JsonValue::array(std::move(elements)).asString();
}

bool logNotSent(const std::string& what) {
  SystemConsole::shared().write(what + ": the JSON cannot be encoded; not sent", "WebView");
  return false;
}

}  // namespace

std::shared_ptr<DialogListWebView> DialogListWebView::make(std::shared_ptr<WebViewPresenter> presenter,
                                                           WebViewEnvironment environment) {
  // prepared takes the view already owned by a shared_ptr, so a view built by the constructor
  // alone has not been through it.
  return prepared(std::make_shared<DialogListWebView>(std::move(presenter), std::move(environment)));
}

DialogListWebView::DialogListWebView(std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment)
    : WebView(Mode::dialogs(), std::move(presenter), std::move(environment)) {}

void DialogListWebView::handleCommand(const web::BridgeCommand& command) {
  // The event goes out before the reply, so subscribers run first. Without a conversationId they
  // still get an event, with an absent id.
  if (command.name == "selectDialogue") selectDialog_.accept(parameter(parameters(command), "conversationId"));
  reply(command.name);
}

bool DialogListWebView::initConversationList(const JsonValue& appSettings, const std::vector<Dialog>& dialogs) {
  auto settings = appSettings.asString();
  if (!settings) return logNotSent("initConversationList");
  // A list that cannot be encoded starts the page empty rather than not at all.
  auto list = dialogsJson(dialogs).value_or("[]");
  evaluate(web::buildScript("window.webView.initConversationList",
                            {ScriptArgument::object({{"appSettings", ScriptArgument::json(*settings)},
                                                     {"unstructuredConversationList", ScriptArgument::json(list)}})}),
           "initConversationList");
  return true;
}

bool DialogListWebView::addConversations(const std::vector<Dialog>& dialogs) {
  auto list = dialogsJson(dialogs);
  // There is no fallback to "[]" here: adding nothing would look like success, so the caller gets
  // false instead.
  if (!list) return logNotSent("addConversations");
  evaluate(web::buildScript("window.webView.addConversations", {ScriptArgument::json(*list)}), "addConversations");
  return true;
}

bool DialogListWebView::updateConversation(const std::string& id, const JsonValue& json) {
  auto text = json.asString();
  if (!text) return logNotSent("updateConversation");
  // The id is a string literal while the text is inserted as JSON, so the page receives a string
  // and a ready value.
  evaluate(
      web::buildScript("window.webView.updateConversation", {ScriptArgument::string(id), ScriptArgument::json(*text)}),
      "updateConversation");
  return true;
}

bool DialogListWebView::removeConversation(const std::string& id) {
  evaluate(web::buildScript("window.webView.removeConversation", {ScriptArgument::string(id)}), "removeConversation");
  return true;
}

}  // namespace wombat
