#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/api/reachability_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/runloop/clock.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/view_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/sdk/sdk_repositories.h"
#include "wombat/state/messenger_repository.h"
#include "wombat/webscreens/pages/web_view.h"

namespace wombat::webkittest {

/// What a screen on the real engine stands on: a main queue on the system clock, the stand-in
/// service on 127.0.0.1 whose origin is the library bundle's API, socket and widget base, a
/// usable network, web views made with the real engine over repositories of their own, and a host
/// window 375 by 812 points.
/// Needs a display: run the suite under scripts/run-with-xvfb.sh.
class WebKitScreenFixture {
 public:
  WebKitScreenFixture() {
    service.start();
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                           service.socketUrl() + "</string><key>widgetUrl</key><string>" + service.widgetBaseUrl() +
                           "</string>");
    bundle::setLibraryBundleDirectory(library.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});
    environment.reachability = &reachability;
    environment.makeEngine = [](const web::WebConfiguration& configuration) -> std::unique_ptr<web::WebEngine> {
      return web::WebKitWebEngine::create(configuration);
    };
    environment.repositories = repositories;
  }
  ~WebKitScreenFixture() {
    ui::setRootViewController(*window, nullptr);
    ui::WindowList::shared().reset();
    MessengerRepository::shared().update(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
    bundle::setPreferredLanguages(std::nullopt);
  }

  /// Makes `root` the host window's root and the window the key window.
  void show(const std::shared_ptr<ui::ViewController>& root) {
    ui::setRootViewController(*window, root);
    window->makeKeyAndVisible();
  }

  /// Runs the main queue until `done` holds; false after 20 seconds without.
  bool waitFor(const std::function<bool()>& done) { return queue.queue().runUntil(done, std::chrono::seconds(20)); }

  /// The JSON text of `script`'s value in `engine`'s page (empty when no answer came in 20 seconds).
  std::string evaluate(web::WebEngine& engine, const std::string& script) {
    auto answer = std::make_shared<std::optional<std::string>>();  // the completion may come after a time-out
    engine.evaluateScript(script, [answer](web::ScriptResult result) {
      *answer = result.json.value_or("<error: " + result.error + ">");
    });
    waitFor([&] { return answer->has_value(); });
    return answer->value_or("");
  }

  /// The JSON text of `script`'s value in `engine`'s page, asked again after every answer until it
  /// is `expected` or 20 seconds passed: the last answer (empty when none came).
  std::string waitForPageValue(web::WebEngine& engine, const std::string& script, const std::string& expected) {
    // Shared with the completions, which may come after this returns.
    struct Asking {
      bool pending = false;
      std::string last;
    };
    auto asking = std::make_shared<Asking>();
    waitFor([&] {
      if (asking->pending) return false;
      if (asking->last == expected) return true;
      asking->pending = true;
      engine.evaluateScript(script, [asking](web::ScriptResult result) {
        asking->pending = false;
        asking->last = result.json.value_or("<error: " + result.error + ">");
      });
      return false;
    });
    return asking->last;
  }

  runloop::ScopedMainQueue queue{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  bundle::TemporaryBundle library;
  /// The screens' state, its stored keys in a file of the fixture's own folder.
  SdkRepositories repositories =
      SdkRepositories::make(std::make_shared<storage::UserDefaults>(library.directory() / "state.plist"));
  ReachabilityService reachability{
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi)};
  WebViewEnvironment environment;
  std::shared_ptr<ui::Window> window = std::make_shared<ui::Window>(ui::Rect{0, 0, 375, 812});
};

}  // namespace wombat::webkittest
