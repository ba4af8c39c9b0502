#pragma once

#include <memory>

#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window.h"
#include "wombat/sdk/sdk_app.h"
#include "wombat/sdk/sdk_test_support.h"
#include "wombat/webscreens/flow/chat_screens_factory.h"
#include "wombat/webscreens/flow/sdk_flow.h"

namespace wombat::flowtest {

/// A runtime of its own with the real chat screens, over fresh repositories, a manual main queue,
/// recording host services and a reachability service driven by hand.
struct ChatFixture {
  ChatFixture() {
    SdkApp::Environment environment;
    environment.repositories = repositories;
    environment.ui = factory;
    app = std::make_unique<SdkApp>(std::move(environment));
  }
  ~ChatFixture() {
    // The chat window is a real window: close it while the fixture's window list still exists.
    app.reset();
  }

  /// Lets the queued work run (the coordinator hands steps over on the main queue).
  void settle() { ui.advance(0); }

  /// Opens the chat as the facade does and lets it settle.
  void open() {
    app->createFlowAndOpen();
    settle();
  }
  /// The chat window's navigation controller; none while the chat is closed.
  std::shared_ptr<WBNavigationController> navigation() const {
    if (!app->windowChat()) return nullptr;
    return std::dynamic_pointer_cast<WBNavigationController>(app->windowChat()->rootViewController());
  }
  /// The navigation view's last state, as the kind of state.
  std::optional<NavigationViewState::Kind> shownState(const WBNavigationController& navigation) const {
    const auto& state = navigation.navigationView->state();
    if (!state) return std::nullopt;
    return state->kind();
  }

  /// Publishes `admin` as the open dialog's operator.
  void publishAdmin(std::shared_ptr<Admin> admin) {
    repositories.currentState->publishDialogAdmin(rx::Observable<DialogAdmin>::just({std::move(admin), "d1"}))
        .subscribe([](const DialogAdmin&) {})
        .dispose();
  }
  /// The chat window's header; none when there is none.
  std::shared_ptr<NavigationBar> header() const {
    auto navigation = this->navigation();
    return navigation ? std::dynamic_pointer_cast<NavigationBar>(navigation->navigationView->navigationBar()) : nullptr;
  }
  /// Taps the middle of `view` in the chat window, as the user would.
  void tapInChat(const ui::View& view) {
    auto window = std::dynamic_pointer_cast<ui::Window>(app->windowChat());
    const auto bounds = view.bounds();
    ui::tap(window, view.convert(ui::Point{bounds.x + bounds.width / 2, bounds.y + bounds.height / 2}, window.get()));
    settle();
  }

  sdk_test::ScopedDefaultsFolder folder;
  navtest::ChromeFixture ui;
  SdkRepositories repositories = SdkRepositories::make(storage::UserDefaults::standard());
  std::shared_ptr<ChatScreensFactory> factory = std::make_shared<ChatScreensFactory>(&ui.reachability);
  std::unique_ptr<SdkApp> app;
};

}  // namespace wombat::flowtest
