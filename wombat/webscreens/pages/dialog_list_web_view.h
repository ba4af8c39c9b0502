#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/model/dialog.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat {

/// The web view of the conversation list page: the page's pick of a conversation becomes an
/// event, and its operations are the page functions that fill and change the list.
class DialogListWebView : public WebView {
 public:
  static std::shared_ptr<DialogListWebView> make(std::shared_ptr<WebViewPresenter> presenter = nullptr,
                                                 WebViewEnvironment environment = {});
  /// Use `make`.
  DialogListWebView(std::shared_ptr<WebViewPresenter> presenter, WebViewEnvironment environment);

  /// "selectDialogue": the conversation id the user picked, absent when the page gave none.
  rx::ReadOnlyEventStream<std::optional<std::string>> selectDialog() const { return selectDialog_.readOnly(); }

  // Page functions. Ids go as string literals; what cannot be encoded is logged and not sent.
  // Each tells whether its script was sent.
  /// The whole list with the messenger's connect data as the page's settings.
  bool initConversationList(const JsonValue& appSettings, const std::vector<Dialog>& dialogs);
  bool addConversations(const std::vector<Dialog>& dialogs);
  bool updateConversation(const std::string& id, const JsonValue& json);
  bool removeConversation(const std::string& id);

 protected:
  void handleCommand(const web::BridgeCommand& command) override;

 private:
  rx::EventStream<std::optional<std::string>> selectDialog_;
};

}  // namespace wombat
