#pragma once

// An open chat page for the benchmarks: the page presenter attached to a chat page view on the
// headless engine (every script runs in its script sandbox against a stub page), following one
// dialog's message list as the chat screen does.

#include <malloc.h>

#include <cstdio>
#include <memory>
#include <string>

#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/model/message.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/messages_repository.h"
#include "wombat/webscreens/chat/chat_page_list_follower.h"
#include "wombat/webscreens/chat/message_list_web_view_presenter.h"
#include "wombat/webscreens/pages/message_list_web_view.h"

namespace wombat::benchsupport {

inline const std::string kWidgetBase = "https://widgets.bench.example/";

/// The JSON of an operator's message `id` in dialog "12", as the service sends it.
inline std::string messageJson(const std::string& id) {
  return R"({"id":")" + id +
         R"(","random_id":0,"body":"<p>Hello, how can we help?</p>","type":"reply_admin","created":1700000000,)"
         R"("direction":"a2u","read":false,"sent_via":"web","reply_type":"text",)"
         R"("from":{"id":"17","type":"admin","name":"Ann","avatar":"https://cdn.example.com/a.png"},)"
         R"("conversation":"12"})";
}

inline std::shared_ptr<Message> message(const std::string& id) {
  return *Message::decode(*JsonValue::parse(messageJson(id)));
}

/// The JSON of the `n`th message of a lively dialog "12": the user and two operators in turns,
/// bodies from a word to a few paragraphs (links, markup, emoji, lines), some read, now and then a
/// rating request, so that no two neighbours are alike.
inline std::string variedMessageJson(std::size_t n) {
  static const char* const kBodies[] = {
      "Hi",
      "<p>Hello, how can we help?</p>",
      "I ordered the blue one last week and it still has not arrived. Could you check order 4417-"
      "2291 for me, please? The tracking page says it left the warehouse on Monday.",
      "<p>Sure! Here is the guide: <a href=\\\"https://help.example.com/orders/track\\\">tracking your "
      "order</a>.</p><p>Let me know if anything is unclear.</p>",
      "Thanks \\ud83d\\ude4f\\ud83c\\udffd that worked!",
      "line one\\nline two\\n\\nline four after a gap",
      "<p><b>Opening hours</b></p><ul><li>Mon-Fri 9-18</li><li>Sat 10-14</li></ul>",
      "ok",
      "Can I change the delivery address? I moved to 12 Elm Street, Springfield, and the parcel "
      "would go to the old flat. It is quite urgent because I leave on Friday for two weeks and "
      "nobody will be there to take it. Thanks a lot in advance for your help with this.",
      "\u00bfHabla espa\u00f1ol? \u00c7a marche aussi en fran\u00e7ais, \u65e5\u672c\u8a9e\u3082.",
  };
  const std::size_t kinds = sizeof kBodies / sizeof *kBodies;
  const bool fromUser = n % 3 == 1;
  const bool vote = n % 97 == 96;
  const std::string body = vote ? "Please rate our conversation" : kBodies[(n * 7 + n / kinds) % kinds];
  const std::string from =
      fromUser ? R"({"id":"9","type":"user","name":"Sam"})"
               : (n % 2 ? R"({"id":"17","type":"admin","name":"Ann","avatar":"https://cdn.example.com/a.png"})"
                        : R"({"id":"23","type":"admin","name":"Bo","avatar":"https://cdn.example.com/b.png"})");
  return R"({"id":"v)" + std::to_string(n) + R"(","random_id":)" + std::to_string(fromUser ? 900000 + n : 0) +
         R"(,"body":")" + body + R"(","type":")" +
         (vote       ? "vote"
          : fromUser ? "reply_user"
                     : "reply_admin") +
         R"(","created":)" + std::to_string(1700000000 + n * 13) + R"(,"direction":")" + (fromUser ? "u2a" : "a2u") +
         R"(","read":)" + (n % 5 ? "true" : "false") + R"(,"sent_via":"web","reply_type":"text","from":)" + from +
         R"(,"conversation":"12"})";
}

inline std::shared_ptr<Message> variedMessage(std::size_t n) {
  return *Message::decode(*JsonValue::parse(variedMessageJson(n)));
}

/// The resident set size of this process in bytes, and its peak since `resetPeak`.
inline long residentBytes(const char* field = "VmRSS:") {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long kilobytes = 0;
  const std::string wanted(field);
  while (std::fgets(line, sizeof line, status)) {
    if (std::string(line).rfind(wanted, 0) == 0) std::sscanf(line + wanted.size(), "%ld", &kilobytes);
  }
  std::fclose(status);
  return kilobytes * 1024;
}
/// The bytes this process holds from malloc: what the library keeps, without the script engine's
/// own heap, which JavaScriptCore maps itself.
inline std::size_t heapInUseBytes() { return mallinfo2().uordblks; }
inline void resetPeak() {
  if (std::FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", refs);
    std::fclose(refs);
  }
}

/// A chat page view on a recording engine with its page committed, and its presenter.
struct ChatPage {
  ChatPage() {
    library.writeInfoPlist("<key>widgetUrl</key><string>" + kWidgetBase + "</string>");
    bundle::setLibraryBundleDirectory(library.directory());
    environment.makeEngine = [this](const web::WebConfiguration& configuration) {
      auto made = std::make_unique<web::RecordingWebEngine>(configuration);
      engine = made.get();
      return made;
    };
    view = MessageListWebView::make(nullptr, environment);
    engine->commit(kWidgetBase + "external-widget/test/0.4.4/ios/");
    presenter->attach(view);
  }
  ~ChatPage() { bundle::setLibraryBundleDirectory(std::nullopt); }
  ChatPage(const ChatPage&) = delete;
  ChatPage& operator=(const ChatPage&) = delete;

  /// Follows `repository`'s lists from now on, as the open chat screen does.
  void follow(MessagesRepository& repository) {
    auto follower = std::make_shared<ChatPageListFollower>(presenter);
    subscription = repository.messages().subscribe([follower](const MessageList& list) { follower->show(list); });
  }

  bundle::TemporaryBundle library;
  WebViewEnvironment environment;
  web::RecordingWebEngine* engine = nullptr;
  std::shared_ptr<MessageListWebView> view;
  std::shared_ptr<MessageListWebViewPresenter> presenter =
      MessageListWebViewPresenter::make(SdkRepositories::make(storage::UserDefaults::standard()));
  rx::Disposable subscription;
};

}  // namespace wombat::benchsupport
