#pragma once

#include <memory>
#include <string>
#include <vector>

#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/pages/page_test_support.h"

namespace wombat::chattest {

/// A message entity with the fields the comparisons read; the rest keep their defaults.
inline std::shared_ptr<MessageEntity> entity(std::string id, std::int64_t randomId = 0, std::string body = "text",
                                             std::string type = "reply_admin", std::string status = "",
                                             JsonValue from = JsonValue::object({})) {
  auto message = std::make_shared<MessageEntity>();
  message->id = std::move(id);
  message->randomId = randomId;
  message->body = std::move(body);
  message->type = std::move(type);
  message->status = std::move(status);
  message->from = std::move(from);
  message->conversation = "10";
  message->direction = "out";
  return message;
}

/// A chat page view attached to a fresh page presenter, its page committed; `pageCalls` tells
/// what the page was asked, one line per page function: its name and its arguments as compact
/// JSON (strings bare). The bridge's confirmations are left out.
struct ChatPageFixture : pagetest::PageFixture {
  ChatPageFixture() {
    engine().commit(pagetest::kWidgetBase + "external-widget/test/0.4.4/ios/");
    presenter->downloads = &DownloadService::shared();
    presenter->attach(view);
    presenter->steps.subscribe([this](const flow::Step& step) { steps.push_back(step); }).disposed(bag);
  }

  std::vector<std::string> pageCalls() const {
    std::vector<std::string> lines;
    for (const auto& call : engine().calls()) {
      if (call.function == "methodComplete") continue;  // the bridge's confirmations
      std::string line = call.function;
      for (const auto& argument : call.arguments) {
        auto value = JsonValue::parse(argument);
        std::string text = argument;
        if (value.ok())
          text = value.value().isString() ? *value.value().ifString() : value.value().asString().value_or("?");
        line += " " + text;
      }
      lines.push_back(line);
    }
    return lines;
  }
  /// `pageCalls`, then forgets them.
  std::vector<std::string> takePageCalls() {
    auto lines = pageCalls();
    engine().clearScripts();
    return lines;
  }

  std::shared_ptr<MessageListWebViewPresenter> presenter = MessageListWebViewPresenter::make(repositories);
  std::shared_ptr<MessageListWebView> view = MessageListWebView::make(nullptr, environment);
  std::vector<flow::Step> steps;
};

}  // namespace wombat::chattest
