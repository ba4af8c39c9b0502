// The chat page presenter's answers to the page's commands.

#include <algorithm>
#include <cctype>
#include <charconv>

#include "wombat/api/event_prop_service.h"
#include "wombat/api/message_service.h"
#include "wombat/model/system_console.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/rx/time.h"
#include "wombat/platform/ui/application.h"
#include "wombat/platform/web/url_origin.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/screens_core/sdk_step.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/messages_manager.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/messages/message_rating.h"

namespace wombat {

namespace {

// An empty text counts as blank too, as all_of holds for an empty range. The unsigned char
// parameter matters: isspace is undefined for negative values, which the bytes of non-ASCII text
// can be.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

/// The whole number `text` spells in base 10 (an optional sign, then digits only).
std::optional<int> wholeNumber(const std::string& text) {
  // from_chars takes a minus sign but no plus, so one leading plus is removed first: "+7" gives 7
  // and "-2" gives -2.
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  // A lone "+" leaves nothing to read, and a second plus is refused.
  if (digits.empty() || digits.front() == '+') return std::nullopt;
  int value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both checks are needed. A number too large for int sets the error, while "5.5" reads 5 without
  // one and stops at the point, short of the end.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

/// The URL of the first attachment of `message` when it is an image.
std::optional<std::string> imageUrl(const Message& message) {
  // Looks at item 0 alone: a message whose image comes second counts as having none. A missing
  // type reads as "" and fails the "image" prefix test; a missing url gives nullopt.
  if (!message.attachments) return std::nullopt;
  auto first = message.attachments->getItemFromArray(0);
  if (!first || !first->ifObject() || first->ifObject()->empty()) return std::nullopt;
  if (first->getString("mime_type").value_or("").rfind("image", 0) != 0) return std::nullopt;
  return first->getString("url");
}

}  // namespace

// Turns each query parameter of the command into a property to update or create and hands them all
// to userPropertySink in one call. Without parameters nothing happens, not even the progress.
void MessageListWebViewPresenter::identify(const CommandParameters& parameters) {
  if (!parameters) return;
  std::vector<UserProperty> properties;
  for (const auto& [name, value] : *parameters) {
    properties.emplace_back(name, value, UserProperty::Operations::updateOrCreate);
  }
  // The presenter does not send the properties itself; whoever owns it sets the sink. With none
  // set they are dropped with a log line, and the progress is shown just the same.
  if (userPropertySink) {
    userPropertySink(properties);
  } else {
    SystemConsole::shared().write("identify: user properties dropped, the page has no runtime", "WebView");
  }
  steps.accept(SdkStep::showProgress());
  // The progress shows for a fixed half second, whatever the request does.
  rx::timer(kIdentifyProgress)
      .subscribe([weak = weak_from_this()](std::int64_t) {
        // The subscription sits in this presenter's own disposeBag, so a strong pointer here would
        // keep the presenter alive through its own timer.
        if (auto self = weak.lock()) self->steps.accept(SdkStep::hideProgress());
      })
      .disposed(disposeBag);
}

// Sends one contact detail as a user property and reports the outcome to the input of message
// messageId. A missing argument or a blank value ends the call before the page or the server hears
// of it.
void MessageListWebViewPresenter::sendContactDetails(const std::optional<std::string>& messageId,
                                                     const std::optional<std::string>& type,
                                                     const std::optional<std::string>& value) {
  if (!messageId || !type || !value || isBlank(*value)) return;
  if (auto view = object())
    view->updateMessageInputStatus(*messageId,
                                   JsonValue::array({JsonValue::objectWith("loading", JsonValue::bool_(false))}));
  // The settings are asked for at each call, so a session given to the presenter later is picked
  // up. No function, no settings or no client all mean that no request is made.
  auto settings = networkSettings ? networkSettings() : nullptr;
  if (!settings || !httpClient) return;
  auto service = std::make_shared<EventPropService>(settings, *httpClient, infoPlist);
  // The key is the type with a dollar sign in front, "phone" giving "$phone". The value goes out
  // untrimmed; isBlank above only decides whether to send.
  std::vector<UserProperty> property{UserProperty("$" + *type, *value, UserProperty::Operations::updateOrCreate)};
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  const std::string id = *messageId;
  service->setUserProperty(property)
      .subscribe(
          // The service is kept until the request ends: its provider is what sends it.
          [weak, id, service](const WBResult<WBResponse<JsonValue>>& result) {
            // The answer may come after the screen has gone. Then lock gives null and the answer
            // is dropped; the view is likewise looked up again, as it may have changed during the
            // request.
            auto self = weak.lock();
            if (!self) return;
            if (auto view = self->object()) {
              view->updateMessageInputStatus(
                  id, JsonValue::array({JsonValue::objectWith("loading", JsonValue::bool_(true)),
                                        JsonValue::objectWith("replied", JsonValue::bool_(result.succeed()))}));
            }
          },
          [weak, id, service](std::exception_ptr) {
            auto self = weak.lock();
            if (!self) return;
            if (auto view = self->object()) {
              view->updateMessageInputStatus(
                  id, JsonValue::array({JsonValue::objectWith("loading", JsonValue::bool_(true)),
                                        JsonValue::objectWith("status", JsonValue::string("warning"))}));
            }
          })
      .disposed(disposeBag);
}

// Sends a rating, with or without a comment. A comment makes the page show loading and then the
// result; without one, the server's answer changes nothing on the page.
void MessageListWebViewPresenter::sendVote(const std::optional<std::string>& messageId,
                                           const std::optional<std::string>& voteText,
                                           const std::optional<std::string>& comment) {
  if (!messageId || !voteText) return;
  auto vote = wholeNumber(*voteText);
  if (!vote) return;
  // No comment and a blank comment differ: the first sends the bare vote, the second stops the
  // whole call, vote included.
  if (comment && isBlank(*comment)) return;
  const std::string id = *messageId;
  if (comment) {
    if (auto view = object())
      view->updateMessageInputStatus(id, JsonValue::array({JsonValue::objectWith("loading", JsonValue::bool_(true))}));
  }
  auto settings = networkSettings ? networkSettings() : nullptr;
  if (!settings || !httpClient) return;
  auto service = std::make_shared<MessageService>(settings, *httpClient, infoPlist);
  std::weak_ptr<MessageListWebViewPresenter> weak = weak_from_this();
  // Shared by a refused comment and a request that failed outright, so both look the same on the
  // page. It holds the presenter weakly, like the callbacks that copy it.
  auto warn = [weak, id] {
    auto self = weak.lock();
    if (!self) return;
    if (auto view = self->object()) {
      view->updateMessageInputStatus(id,
                                     JsonValue::array({JsonValue::objectWith("loading", JsonValue::bool_(false)),
                                                       JsonValue::objectWith("status", JsonValue::string("warning"))}));
    }
  };
  // Plain copies for the callback, which runs after the caller's arguments may be gone.
  const bool withComment = comment.has_value();
  const int votes = *vote;
  sendRating(id, votes, comment, *service)
      .subscribe(
          // The service is kept until the request ends: its provider is what sends it.
          [weak, id, service, withComment, votes, warn](const WBResult<WBResponse<JsonValue>>& result) {
            if (!withComment) return;
            // A comment the server refused is reported, not shown as accepted.
            if (!result.succeed()) return warn();
            auto self = weak.lock();
            if (!self) return;
            if (auto view = self->object()) {
              view->updateMessageInputStatus(
                  id, JsonValue::array({JsonValue::objectWith("loading", JsonValue::bool_(false)),
                                        JsonValue::objectWith("vote", JsonValue::int_(votes))}));
            }
          },
          [warn, service](std::exception_ptr) { warn(); })
      .disposed(disposeBag);
}

// Offers retry, delete and cancel for a message that failed to send, in that order. The handlers
// hold the presenter strongly, so it lives at least as long as the actions do.
void MessageListWebViewPresenter::openErrorMessage(const std::optional<std::string>& messageId) {
  if (!messageId) return;
  auto self = shared_from_this();
  const std::string id = *messageId;
  std::vector<AlertAction> actions;
  // The title is looked up at every opening; without the library bundle it is empty.
  std::string retryTitle = bundle::libraryBundle() ? lookUpLocalizedText("Повторить попытку") : std::string();
  actions.push_back({retryTitle, AlertAction::Style::default_, [self, id] { self->retrySending(id); }});
  actions.push_back({"Удалить", AlertAction::Style::destructive, [self, id] {
                       // The view is looked up when the user taps, not when the sheet opens,
                       // because it may have gone in between.
                       if (auto view = self->object()) view->deleteMessage(id);
                     }});
  actions.push_back({"Отмена", AlertAction::Style::cancel, {}});
  steps.accept(SdkStep::openActionSheet(std::move(actions)));
}

// Opens the viewer on all images of the open dialog, placed at the tapped one. The list is read
// afresh at each tap, so images that arrived since are included.
void MessageListWebViewPresenter::openImage(const std::optional<std::string>& url) {
  if (!url) return;
  auto dialogId = repositories_.currentState->dialogId().value().value_or("0");
  auto list = repositories_.messages->repository(dialogId)->messages().value();
  std::vector<std::string> images;
  for (const auto& message : list) {
    if (!message) continue;
    if (auto image = imageUrl(*message)) images.push_back(*image);
  }
  auto found = std::find(images.begin(), images.end(), *url);
  // The index counts images, not messages: with a.png, a PDF and c.jpg in the dialog, tapping
  // c.jpg gives 1. An address that is not among them opens the first image.
  int index = found == images.end() ? 0 : static_cast<int>(found - images.begin());
  steps.accept(WBStep::openImage(std::move(images), index));
}

void MessageListWebViewPresenter::openCalendly(const std::string& url, const std::string& signature) {
  steps.accept(SdkStep::openCalendly(url, signature));
}

std::optional<std::string> MessageListWebViewPresenter::externalLinkUrl(const std::string& text) {
  if (auto parts = web::splitUrl(text)) {
    if (parts->scheme != "http" && parts->scheme != "https") return std::nullopt;
    // Parsing serves as a check here; the text itself is returned, not a rewritten form of it.
    auto url = http::Url::parse(text);
    return url ? std::optional<std::string>(text) : std::nullopt;
  }
  // A scheme without "//" ("mailto:", "javascript:") is not a web link either.
  auto colon = text.find(':');
  auto slash = text.find('/');
  // A colon counts only before the first slash, so "example.org/a:b" is still a plain address. A
  // digit right after it means a port: "localhost:8080/x" goes on, "mailto:ann" is refused.
  if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
    bool port = colon + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[colon + 1]));
    if (!port) return std::nullopt;
  }
  std::string withScheme = "https://" + text;
  // The check comes after the prefix is added, since the bare text is no full URL; an empty text
  // or one with a space is refused here.
  if (!http::Url::parse(withScheme)) return std::nullopt;
  return withScheme;
}

void MessageListWebViewPresenter::openExternalLink(const std::string& text) {
  if (auto url = externalLinkUrl(text)) ui::Application::shared().open(*url);
}

}  // namespace wombat
