// The steps look at the library's screens to find where to click (the frames of the button, the
// composer, the header) and to check what happened; every click, key and wheel turn is a real X
// input event, so it goes through GTK, the library's display and its hit testing.
#include "examples/gtk_host/drive_steps.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "examples/gtk_host/x_keyboard.h"
#include "tools/local_service/local_service.h"
#include "wombat/button/hoverix.h"
#include "wombat/button/hoverix_item.h"
#include "wombat/composer/input_bar.h"
#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/public/wombat_sdk.h"
#include "wombat/screens_core/localized_texts.h"
#include "wombat/state/popup_repository.h"
#include "wombat/webscreens/dialogs/dialog_list.h"
#include "wombat/webscreens/popup/popup_view_controller.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace gtk_host {
namespace {

namespace ui = wombat::ui;
namespace web = wombat::web;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kStepTimeout = 20s;
// Longer than a normal step because it covers waits for a web page to load, not just a reaction to
// input.
constexpr auto kPageTimeout = 40s;
// Ends in a space, so that the paste continues the sentence: the composer must then hold "Hello
// Grüße (pasted)". The ü and ß are the letters given to `addKeysFor` before typing.
const std::string kFirstTyped = "Hello Grüße ";
const std::string kPasted = "(pasted)";
const std::string kSecond = "Thank you";
// Typed into the host's entry in step 12. Step 13 adds an "x", and from then on "abcx" is the text
// that proves no key of the keyboard walk strayed into the entry.
const std::string kDraft = "abc";
const std::string kKeyboardOnly = "No mouse here";
const std::string kOperatorText = "It left our warehouse this morning.";
// Used on both sides: the campaign's payload names this sender, and step 7 waits until the chat
// header's title reads exactly this.
const std::string kOperatorName = "Olga Operator";
// Nothing listens there: the fake browser only writes the address down.
const std::string kLink = "http://127.0.0.1:9/track/4711";

// Thrown by the helpers and steps alike. `settle` swallows it, the places that open the chat
// rethrow it with `chatState` added, and `startDriving` reports it as the end of the run.
struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Flushed line by line, since stdout is fully buffered when it is not a terminal and progress
// would otherwise show up late.
void say(const std::string& text) {
  std::printf("%s\n", text.c_str());
  std::fflush(stdout);
}

/// Runs GTK's loop (and the library's work in it) until `done` holds.
void waitFor(const std::string& what, const std::function<bool()>& done,
             std::chrono::milliseconds timeout = kStepTimeout) {
  const auto deadline = Clock::now() + timeout;
  // Wakes the blocking iteration below about every 15 ms. Some conditions change without a GTK
  // event (time passing, a line in a log file), and the deadline too is looked at only between
  // iterations.
  const guint tick = g_timeout_add(
      15, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  // The condition is tested before the first iteration, so one that already holds returns at once
  // without handling any event. A caller that needs queued input to be processed first must settle
  // or wait for an effect of that input.
  while (!done()) {
    if (Clock::now() > deadline) {
      g_source_remove(tick);
      throw Failure(what + ": not within " + std::to_string(timeout.count() / 1000) + " s");
    }
    g_main_context_iteration(nullptr, TRUE);
  }
  g_source_remove(tick);
}

/// Lets GTK draw what changed (a few frames).
void settle(std::chrono::milliseconds time = 400ms) {
  // The wait's condition is the clock itself, with a second to spare: a 400 ms settle is done at
  // 400 ms and would time out at 1400 ms. If one iteration takes so long that the deadline passes,
  // the exception is dropped, so a pause does not fail a step.
  const auto until = Clock::now() + time;
  try {
    waitFor(
        "settle", [&] { return Clock::now() >= until; }, time + 1s);
  } catch (const Failure&) {
  }
}

// Runs the tool to its end before returning. GTK's loop stands still meanwhile, so the events sent
// are handled only when the loop runs again. That is why callers follow it with `waitFor` or
// `settle` before they check anything.
void xdotool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  // The spawn call wants mutable, null-terminated argument strings. `argv` points into `program`
  // and `copy`, so both must stay alive and unchanged until the call is over.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr, &status,
                    &error)) {
    std::string why = error ? error->message : "cannot start";
    g_clear_error(&error);
    throw Failure("xdotool: " + why);
  }
  // Starting the program is not enough: a non-zero exit or a signal also ends the step. The
  // message names the first argument, such as "key" or "type", so `args` must not be empty.
  if (!g_spawn_check_wait_status(status, nullptr)) throw Failure("xdotool failed: " + args.front());
}

/// Where the library's screen (the window's content) starts on the X screen.
ui::Point screenOrigin(const HostWindow& host) {
  // Adds two offsets: the window's place on the X screen and the place of its child inside the
  // window. With the window at 100,50 and the child 30 below its top, the library's 0,0 lies at
  // 100,80.
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(host.window), &x, &y);
  gint cx = 0, cy = 0;
  gtk_widget_translate_coordinates(gtk_bin_get_child(GTK_BIN(host.window)), host.window, 0, 0, &cx, &cy);
  return ui::Point{static_cast<double>(x + cx), static_cast<double>(y + cy)};
}

// Rounds to the nearest whole pixel, as the tool is given integer positions: 412.6 becomes "413".
std::string coordinate(double value) { return std::to_string(static_cast<long>(std::lround(value))); }

/// Clicks the middle of `view` with the real pointer.
void clickView(const HostWindow& host, const ui::View& view) {
  // The point passes through three systems: the view's own bounds, its window, then the library's
  // screen. `screenOrigin` finally shifts it to the X screen, where the real pointer moves.
  const ui::Rect bounds = view.bounds();
  ui::Point p = view.convert(ui::Point{bounds.midX(), bounds.midY()}, nullptr);
  if (auto window = view.window()) p = window->convertToScreen(p);
  const ui::Point origin = screenOrigin(host);
  // With the variable set, prints what the library's own hit test finds at this point before the
  // click is sent. When a click has no effect, this tells a wrong position from a view that lies
  // on top.
  if (std::getenv("GTK_HOST_TRACE")) {
    auto [window, hit] = ui::WindowList::shared().hitTest(p);
    std::printf("    click at %.0f,%.0f: %s in %s\n", p.x, p.y, hit ? typeid(*hit).name() : "nothing",
                window ? typeid(*window).name() : "no window");
  }
  xdotool({"mousemove", coordinate(origin.x + p.x), coordinate(origin.y + p.y), "click", "1"});
}

// The counterpart of `clickView` for the host's GTK widgets. The translation is relative to the
// top-level window, so only that window's origin is added and the child's offset from
// `screenOrigin` must not be.
void clickWidget(const HostWindow& host, GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  gint x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, host.window, allocation.width / 2, allocation.height / 2, &x, &y);
  gint ox = 0, oy = 0;
  gdk_window_get_origin(gtk_widget_get_window(host.window), &ox, &oy);
  xdotool({"mousemove", std::to_string(ox + x), std::to_string(oy + y), "click", "1"});
}

/// A screenshot of the window's area, read back from the X server.
std::string screenshot(const HostWindow& host, const std::string& folder, const std::string& name) {
  // Without a pictures folder nothing is taken and the empty string tells the caller to list no
  // picture. This also spares the settling time below.
  if (folder.empty()) return "";
  settle();
  gint x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(host.window), &x, &y);
  const int width = gtk_widget_get_allocated_width(host.window);
  const int height = gtk_widget_get_allocated_height(host.window);
  // Read from the root window and not from the host's own, so the picture holds what is really on
  // screen there, including anything that lies over the window.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
  if (!shot) throw Failure("screenshot " + name + ": the X server gave no picture");
  const auto path = std::filesystem::path(folder) / name;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(shot, path.c_str(), "png", &error, nullptr);
  // Released before the result is examined, so that the failing path does not leak the picture.
  g_object_unref(shot);
  if (!saved) {
    std::string why = error ? error->message : "";
    g_clear_error(&error);
    throw Failure("screenshot " + name + ": " + why);
  }
  return path.string();
}

/// Asks `page` whether its text holds `text` (one question at a time).
class PageQuestion {
 public:
  // `script` may be any expression, not just a text search. Answers are kept as JSON text: a
  // boolean reads `true`, a number `120`, and a string keeps its quotes.
  PageQuestion(std::shared_ptr<web::WebView> page, std::string script)
      : page_(std::move(page)), script_(std::move(script)) {}
  /// The latest answer (JSON text), asking again when no question is open.
  std::optional<std::string> answer() {
    // Returns the last answer received, which may describe the page as it was before the latest
    // action. Poll it from `waitFor` until the expected value turns up instead of relying on a
    // single call.
    if (!*asking_) {
      *asking_ = true;
      auto asking = asking_;
      auto latest = latest_;
      // The callback shares the two state objects and not `this`: questions are locals of a step,
      // and an answer may arrive after the step has ended or thrown.
      page_->engine().evaluateScript(script_, [asking, latest](web::ScriptResult result) {
        *asking = false;
        *latest = result.json;
      });
    }
    return *latest_;
  }

 private:
  std::shared_ptr<web::WebView> page_;
  std::string script_;
  std::shared_ptr<bool> asking_ = std::make_shared<bool>(false);
  std::shared_ptr<std::optional<std::string>> latest_ = std::make_shared<std::optional<std::string>>();
};

// True only for the JSON text `true`. No answer yet, a failed script and a `null` (as from a `&&`
// chain in JavaScript that stops at a missing element) all mean "not yet".
bool pageShows(PageQuestion& question) { return question.answer() == std::optional<std::string>("true"); }
std::string containsScript(const std::string& text) {
  // The demo's texts hold no quote or backslash.
  return "document.body.innerText.indexOf('" + text + "') >= 0";
}

// Null when there is no key window or when its root is something other than the chat's navigation.
// The steps use that null as their sign that the chat has closed.
std::shared_ptr<wombat::WBNavigationController> chatNavigation() {
  auto window = ui::WindowList::shared().keyWindow();
  if (!window) return nullptr;
  return std::dynamic_pointer_cast<wombat::WBNavigationController>(ui::rootViewController(*window));
}

template <class Screen>
std::shared_ptr<Screen> settledTop() {
  auto navigation = chatNavigation();
  // Doubles as a test of which screen is on top: the cast at the end gives null for any other
  // type. Waiting for a non-null result thus waits both for the transition to end and for the
  // right screen to arrive.
  if (!navigation || navigation->isTransitioning()) return nullptr;
  const auto& view = *navigation->navigationView;
  const auto& state = view.state();
  // No state object at all counts the same as a state of kind `hide`: in both cases no state
  // covers the screen.
  const bool clear = (!state || state->kind() == wombat::NavigationViewState::Kind::hide) && !view.overlay() &&
                     !view.loadingView() && !view.errorView();
  return clear ? std::dynamic_pointer_cast<Screen>(navigation->topViewController()) : nullptr;
}

/// What the chat shows, for a step that waited in vain.
std::string chatState() {
  auto navigation = chatNavigation();
  if (!navigation) {
    std::string windows;
    for (const auto& window : ui::WindowList::shared().windows()) windows += std::string(" ") + typeid(*window).name();
    // The chat is recognised through the key window, so when it is not found the window types are
    // listed with the key one. That shows whether the chat did not open or another window took the
    // keys.
    auto key = ui::WindowList::shared().keyWindow();
    return "no chat window is the key window; windows:" + windows + "; key: " + (key ? typeid(*key).name() : "none");
  }
  std::string state = navigation->isTransitioning() ? "a transition runs" : "no transition runs";
  const auto top = navigation->topViewController();
  state += std::string(", on top: ") + (std::dynamic_pointer_cast<wombat::MessageListScreen>(top) ? "the chat screen"
                                        : std::dynamic_pointer_cast<wombat::DialogList>(top)      ? "the dialog list"
                                        : top                                                     ? "another screen"
                                                                                                  : "nothing");
  const auto& view = *navigation->navigationView;
  if (view.loadingView()) state += ", the loading spinner shows";
  if (view.errorView()) state += ", an error panel shows";
  if (view.overlay()) state += ", the state overlay covers the screen";
  return state;
}

/// Has the stand-in send the host's user a pop-up campaign over the socket, once the socket is up.
void showPopupCampaign(wombat::local_service::LocalService& service, const std::string& userId) {
  // An event can be delivered only to a live connection that has subscribed, so a handshake counts
  // once it was accepted, has not ended and has at least one channel.
  waitFor("the live socket", [&] {
    for (const auto& handshake : service.handshakes()) {
      if (!handshake.refused && !handshake.ended && !handshake.channels.empty()) return true;
    }
    return false;
  });
  // The dialog is stored in the service before the event goes out, so the id in the payload
  // belongs to a conversation the service can answer for.
  const std::string user = service.world().authenticate(userId).id;
  const std::string dialog = service.world().addDialog(user, "Parcel insurance for a week, free", true);
  // The campaign's times are the stand-in's own, so the dialog list shows it in its place.
  const auto stored = service.world().dialog(dialog);
  const std::string created = std::to_string(stored ? stored->created : 0);
  const std::string updated = std::to_string(stored ? stored->lastUpdate : 0);
  // Pieced together from raw literals, with the values inserted unescaped: the dialog id and the
  // operator's name must hold no quote or backslash. `body_json` is JSON inside a JSON string,
  // which is why its inner quotes carry backslashes that the raw literal passes through unchanged.
  const std::string payload =
      R"({"id":")" + dialog +
      R"(","type":"block_popup_small","recipient_type":"sdk_i",)"
      R"("body_json":"{\"title\":\"Parcel insurance\",\"text\":\"A week for free\"}","created":)" +
      created +
      R"(,"reply_type":"text","part_last":{"id":"p1","random_id":0,"body":"Parcel insurance","type":"reply_admin",)"
      R"("created":)" +
      created +
      R"(,"direction":"a2u","sent_via":"web","reply_type":"text",)"
      R"("from":{"id":"42","type":"admin","name":")" +
      kOperatorName + R"("},"conversation":")" + dialog +
      R"("},"parts_count":1,"last_admin":{"id":"42","type":"admin","name":")" + kOperatorName +
      R"("},)"
      R"("last_update":)" +
      updated + R"(,"unread_parts_count":1,"user_unread_count":1})";
  // The call gives the number of sockets that took the event. Failing here at zero names the cause
  // at once, instead of a later timeout for a pop-up that could not come.
  if (service.sendSocketEvent("conversation", payload) == 0) throw Failure("no socket took the pop-up campaign");
}

/// Whether the pop-up's page has reported its content's height (it does once its content is laid out).
bool popupPageReported(const wombat::PopupViewController& popup) {
  // Each link of this chain can be missing while the pop-up is still being set up. A missing one
  // yields false, meaning "not yet", so the function can be polled from the moment the card
  // appears.
  const auto& view = popup.popupView();
  const auto& popups = view ? view->webView()->repositories().popups : nullptr;
  const auto cell = popups ? popups->activePopup(popup.popupId()) : std::nullopt;
  const auto entity = cell ? cell->value() : nullptr;
  return entity && entity->height > 0;
}

/// The pop-up card shown over the key window's root, if one is.
std::shared_ptr<wombat::PopupViewController> shownPopup() {
  auto window = ui::WindowList::shared().keyWindow();
  auto root = window ? ui::rootViewController(*window) : nullptr;
  auto popup = root ? std::dynamic_pointer_cast<wombat::PopupViewController>(root->presentedViewController()) : nullptr;
  // A card on its way out counts as gone. Null therefore does not prove that the controller was
  // released, and step 3 checks that separately with a weak pointer.
  return popup && !popup->isBeingDismissed() ? popup : nullptr;
}

/// The lines of `file` (none while it does not exist).
std::vector<std::string> linesOf(const std::string& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

/// Opens the chat with the pointer: with messenger items the first click fans them out and a click on
/// the open button opens the chat; without items the first click opens it.
std::shared_ptr<wombat::MessageListScreen> openChatByClicks(const HostWindow& host, wombat::Hoverix& fab,
                                                            const ui::View& button) {
  // Expects the menu to be closed. Were it already open, this first click would open the chat and
  // the wait for the open menu would then look at the wrong state.
  clickView(host, button);
  if (!fab.items().empty()) {
    waitFor("menu open", [&] { return !fab.closed(); });
    // Past the double-click interval, so the next click is a tap of its own.
    settle(600ms);
    clickView(host, button);
  }
  std::shared_ptr<wombat::MessageListScreen> screen;
  try {
    waitFor("chat screen", [&] { return (screen = settledTop<wombat::MessageListScreen>()) != nullptr; });
  } catch (const Failure& failure) {
    // A bare timeout does not tell why the chat failed to settle, so the state seen at that moment
    // (a transition, a spinner, an error panel, another key window) is added to the message.
    throw Failure(std::string(failure.what()) + " (" + chatState() + ")");
  }
  return screen;
}

/// The library's control with the keyboard focus ring, if any.
std::shared_ptr<ui::View> focusedControl() {
  auto display = wombat::desktop::GtkDisplay::current();
  return display ? display->focusedControl() : nullptr;
}

// The pause lets GTK and the library handle the key, so a caller may look at the focus directly
// afterwards. A condition that may take longer still needs `waitFor`.
void pressKey(const std::string& key) {
  xdotool({"key", key});
  settle(150ms);
}

/// Tabs (at most `tabs` times) until `reached` holds.
void tabUntil(const std::string& what, const std::function<bool()>& reached, int tabs = 12) {
  // The condition is tested before each press, so no Tab is sent if it holds already. After the
  // last press `waitFor` gives a slow focus change two more seconds before the step fails.
  for (int i = 0; i < tabs && !reached(); ++i) pressKey("Tab");
  waitFor(what, reached, 2s);
}

/// From the chat, with the keys alone: Tab to the header's menu button, Return opens the dialog list,
/// whose back button (Return) gives the focus back to the menu button; Return opens the list again,
/// Tab enters its page and reaches a conversation's row, Return opens that conversation.
std::shared_ptr<wombat::MessageListScreen> openConversationByKeys(HostWindow& host,
                                                                  std::shared_ptr<wombat::MessageListScreen> screen) {
  say("     the dialog list without a mouse: its back button leaves the focus on the menu button; Tab enters");
  say("     its page and Return on a conversation's row opens it");
  auto header = std::dynamic_pointer_cast<wombat::NavigationBar>(chatNavigation()->navigationView->navigationBar());
  if (!header || !header->menuButton()) throw Failure("the chat header has no menu button");
  // Kept to compare by identity: the focus has to return to this very control after the list is
  // left, not just to some menu button.
  const std::shared_ptr<ui::View> menuButton = header->menuButton();
  tabUntil("Tab reaches the header's menu button", [&] { return focusedControl() == menuButton; });
  // Return acts on whatever has the focus, so the menu button must be focused before each of the
  // two calls.
  const auto openList = [&] {
    pressKey("Return");
    std::shared_ptr<wombat::DialogList> list;
    waitFor("Return opens the dialog list", [&] { return (list = settledTop<wombat::DialogList>()) != nullptr; });
    return list;
  };
  auto list = openList();
  // The back button is recognised by its accessibility label in the current language, so this also
  // checks that the control carries the name a screen reader would read out.
  const auto isBack = [&] {
    auto focused = focusedControl();
    return focused && focused->accessibilityLabel() == wombat::localizedBackButtonName();
  };
  tabUntil("Tab reaches the list's back button, by its name", isBack);
  pressKey("Return");
  waitFor("Return on the back button leaves the list",
          [&] { return settledTop<wombat::MessageListScreen>() != nullptr; });
  waitFor(
      "the menu button has the focus after the list's back button", [&] { return focusedControl() == menuButton; }, 3s);
  list = openList();
  auto listPage = list->dialogListWebView();
  waitFor(
      "dialog list page", [&] { return listPage->didFinishLoad().value(); }, kPageTimeout);
  // The rows are waited for first. A finished load does not mean that they are in the document,
  // and Tab could not stop on a row that is not there yet.
  PageQuestion rows(listPage, "document.querySelectorAll('#conversations .item').length > 0");
  waitFor("the list's rows", [&] { return pageShows(rows); });
  // Both parts are needed: an element can be the document's active one while the page itself lacks
  // the keyboard focus, and Return would then go elsewhere.
  PageQuestion onRow(listPage,
                     "document.hasFocus() && document.activeElement && "
                     "document.activeElement.id.indexOf('conversation-') === 0");
  tabUntil("Tab reaches a conversation's row in the list's page", [&] { return pageShows(onRow); });
  if (gtk_window_get_focus(GTK_WINDOW(host.window)) == host.entry) throw Failure("the host's entry got the focus");
  list.reset();
  listPage.reset();
  screen.reset();
  pressKey("Return");
  std::shared_ptr<wombat::MessageListScreen> opened;
  // The type asked for tells the two screens apart: as long as the dialog list is on top, or the
  // transition runs, the cast or the transition check gives null.
  waitFor("Return on the row opens its conversation",
          [&] { return (opened = settledTop<wombat::MessageListScreen>()) != nullptr; });
  return opened;
}

/// The chat opened and closed with the keyboard alone, from the host's entry (which has the focus).
void walkWithoutMouse(HostWindow& host, wombat::Hoverix& fab) {
  // Relies on the state that step 13 leaves: the chat is closed, the entry has the focus and reads
  // "abcx", and the host's button has been clicked once. The checks at the end compare with
  // exactly these values.
  auto* window = GTK_WINDOW(host.window);
  // The focus is reported for the button's accessibility view, so every comparison below uses that
  // view and not `fab` itself.
  const auto button = fab.accessibilityView();
  // The keys go to the window with the desktop's focus; Xvfb has no window manager to give it, and
  // GTK moves the focus among the widgets of an active window only.
  gdk_window_focus(gtk_widget_get_window(host.window), GDK_CURRENT_TIME);
  waitFor("the host's window active", [&] { return gtk_window_is_active(window); });
  pressKey("Tab");
  waitFor("Tab from the entry to the host's button", [&] { return gtk_window_get_focus(window) == host.helloButton; });
  // The library's controls over the host come next; other ones (a message preview) may come first.
  for (int tabs = 0; tabs < 4 && focusedControl() != button; ++tabs) {
    pressKey("Tab");
    if (!focusedControl()) throw Failure("Tab from the host's last widget did not reach the library's controls");
  }
  waitFor(
      "Tab to the chat button", [&] { return focusedControl() == button; }, 2s);
  // The two toolkits track their focus separately. If GTK still held one of its widgets, that
  // widget could react to the same key as the library's control.
  if (gtk_window_get_focus(window) == host.helloButton || gtk_window_get_focus(window) == host.entry) {
    throw Failure("a host widget kept GTK's focus beside the chat button's");
  }
  if (!fab.items().empty()) {
    pressKey("Return");
    waitFor("Return opens the menu", [&] { return !fab.closed(); });
    // The arrow keys follow the screen: the one pointing at the items drawn beside the button reaches
    // the nearest, the opposite one comes back.
    const auto isItem = [&] {
      auto focused = focusedControl();
      return focused && focused != button;
    };
    // Both frames are converted to the same coordinates before they are compared, and y grows
    // downwards. With the item's middle at 500 and the button's at 620 the items are above, so
    // `toItem` is "Up" and `back` is "Down".
    const ui::Rect itemFrame = fab.items().front()->convert(fab.items().front()->bounds(), nullptr);
    const ui::Rect buttonFrame = button->convert(button->bounds(), nullptr);
    const bool itemsAbove = itemFrame.midY() < buttonFrame.midY();
    const std::string toItem = itemsAbove ? "Up" : "Down", back = itemsAbove ? "Down" : "Up";
    // Pressed first on purpose: with nothing on that side, the focus has to stay on the button.
    // Only then is the arrow towards the items tried.
    pressKey(back);
    if (focusedControl() != button) throw Failure(back + " moved away from the items drawn " + toItem);
    pressKey(toItem);
    waitFor(toItem + " moves to the menu item drawn there", isItem, 3s);
    pressKey(back);
    waitFor(
        back + " comes back to the chat button", [&] { return focusedControl() == button; }, 3s);
    say("     Tab with the menu open stays in the menu");
    // Presses Tab once more than there are items. With three items `tabs` runs from 0 to 3, four
    // presses: one for each item and one to come back to the button, which the wait after the loop
    // requires.
    for (std::size_t tabs = 0; tabs <= fab.items().size(); ++tabs) {
      pressKey("Tab");
      if (!focusedControl() || gtk_window_get_focus(window) == host.entry) {
        throw Failure("Tab with the menu open left it for the host's widgets under the overlay");
      }
    }
    waitFor(
        "Tab around the open menu back to the chat button", [&] { return focusedControl() == button; }, 3s);
    settle(600ms);
  }
  // With messenger items this is the second Return and it acts on the button in the open menu;
  // without items it is the first and opens the chat directly.
  pressKey("Return");
  std::shared_ptr<wombat::MessageListScreen> screen;
  try {
    waitFor("Return opens the chat", [&] { return (screen = settledTop<wombat::MessageListScreen>()) != nullptr; });
  } catch (const Failure& failure) {
    throw Failure(std::string(failure.what()) + " (" + chatState() + ")");
  }
  auto composer = screen->inputBar();
  auto text = composer->textView();
  waitFor("the composer has the keyboard", [&] { return ui::Responder::currentFirstResponder() == text; });
  say("     the conversation, longer than the window, opens at its newest message; the page keys scroll it");
  {
    auto page = screen->messageListWebView();
    waitFor(
        "chat page", [&] { return page->didFinishLoad().value(); }, kPageTimeout);
    // Looks for the message sent with the button in step 7, so this walk needs the conversation
    // that `drive` built up before it.
    PageQuestion newest(page, containsScript(kSecond));
    waitFor("the conversation on the page", [&] { return pageShows(newest); });
    // Page_Up proves something only if there is enough to scroll. The thirty filler messages of
    // step 6 give the conversation its length.
    PageQuestion longer(page, "document.scrollingElement.scrollHeight > 2 * window.innerHeight");
    waitFor("a conversation longer than the window", [&] { return pageShows(longer); });
    // Four pixels of slack absorb fractional positions. With a height of 3000 and a window of 700,
    // a scrollTop of 2296.5 gives 2996.5, which still passes against 2996.
    PageQuestion atBottom(page,
                          "document.scrollingElement.scrollTop + window.innerHeight >= "
                          "document.scrollingElement.scrollHeight - 4");
    waitFor(
        "the page at its newest message", [&] { return pageShows(atBottom); }, 5s);
    PageQuestion position(page, "Math.round(document.scrollingElement.scrollTop)");
    std::optional<std::string> bottom;
    waitFor("page position", [&] { return (bottom = position.answer()).has_value(); });
    pressKey("Page_Up");
    pressKey("Page_Up");
    // The positions are compared as JSON text, which is enough to see a change. The test for a
    // value comes first, as an answer without one would also differ from `bottom`.
    waitFor(
        "Page_Up scrolls the page up", [&] { return position.answer() && position.answer() != bottom; }, 5s);
    pressKey("ctrl+End");
    waitFor(
        "Ctrl+End scrolls the page to its end", [&] { return pageShows(atBottom); }, 5s);
    // The page scrolled while the composer kept the keyboard, so the same keys must not have left
    // any text in it.
    if (!text->text().empty()) throw Failure("a scrolling key typed into the composer");
  }
  xdotool({"type", "--delay", "30", kKeyboardOnly});
  waitFor("typed without a mouse", [&] { return text->text() == kKeyboardOnly; });
  // The send button comes after the composer; whatever else the input bar holds may come between.
  const auto sendButton = composer->sendButton();
  for (int tabs = 0; tabs < 6 && focusedControl() != sendButton; ++tabs) pressKey("Tab");
  waitFor(
      "Tab reaches the send button", [&] { return focusedControl() == sendButton; }, 2s);
  // Here the focus belongs to a control of the library, and GTK's own window focus has to be
  // empty. Any widget in it would be one of the host's.
  if (gtk_window_get_focus(window)) throw Failure("a host widget got GTK's focus under the chat");
  pressKey("shift+Tab");
  pressKey("Tab");
  waitFor(
      "Shift+Tab and Tab come back to the send button", [&] { return focusedControl() == sendButton; }, 2s);
  // The dialog list is visited and a conversation opened from it, so `screen` is now the one
  // reached by keys. `composer` and `text` still belong to the screen before it and are used no
  // further.
  screen = openConversationByKeys(host, screen);
  std::weak_ptr<wombat::MessageListScreen> screenGone = screen;
  // The local handles have to go before Escape, since the wait below can see the screen expire
  // only when nothing here holds it any more.
  screen.reset();
  composer.reset();
  text.reset();
  pressKey("Escape");
  waitFor("Escape closes the chat", [&] { return !chatNavigation(); });
  waitFor("the chat's screen released", [&] { return screenGone.expired(); });
  waitFor("the chat button has the focus again", [&] { return focusedControl() == button; });
  // Still "abcx" from step 13: all the text typed since then went to the chat and none of it to
  // the entry under it.
  if (gtk_entry_get_text(GTK_ENTRY(host.entry)) != kDraft + "x") throw Failure("a key reached the host's entry");
  for (int tabs = 0; tabs < 4 && gtk_window_get_focus(window) != host.helloButton; ++tabs) pressKey("shift+Tab");
  waitFor(
      "Shift+Tab back to the host's button", [&] { return gtk_window_get_focus(window) == host.helloButton; }, 2s);
  if (focusedControl()) throw Failure("the chat button kept its focus ring beside the host's button");
  // The single click is the one from step 2. A second would mean that a Return or space meant for
  // the library activated the focused GTK button.
  if (host.clicks != 1) throw Failure("the host's button was clicked by keys");
}

void drive(HostWindow& host, const std::shared_ptr<wombat::HostView>& buttonView,
           wombat::local_service::LocalService& service, const DriveOptions& options) {
  // The steps build on each other: the click count, the focused host widget, the conversation's
  // content and the entry's text all carry over. Moving or dropping a step changes what later ones
  // must expect.
  const std::string& pictures = options.pictures;
  const std::string& browserLog = options.browserLog;
  std::vector<std::string> shots;
  auto hostLayer = std::dynamic_pointer_cast<ui::Window>(buttonView);
  if (!hostLayer) throw Failure("the library gave no window for the chat button");

  say("[1] the chat button appears over the host's window");
  // The button is the floating one among the host layer's views (above the layer's root view).
  std::shared_ptr<wombat::Hoverix> fab;
  waitFor("chat button", [&] {
    for (const auto& view : hostLayer->subviews()) {
      if (auto found = std::dynamic_pointer_cast<wombat::Hoverix>(view); found && !found->isHidden()) fab = found;
    }
    return fab != nullptr;
  });
  // The same object as `fab`, seen as a plain view for `clickView`; sharing it keeps the button
  // alive through all the steps.
  const std::shared_ptr<ui::View> button = fab;
  settle();
  if (auto shot = screenshot(host, pictures, "host.png"); !shot.empty()) shots.push_back(shot);
  say("    the host's entry, focused before the library attached, takes the first keys");
  gdk_window_focus(gtk_widget_get_window(host.window), GDK_CURRENT_TIME);
  waitFor("the host's window active", [&] { return gtk_window_is_active(GTK_WINDOW(host.window)); });
  xdotool({"type", "--delay", "30", "#1"});
  waitFor(
      "the first keys in the host's entry",
      [&] { return gtk_entry_get_text(GTK_ENTRY(host.entry)) == std::string("#1"); }, 3s);
  // Emptied again because later steps compare the whole text: step 5 expects the entry to be
  // empty, and step 12 expects exactly the draft.
  gtk_entry_set_text(GTK_ENTRY(host.entry), "");

  say("[2] the host's own button beside it still takes its click");
  clickWidget(host, host.helloButton);
  // This is the only intended click on the host's button. Later steps check that the count is
  // still 1 to prove that keys typed into the chat did not activate it.
  waitFor("host button", [&] { return host.clicks == 1; });
  // The button keeps GTK's focus from here on. That makes it the widget at risk while the chat is
  // open, and the one that step 12 expects to have the focus back.
  waitFor("host button focused", [&] { return gtk_window_get_focus(GTK_WINDOW(host.window)) == host.helloButton; });

  say("[3] a pop-up campaign shows over the host's window; Escape closes it");
  showPopupCampaign(service, options.userId);
  std::shared_ptr<wombat::PopupViewController> popup;
  waitFor("pop-up shown", [&] { return (popup = shownPopup()) != nullptr; });
  // The card appears before its page: the picture waits until the page has drawn its content and
  // reported its height.
  waitFor("pop-up page ready", [&] { return popupPageReported(*popup); });
  settle(600ms);
  if (auto shot = screenshot(host, pictures, "popup.png"); !shot.empty()) shots.push_back(shot);
  xdotool({"key", "Escape"});
  std::weak_ptr<wombat::PopupViewController> popupGone = popup;
  // Dropped before the wait, which asks for two things: that no card is presented any more and
  // that the controller was really destroyed. This handle alone would keep it alive.
  popup.reset();
  waitFor("pop-up closed by Escape", [&] { return shownPopup() == nullptr && popupGone.expired(); });

  say("[4] the chat button opens its menu, Escape closes it; the button clicked in the open menu opens the chat");
  if (!fab->items().empty()) {
    clickView(host, *button);
    waitFor("menu open", [&] { return !fab->closed(); });
    xdotool({"key", "Escape"});
    waitFor("menu closed by Escape", [&] { return fab->closed(); });
    // Long enough that the click which opens the chat is not joined with the earlier one into a
    // double click.
    settle(600ms);
  }
  auto screen = openChatByClicks(host, *fab, *button);
  auto page = screen->messageListWebView();
  if (!page->hasEngine()) throw Failure("the chat page has no web engine");
  waitFor(
      "chat page", [&] { return page->didFinishLoad().value(); }, kPageTimeout);
  // Watches the first chat screen up to step 11, where its release is checked after Escape.
  std::weak_ptr<wombat::MessageListScreen> screenGone = screen;

  say("[5] the composer has the keyboard at once: typing (a non-ASCII word, spaces and a paste) and Enter reach it,");
  say("    never the host's focused button under the chat; Enter sends");
  auto composer = screen->inputBar();
  auto text = composer->textView();
  waitFor("composer", [&] { return !composer->isHidden(); });
  // A text key in place of its text means the library's bundle was not found.
  if (text->placeholder().rfind("wb_", 0) == 0) {
    throw Failure("the composer shows the text key \"" + text->placeholder() + "\": the library's bundle is missing");
  }
  waitFor("composer focus without a click", [&] { return ui::Responder::currentFirstResponder() == text; });
  // Space and Return activate a focused GTK button: the host's, focused under the chat, must not hear them.
  xdotool({"key", "space", "BackSpace", "Return"});
  // The keys have only been sent so far. Without this pause the click count would be read before
  // GTK had handled them, and the check would pass whatever they did.
  settle(300ms);
  if (host.clicks != 1) throw Failure("a key typed into the chat clicked the host's button under it");
  // Clears the log after the trial keys, so that the `front()` taken below is a request caused by
  // the text typed from here on.
  service.clearRequests();
  addKeysFor("üß");
  settle(300ms);
  xdotool({"type", "--delay", "30", kFirstTyped});
  gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), kPasted.c_str(), -1);
  xdotool({"key", "ctrl+v"});
  // Covers the typing and the paste together, as a paste is delivered asynchronously. The exact
  // comparison also shows that the trial space was removed again.
  waitFor("typed text", [&] { return text->text() == kFirstTyped + kPasted; });
  if (*gtk_entry_get_text(GTK_ENTRY(host.entry))) throw Failure("a key typed into the chat reached the host's entry");
  xdotool({"key", "Return"});
  // The text is taken from what the service received and not from the composer, so the check
  // covers the whole way of the message, including the encoding of its ü and ß.
  waitFor("message sent with Enter", [&] { return !service.requests("POST", "users/*/startconversation").empty(); });
  const auto started = service.requests("POST", "users/*/startconversation").front();
  if (started.formValue("body") != kFirstTyped + kPasted) {
    throw Failure("the service got \"" + started.formValue("body").value_or("") + "\"");
  }

  say("    the service received \"" + kFirstTyped + kPasted + "\"");

  say("[6] the operator's reply appears on the live page");
  // The route has the form users/<id>/startconversation, so segment 1 (counted from 0) is the
  // user's id as the service knows it. Step 3 stored a campaign dialog too; the last entry of the
  // list is taken as the conversation just started.
  const auto dialogs = service.world().dialogsOf(started.routeSegments.at(1));
  if (dialogs.empty()) throw Failure("the service holds no conversation of the user");
  const std::string dialogId = dialogs.back().id;
  // The filler makes the conversation taller than the window. The wheel in step 8 and the page
  // keys in step 14 need that room to scroll.
  for (int i = 1; i <= 30; ++i) {
    service.world().addOperatorMessage(dialogId, "Step " + std::to_string(i) + " of your parcel's journey.");
  }
  service.world().addOperatorMessage(dialogId, kOperatorText);
  PageQuestion reply(page, containsScript(kOperatorText));
  waitFor("operator reply", [&] { return pageShows(reply); });

  say("[7] the send button sends");
  clickView(host, *text);
  xdotool({"type", "--delay", "30", kSecond});
  waitFor("second text", [&] { return text->text() == kSecond; });
  // The text being in the composer does not yet mean that the button takes clicks, so its own
  // state is awaited before the pointer is sent there.
  waitFor("send button", [&] { return composer->sendButton()->isUserInteractionEnabled(); });
  clickView(host, *composer->sendButton());
  waitFor("message sent with the button", [&] {
    // All logged replies are searched for the text, so the step does not depend on this being the
    // first or only reply.
    for (const auto& request : service.requests("POST", "conversations/*/reply")) {
      if (request.formValue("body") == kSecond) return true;
    }
    return false;
  });
  PageQuestion second(page, containsScript(kSecond));
  waitFor("second message on the page", [&] { return pageShows(second); });
  // The operator answers every message, so the header names the operator who wrote last.
  auto chatHeader = std::dynamic_pointer_cast<wombat::NavigationBar>(chatNavigation()->navigationView->navigationBar());
  if (!chatHeader) throw Failure("the chat has no header");
  waitFor("the operator's name in the header", [&] { return chatHeader->title()->text() == kOperatorName; });
  chatHeader.reset();
  if (auto shot = screenshot(host, pictures, "chat.png"); !shot.empty()) shots.push_back(shot);

  if (std::getenv("GTK_HOST_TRACE")) {
    // The cast to a reference throws if the page runs on another engine, which ends the run as a
    // failure. The block runs only when tracing is switched on.
    auto* widget = static_cast<GtkWidget*>(dynamic_cast<web::WebKitWebEngine&>(page->engine()).nativeView());
    GtkAllocation a;
    gtk_widget_get_allocation(widget, &a);
    GtkWidget* parent = gtk_widget_get_parent(widget);
    std::printf("    page widget in %s at %d,%d %dx%d, mapped %d, page frame %.0f,%.0f %.0fx%.0f\n",
                parent ? G_OBJECT_TYPE_NAME(parent) : "nothing", a.x, a.y, a.width, a.height,
                gtk_widget_get_mapped(widget), page->frame().x, page->frame().y, page->frame().width,
                page->frame().height);
  }
  say("[8] the wheel scrolls the page");
  PageQuestion scrolled(page, "Math.round(document.scrollingElement.scrollTop)");
  std::optional<std::string> before;
  waitFor("page position", [&] { return (before = scrolled.answer()).has_value(); });
  // The position is read twice with a pause between. `answer` hands out the previous result while
  // it asks again, so the second wait gets the answer to a later question, after late layout has
  // had time to move the page.
  settle(300ms);
  before = std::nullopt;
  waitFor("page position", [&] { return (before = scrolled.answer()).has_value(); });
  {
    const ui::Rect bounds = page->bounds();
    ui::Point p = page->convert(ui::Point{bounds.midX(), bounds.height / 3}, nullptr);
    p = page->window()->convertToScreen(p);
    const ui::Point origin = screenOrigin(host);
    // The pointer is moved first because wheel events go to whatever lies under it. X reports a
    // wheel turn as button clicks, and button 4 is the turn upwards, here six times.
    xdotool({"mousemove", coordinate(origin.x + p.x), coordinate(origin.y + p.y)});
    // The page stands at its newest message: the wheel turns up.
    xdotool({"click", "--repeat", "6", "--delay", "40", "4"});
  }
  waitFor("page scrolled", [&] {
    auto now = scrolled.answer();
    // Both values are JSON text of a rounded number, so an unequal text means that the page moved
    // by at least one pixel.
    return now && before && *now != *before;
  });
  say("    the page's scroll position went from " + *before + " to " + *scrolled.answer());

  if (!browserLog.empty()) {
    say("[9] a link on the live page opens in the browser");
    service.world().addOperatorMessage(dialogId, "Follow it at " + kLink + " any time.");
    // Brings the link into view and answers its middle in the page's coordinates.
    PageQuestion where(page,
                       "(function () { var links = Array.prototype.filter.call(document.querySelectorAll('a'), "
                       "function (a) { return a.dataset.url === '" +
                           kLink +
                           "'; }); "
                           "var link = links[links.length - 1]; if (!link) return ''; "
                           "link.scrollIntoView({ block: 'center' }); var r = link.getBoundingClientRect(); "
                           "return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2); })()");
    double x = 0, y = 0;
    waitFor("the link on the page", [&] {
      auto answer = where.answer();
      // The pattern includes the quotes that a string has in JSON: `"412,300"` gives x = 412 and y
      // = 300, two values. An empty text gives none, so the wait goes on.
      return answer && std::sscanf(answer->c_str(), "\"%lf,%lf\"", &x, &y) == 2;
    });
    settle(300ms);
    // Asked again now that the page stands still.
    waitFor("the link's place", [&] {
      auto answer = where.answer();
      return answer && std::sscanf(answer->c_str(), "\"%lf,%lf\"", &x, &y) == 2;
    });
    // The script's rectangle counts from the top left of the page's visible part, so its middle
    // can be converted like any point in the web view's own coordinates.
    ui::Point p = page->convert(ui::Point{x, y}, nullptr);
    p = page->window()->convertToScreen(p);
    const ui::Point origin = screenOrigin(host);
    xdotool({"mousemove", coordinate(origin.x + p.x), coordinate(origin.y + p.y), "click", "1"});
    // The log is read anew on each poll, since another process writes it. Only a whole line equal
    // to the address counts, so a line that is half written does not match.
    waitFor("the browser got the link", [&] {
      const auto opened = linesOf(browserLog);
      return std::find(opened.begin(), opened.end(), kLink) != opened.end();
    });
    say("    the browser was handed " + kLink);
  }

  say("[10] the dialog list, from the header's menu button");
  auto navigation = chatNavigation();
  auto header = std::dynamic_pointer_cast<wombat::NavigationBar>(navigation->navigationView->navigationBar());
  if (!header || !header->menuButton()) throw Failure("the chat header has no menu button");
  clickView(host, *header->menuButton());
  std::shared_ptr<wombat::DialogList> list;
  waitFor("dialog list", [&] { return (list = settledTop<wombat::DialogList>()) != nullptr; });
  auto listPage = list->dialogListWebView();
  // Looks for the entry of the conversation that this run started, by its id, so a list that has
  // loaded but lacks this conversation does not pass.
  PageQuestion listed(listPage, containsScript("Conversation " + dialogId));
  waitFor(
      "dialog list page", [&] { return listPage->didFinishLoad().value() && pageShows(listed); }, kPageTimeout);
  std::weak_ptr<wombat::DialogList> listGone = list;
  if (auto shot = screenshot(host, pictures, "dialogs.png"); !shot.empty()) shots.push_back(shot);

  say("[11] Escape closes the chat; its screens are released");
  // Every local handle to the chat's objects is dropped before Escape, so that only the library's
  // own references decide whether the screen and the list expire.
  list.reset();
  listPage.reset();
  screen.reset();
  page.reset();
  composer.reset();
  text.reset();
  header.reset();
  navigation.reset();
  xdotool({"key", "Escape"});
  waitFor("chat closed", [&] { return !chatNavigation(); });
  // The page questions above still share their web views until this function ends. The wait
  // therefore watches the two screens and not their pages.
  waitFor("screens released", [&] { return screenGone.expired() && listGone.expired(); });

  say("[12] the host's button has its focus back; typing into the host's entry reaches it");
  waitFor("host button focused again",
          [&] { return gtk_window_get_focus(GTK_WINDOW(host.window)) == host.helloButton; });
  clickWidget(host, host.entry);
  xdotool({"type", "--delay", "30", kDraft});
  waitFor("host entry text", [&] { return gtk_entry_get_text(GTK_ENTRY(host.entry)) == kDraft; });
  if (host.clicks != 1) throw Failure("the host's button was clicked by keys");
  if (auto shot = screenshot(host, pictures, "closed.png"); !shot.empty()) shots.push_back(shot);

  say("[13] the chat opened over the host's draft and closed with Escape: the entry has its focus back with");
  say("     the draft unselected, so typing adds to it");
  // The returned screen is discarded at once, so no handle from here holds the chat open while it
  // closes.
  openChatByClicks(host, *fab, *button);
  xdotool({"key", "Escape"});
  waitFor("chat closed", [&] { return !chatNavigation(); });
  waitFor("host entry focused again", [&] { return gtk_window_get_focus(GTK_WINDOW(host.window)) == host.entry; });
  xdotool({"type", "--delay", "30", "x"});
  // The exact text tells the two cases apart: with the caret after the draft the "x" gives "abcx",
  // while a selected draft would have been replaced and leave just "x".
  waitFor(
      "host entry text", [&] { return gtk_entry_get_text(GTK_ENTRY(host.entry)) == kDraft + "x"; }, 3s);

  say("[14] without a mouse: Tab from the host's entry reaches the chat button, Return opens its menu and the");
  say("     chat, Tab reaches the send button, Escape closes and the chat button has the focus again");
  walkWithoutMouse(host, *fab);

  // Listed at the end in the order taken, so the paths stand together after the step lines. A
  // failed run does not get here.
  for (const auto& shot : shots) say("screenshot: " + shot);
}

}  // namespace

void startDriving(HostWindow& host, std::shared_ptr<wombat::HostView> buttonView,
                  wombat::local_service::LocalService& service, DriveOptions options,
                  std::function<void(bool passed)> done) {
  struct Run {
    // `host` and `service` are kept as plain pointers, so both must outlive the run, up to the
    // call of `done`. The view, the options and the callback are owned here.
    HostWindow* host;
    std::shared_ptr<wombat::HostView> buttonView;
    wombat::local_service::LocalService* service;
    DriveOptions options;
    std::function<void(bool)> done;
  };
  auto* run = new Run{&host, std::move(buttonView), &service, std::move(options), std::move(done)};
  g_idle_add(
      [](gpointer data) -> gboolean {
        std::unique_ptr<Run> own(static_cast<Run*>(data));
        bool passed = true;
        try {
          // Created up front because the pictures are saved into this folder as the steps go; an
          // existing folder is fine. It stands inside the `try`, so a folder that cannot be made
          // is reported like a failed step.
          if (!own->options.pictures.empty()) std::filesystem::create_directories(own->options.pictures);
          drive(*own->host, own->buttonView, *own->service, own->options);
          say("every step passed");
        } catch (const std::exception& failure) {
          say(std::string("FAILED: ") + failure.what());
          try {
            // Shows the window as it was when the step gave up. A failure of this picture is
            // swallowed, because the result has already been reported and `done` still has to be
            // called.
            screenshot(*own->host, own->options.pictures, "failure.png");
          } catch (const std::exception&) {
          }
          passed = false;
        }
        own->done(passed);
        // The source is removed so that the steps run once. They iterate the main context from
        // inside this callback, and GLib does not dispatch the same source again meanwhile.
        return G_SOURCE_REMOVE;
      },
      run);
}

}  // namespace gtk_host
