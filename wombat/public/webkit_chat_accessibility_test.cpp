// What a screen reader finds of the library in a real GTK window under Xvfb (scripts/run-with-xvfb.sh):
// the ATK tree of the display's views with the floating button shown, the chat open over it (its
// page loaded from the stand-in) and the chat closed again.
#include <atk/atk.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/public/road_graph_test_support.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/sdk/sdk_test_support.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;

// One element as a reader sees it.
struct ReadElement {
  std::string name;
  AtkRole role = ATK_ROLE_INVALID;
  bool enabled = false;
  bool editable = false;
  // The element's box in the host window's coordinates.
  int x = 0, y = 0, width = 0, height = 0;
};

std::vector<ReadElement> readTree(AtkObject* root) {
  std::vector<ReadElement> elements;
  const int count = atk_object_get_n_accessible_children(root);
  for (int i = 0; i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(root, i);
    // The announcer, the live region at the end, is no control.
    if (atk_object_get_role(child) != ATK_ROLE_NOTIFICATION) {
      ReadElement element;
      const char* name = atk_object_get_name(child);
      element.name = name ? name : "";
      element.role = atk_object_get_role(child);
      AtkStateSet* states = atk_object_ref_state_set(child);
      element.enabled = atk_state_set_contains_state(states, ATK_STATE_ENABLED);
      element.editable = atk_state_set_contains_state(states, ATK_STATE_EDITABLE);
      g_object_unref(states);
      if (ATK_IS_COMPONENT(child)) {
        atk_component_get_extents(ATK_COMPONENT(child), &element.x, &element.y, &element.width, &element.height,
                                  ATK_XY_WINDOW);
      }
      elements.push_back(element);
    }
    g_object_unref(child);
  }
  return elements;
}

std::string describe(const std::vector<ReadElement>& elements) {
  std::string text;
  for (const auto& element : elements) {
    text += "\n  \"" + element.name + "\" " + atk_role_get_name(element.role) + (element.enabled ? "" : " disabled") +
            " at " + std::to_string(element.x) + "," + std::to_string(element.y) + " " + std::to_string(element.width) +
            "x" + std::to_string(element.height);
  }
  return text;
}

const ReadElement* named(const std::vector<ReadElement>& elements, const std::string& name) {
  for (const auto& element : elements) {
    if (element.name == name) return &element;
  }
  return nullptr;
}

class WebKitChatAccessibilityTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 480;
  static constexpr int kHeight = 800;

  runloop::ScopedMainQueue queue{std::make_shared<runloop::SystemClock>()};
  sdk_test::ScopedDefaultsFolder folder;
  local_service::LocalService service;
  bundle::TemporaryBundle library;
  ReachabilityService reachability{
      std::make_shared<reachability::ManualReachabilitySource>(reachability::NetworkState::reachableViaWiredOrWiFi)};
  std::unique_ptr<road_test::RoadGraph> graph;
  GtkWidget* toplevel = nullptr;
  std::shared_ptr<desktop::GtkDisplay> display;

  void SetUp() override {
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "no display: run under scripts/run-with-xvfb.sh";
    ASSERT_TRUE(web::WebKitWebEngine::isAvailable());
    service.start();
    // The shipped texts, so that the controls carry the names a user hears.
    const auto shipped = bundle::libraryBundleDirectory();
    for (const char* language : {"en.lproj", "ru.lproj"}) {
      std::error_code error;
      std::filesystem::create_directories(library.directory() / language, error);
      std::filesystem::copy_file(shipped / language / "Localizable.strings",
                                 library.directory() / language / "Localizable.strings", error);
    }
    library.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string><key>wssUrl</key><string>" +
                           service.socketUrl() + "</string><key>widgetUrl</key><string>" + service.widgetBaseUrl() +
                           "</string>");
    bundle::setLibraryBundleDirectory(library.directory());
    bundle::setPreferredLanguages(std::vector<std::string>{"en"});

    desktop::GtkDisplay::setAccessibleProvider([](GtkWidget* widget) {
      return desktop::makeAccessibleRoot(widget, [] { return ui::WindowList::shared().windows(); });
    });
    toplevel = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(toplevel), kWidth, kHeight);
    display = desktop::GtkDisplay::attach(GTK_WINDOW(toplevel), queue.queue());
    ASSERT_TRUE(display);
    gtk_widget_show_all(toplevel);
    ASSERT_TRUE(pumpUntil([&] { return gtk_widget_get_mapped(toplevel); }));
    graph = std::make_unique<road_test::RoadGraph>(service.baseUrl(), reachability);
  }

  void TearDown() override {
    if (graph) graph->sdk->closeChat();
    pumpFor(300ms);
    graph.reset();
    ui::WindowList::shared().reset();
    display.reset();
    if (toplevel) gtk_widget_destroy(toplevel);
    pumpFor(100ms);
    desktop::GtkDisplay::setAccessibleProvider({});
    bundle::setPreferredLanguages(std::nullopt);
    bundle::setLibraryBundleDirectory(std::nullopt);
  }

  // Runs GTK's loop, and the library's queue inside it, until `done` holds.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds timeout = 20s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(1000);
    }
    return true;
  }

  void pumpFor(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    pumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
  }

  std::vector<ReadElement> read() { return readTree(gtk_widget_get_accessible(display->viewsWidget())); }

  // Waits until the tree has an element of `name`; the tree read last.
  std::vector<ReadElement> readUntilNamed(const std::string& name) {
    std::vector<ReadElement> elements;
    pumpUntil([&] { return named(elements = read(), name) != nullptr; });
    return elements;
  }
};

TEST_F(WebKitChatAccessibilityTest, EveryControlHasANameAndTheOpenChatHidesTheButtonUnderIt) {
  Wombat& sdk = *graph->sdk;
  sdk_test::HandlerOutcome setup;
  sdk.setup(service.config().apiKey, setup.success(), setup.failure());
  ASSERT_TRUE(pumpUntil([&] { return setup.done; }));
  ASSERT_EQ(setup.error, "");
  sdk_test::HandlerOutcome auth;
  sdk.auth("reader-user", service.config().userAuthKey, auth.success(), auth.failure());
  ASSERT_TRUE(pumpUntil([&] { return auth.done; }));
  ASSERT_EQ(auth.error, "");
  sdk.showButton(display->hostWindow());

  // Closed: the floating button alone, a named push button.
  const std::string buttonName = localizedChatButtonName();
  ASSERT_FALSE(buttonName.empty());
  auto closed = readUntilNamed(buttonName);
  const ReadElement* button = named(closed, buttonName);
  ASSERT_NE(button, nullptr) << describe(closed);
  EXPECT_EQ(button->role, ATK_ROLE_PUSH_BUTTON);
  EXPECT_TRUE(button->enabled);
  for (const auto& element : closed) EXPECT_FALSE(element.name.empty()) << describe(closed);

  // Open, once the page has loaded: the header's buttons, the composer and its send button, each
  // named; the floating button under the chat is not offered.
  sdk.openChat();
  ASSERT_TRUE(pumpUntil([&] {
    auto window = graph->app->windowChat();
    auto navigation =
        std::dynamic_pointer_cast<WBNavigationController>(window ? window->rootViewController() : nullptr);
    return navigation && navigation->navigationView->state() &&
           navigation->navigationView->state()->kind() == NavigationViewState::Kind::hide &&
           navigation->navigationView->overlay() == nullptr;
  })) << "the chat page did not load";
  auto open = readUntilNamed(localizedSendButtonName());
  struct Expected {
    std::string name;
    AtkRole role;
    bool enabled;
  };
  const std::vector<Expected> expected = {
      {localizedConversationsButtonName(), ATK_ROLE_PUSH_BUTTON, true},
      {localizedCloseChatButtonName(), ATK_ROLE_PUSH_BUTTON, true},
      {localizedMessageFieldName(), ATK_ROLE_TEXT, true},
      // Nothing is typed yet: the send button lets taps pass.
      {localizedSendButtonName(), ATK_ROLE_PUSH_BUTTON, false},
  };
  for (const auto& want : expected) {
    const ReadElement* element = named(open, want.name);
    ASSERT_NE(element, nullptr) << want.name << describe(open);
    EXPECT_EQ(element->role, want.role) << want.name;
    EXPECT_EQ(element->enabled, want.enabled) << want.name;
  }
  EXPECT_TRUE(named(open, localizedMessageFieldName())->editable);
  EXPECT_EQ(named(open, buttonName), nullptr) << describe(open);
  for (const auto& element : open) {
    EXPECT_FALSE(element.name.empty()) << describe(open);
    // Every box lies inside the window: the close button's too, at the right edge.
    EXPECT_GE(element.x, 0) << element.name;
    EXPECT_LE(element.x + element.width, kWidth) << element.name;
  }
  EXPECT_EQ(named(open, localizedCloseChatButtonName())->x + named(open, localizedCloseChatButtonName())->width,
            kWidth);

  // Closed again: the floating button is back.
  sdk.closeChat();
  ASSERT_TRUE(pumpUntil([&] { return graph->app->windowChat() == nullptr; }));
  auto again = readUntilNamed(buttonName);
  EXPECT_NE(named(again, buttonName), nullptr) << describe(again);
  EXPECT_EQ(named(again, localizedSendButtonName()), nullptr) << describe(again);
}

}  // namespace
}  // namespace wombat
