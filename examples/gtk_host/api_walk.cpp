// The steps look at the library's screens only to see what happened; every action is a call of the
// public API, as a host's own menu or shortcut would make it.
#include "examples/gtk_host/api_walk.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>

#include "wombat/button/hoverix.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/public/wombat_sdk.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace gtk_host {
namespace {

namespace ui = wombat::ui;
using namespace std::chrono_literals;

// The stand-in's first message in an empty chat.
const std::string kWelcome = "How can we help?";

// Carries a step's failure out of the nested waits: `runUntil` and `walk` throw it, and the idle
// callback in `startApiWalk` turns it into a FAILED line and `done(false)`.
struct WalkFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void report(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

/// Runs GTK's loop (and the library's work in it) until `done` holds.
void runUntil(const std::string& what, const std::function<bool()>& done, std::chrono::seconds timeout = 40s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The timer does no work of its own. The iteration below blocks until some source is ready, so
  // without a wake-up every 15 ms or so an idle loop could sleep past the deadline and the timeout
  // would not be noticed.
  const guint tick = g_timeout_add(
      15, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) {
      g_source_remove(tick);
      throw WalkFailure(what + ": not within " + std::to_string(timeout.count()) + " s");
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
}

std::shared_ptr<wombat::WBNavigationController> openChatNavigation() {
  auto window = ui::WindowList::shared().keyWindow();
  return window ? std::dynamic_pointer_cast<wombat::WBNavigationController>(ui::rootViewController(*window)) : nullptr;
}

/// The chat screen once nothing covers it (no transition, no loading or error state).
std::shared_ptr<wombat::MessageListScreen> settledChatScreen() {
  auto navigation = openChatNavigation();
  // A null result means "not yet", so the caller can poll this. While a transition runs the top
  // controller may still change, so it is not looked at before the transition ends.
  if (!navigation || navigation->isTransitioning()) return nullptr;
  const auto& view = *navigation->navigationView;
  const auto& state = view.state();
  if (state && state->kind() != wombat::NavigationViewState::Kind::hide) return nullptr;
  if (view.overlay() || view.loadingView() || view.errorView()) return nullptr;
  return std::dynamic_pointer_cast<wombat::MessageListScreen>(navigation->topViewController());
}

/// Whether the live page's text holds `text`; asks the page again while no answer is due.
class PageText {
 public:
  PageText(std::shared_ptr<wombat::web::WebView> page, const std::string& text)
      : page_(std::move(page)), script_("document.body.innerText.indexOf('" + text + "') >= 0") {}
  bool shows() {
    // One question is open at a time. Until its answer arrives, repeated calls from the polling
    // loop return the previous answer instead of piling scripts up on the page.
    if (!*asking_) {
      *asking_ = true;
      // The callback holds shares of the two flags and not `this`, so an answer that comes after
      // the PageText is gone still writes to live memory. A result without JSON compares unequal
      // to "true" and counts as not shown.
      page_->engine().evaluateScript(script_, [asking = asking_, seen = seen_](wombat::web::ScriptResult result) {
        *asking = false;
        *seen = result.json == std::optional<std::string>("true");
      });
    }
    return *seen_;
  }

 private:
  std::shared_ptr<wombat::web::WebView> page_;
  std::string script_;
  std::shared_ptr<bool> asking_ = std::make_shared<bool>(false);
  std::shared_ptr<bool> seen_ = std::make_shared<bool>(false);
};

void walk(const std::shared_ptr<wombat::HostView>& buttonView) {
  auto hostLayer = std::dynamic_pointer_cast<ui::Window>(buttonView);
  if (!hostLayer) throw WalkFailure("the library gave no window for the chat button");

  // Which of GDK's backends runs the window (GdkWaylandDisplay, GdkX11Display), for the log.
  report(std::string("    GDK's display: ") + G_OBJECT_TYPE_NAME(gdk_display_get_default()));
  report("[1] the chat button appears over the host's window");
  runUntil("chat button", [&] {
    for (const auto& view : hostLayer->subviews()) {
      if (auto button = std::dynamic_pointer_cast<wombat::Hoverix>(view); button && !button->isHidden()) return true;
    }
    return false;
  });

  report("[2] openChat opens the chat; its live page loads and shows the welcome");
  wombat::WombatSdk::shared().openChat();
  std::shared_ptr<wombat::MessageListScreen> screen;
  // The condition also assigns `screen`, so the very object that satisfied the wait is the one
  // used afterwards.
  runUntil("chat screen", [&] { return (screen = settledChatScreen()) != nullptr; });
  auto page = screen->messageListWebView();
  // Checked before any PageText is asked, since `shows` goes straight to the page's engine.
  if (!page->hasEngine()) throw WalkFailure("the chat page has no web engine");
  PageText welcome(page, kWelcome);
  // The order matters: the page is questioned only once its load has finished, because `&&` skips
  // `shows` until then.
  runUntil("chat page", [&] { return page->didFinishLoad().value() && welcome.shows(); });

  report("[3] closeChat closes the chat; its screens are released");
  // The weak pointer watches the screen without keeping it alive. The strong handles must go
  // before the wait, or `expired` could not become true. `welcome` still shares the page until
  // this function returns, but only the screen is watched.
  std::weak_ptr<wombat::MessageListScreen> screenGone = screen;
  screen.reset();
  page.reset();
  wombat::WombatSdk::shared().closeChat();
  runUntil("chat closed", [&] { return !openChatNavigation(); });
  runUntil("screens released", [&] { return screenGone.expired(); });
}

}  // namespace

void startApiWalk(std::shared_ptr<wombat::HostView> buttonView, std::function<void(bool passed)> done) {
  struct Run {
    std::shared_ptr<wombat::HostView> buttonView;
    std::function<void(bool)> done;
  };
  // The heap object carries the arguments across the C callback. The callback's unique_ptr takes
  // it over on entry, so it is freed after `done` has returned.
  auto* run = new Run{std::move(buttonView), std::move(done)};
  g_idle_add(
      [](gpointer data) -> gboolean {
        std::unique_ptr<Run> own(static_cast<Run*>(data));
        bool passed = true;
        // Exceptions end here because they must not unwind through GLib's C frames. `done` is
        // called after the catch, so it hears of a failed walk as well as a passed one.
        try {
          walk(own->buttonView);
          report("every step passed");
        } catch (const std::exception& failure) {
          report(std::string("FAILED: ") + failure.what());
          passed = false;
        }
        own->done(passed);
        // Removing the source makes the walk run once. The walk itself iterates the main context
        // from inside this callback, which works since GLib does not dispatch a source again while
        // it is still being dispatched.
        return G_SOURCE_REMOVE;
      },
      run);
}

}  // namespace gtk_host
