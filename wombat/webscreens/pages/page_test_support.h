#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/web_test_engine/recording_web_engine.h"
#include "wombat/api/reachability_service.h"
#include "wombat/model/dialog.h"
#include "wombat/model/info_plist.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/current_state_repository.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat::pagetest {

/// The JSON of a script call's argument at `index`; a test failure and empty JSON when it does not parse.
inline JsonValue argument(const web::ScriptCall& call, std::size_t index) {
  auto parsed = JsonValue::parse(call.arguments.at(index));
  EXPECT_TRUE(parsed.ok()) << call.arguments.at(index);
  return parsed.ok() ? parsed.value() : JsonValue::empty();
}

/// A dialog with only its id and last update time set.
inline Dialog dialog(std::string id, std::int64_t lastUpdate) {
  Dialog made;
  made.id = std::move(id);
  made.lastUpdate = lastUpdate;
  return made;
}

/// The widget CDN of the tests' library bundle.
inline const std::string kWidgetBase = "https://widgets.test.example/";
inline const std::string kWidgetOrigin = "https://widgets.test.example";

/// A fresh main queue and window, a library bundle whose "widgetUrl" is `kWidgetBase`, a network
/// the test switches on and off, and an environment whose engines are recording engines and whose
/// facade calls are recorded, over repositories of its own. Every
/// screen state sent to the repositories' state stream is kept.
class PageFixture {
 public:
  PageFixture() {
    bundle::setLibraryBundleDirectory(library.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
    library.writeInfoPlist("<key>widgetUrl</key><string>" + kWidgetBase + "</string>");
    environment.makeEngine = [this](const web::WebConfiguration& configuration) {
      auto made = std::make_unique<web::RecordingWebEngine>(configuration);
      engines.push_back(made.get());
      return made;
    };
    environment.reachability = &reachability;
    environment.infoPlist = &InfoPlist::shared();
    environment.trackEvent = [this](const std::string& name, const std::string& params) {
      facadeCalls.push_back("trackEvent " + name + " [" + params + "]");
    };
    environment.setUserProperty = [this](const std::vector<UserProperty>& properties) {
      std::string call = "setUserProperty";
      for (const auto& property : properties) call += " " + property.key() + "=" + property.value();
      facadeCalls.push_back(call);
    };
    environment.repositories = repositories;
    repositories.currentState->state()
        .subscribe([this](const NavigationViewState& state) { states.push_back(state); })
        .disposed(bag);
  }
  ~PageFixture() {
    MessengerRepository::shared().update(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
    bundle::setPreferredLanguages(std::nullopt);
  }

  /// The engine of the last web view made.
  web::RecordingWebEngine& engine() const { return *engines.back(); }
  /// A command of the widget page committed in `engine`: loads the CDN page first when nothing is
  /// committed yet. Returns the policy the view gave.
  web::NavigationPolicy command(const std::string& url) {
    if (!engine().url()) engine().commit(kWidgetBase + "external-widget/test/0.4.4/ios/");
    auto answer = engine().navigateFromPage(url);
    return answer->value_or(web::NavigationPolicy::allow);
  }
  /// The methodComplete replies so far, by the command each names.
  std::vector<std::string> replies() const {
    std::vector<std::string> names;
    for (const auto& call : engine().calls("methodComplete")) {
      auto reply = JsonValue::parse(call.arguments.at(0));
      names.push_back(reply.ok() ? reply.value().getString("method").value_or("<no method>") : "<not JSON>");
    }
    return names;
  }
  void setMessengerConnectData(JsonValue data) {
    Messenger messenger;
    messenger.connectData = std::move(data);
    repositories.messenger->update(messenger);
    // The dialog list page's presenter still reads the process's settings.
    MessengerRepository::shared().update(messenger);
  }

  ui::uitest::UiFixture ui;
  bundle::TemporaryBundle library;
  /// The chat's state, its stored keys in a file of the fixture's own folder.
  SdkRepositories repositories =
      SdkRepositories::make(std::make_shared<storage::UserDefaults>(library.directory() / "state.plist"));
  std::shared_ptr<reachability::ManualReachabilitySource> network =
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi);
  ReachabilityService reachability{network};
  WebViewEnvironment environment;
  std::vector<web::RecordingWebEngine*> engines;
  std::vector<std::string> facadeCalls;
  std::vector<NavigationViewState> states;
  rx::DisposeBag bag;
};

}  // namespace wombat::pagetest
