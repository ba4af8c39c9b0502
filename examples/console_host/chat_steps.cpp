// The chat steps drive the library's windows as a host that draws them does: they find the chat
// window among the view layer's windows, feed taps through its hit testing and typing into the
// focused text view, and draw the window with the view layer's renderer and the pages' own
// pictures. To find their way around the screens they look at the screens' types.
#include "examples/console_host/chat_steps.h"

#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "examples/console_host/console_steps.h"
#include "examples/console_host/virtual_display.h"
#include "tools/local_service/local_service.h"
#include "wombat/navigation/navigation_bar.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/platform/web/page_pictures.h"
#include "wombat/platform/web/webkit_web_engine.h"
#include "wombat/public/wombat_sdk.h"
#include "wombat/webscreens/dialogs/dialog_list.h"
#include "wombat/webscreens/screens/message_list_screen.h"

namespace console_host {
namespace {

using namespace std::chrono_literals;
namespace ui = wombat::ui;
namespace web = wombat::web;

constexpr const char* kUserText = "Where is my parcel?";
constexpr const char* kOperatorText = "It left our warehouse this morning.";
// A page's first load starts WebKit's web process: it gets more time than a service answer.
constexpr std::chrono::milliseconds kPageTimeout = 30s;
constexpr double kPictureScale = 2;

std::string quoted(const std::string& text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  out.append(text);
  out.push_back('"');
  return out;
}

/// The chat window (the key window while the chat is open) and its navigation controller.
struct OpenChat {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<wombat::WBNavigationController> navigation;
};

std::optional<OpenChat> openChat() {
  auto window = ui::WindowList::shared().keyWindow();
  if (!window) return std::nullopt;
  auto navigation = std::dynamic_pointer_cast<wombat::WBNavigationController>(ui::rootViewController(*window));
  if (!navigation) return std::nullopt;
  return OpenChat{std::move(window), std::move(navigation)};
}

/// The screen on top of the chat's stack when it is a `Screen` and no transition runs.
template <class Screen>
std::shared_ptr<Screen> settledTop(const OpenChat& chat) {
  if (chat.navigation->isTransitioning()) return nullptr;
  return std::dynamic_pointer_cast<Screen>(chat.navigation->topViewController());
}

/// Whether the navigation view has nothing over the screen: no spinner or error panel, and no white
/// overlay, which goes only when the fade of a hidden state has ended.
bool nothingOverTheScreen(const OpenChat& chat) {
  const auto& view = *chat.navigation->navigationView;
  const auto& state = view.state();
  return (!state || state->kind() == wombat::NavigationViewState::Kind::hide) && !view.overlay() &&
         !view.loadingView() && !view.errorView();
}

/// What the chat shows, for a step that waited in vain.
std::string chatState(const OpenChat& chat) {
  if (!chat.navigation) return "no chat window is the key window";
  std::string state = chat.navigation->isTransitioning() ? "a transition runs" : "no transition runs";
  const auto top = chat.navigation->topViewController();
  state += std::string(", on top: ") + (std::dynamic_pointer_cast<wombat::MessageListScreen>(top) ? "the chat screen"
                                        : std::dynamic_pointer_cast<wombat::DialogList>(top)      ? "the dialog list"
                                        : top                                                     ? "another screen"
                                                                                                  : "nothing");
  const auto& view = *chat.navigation->navigationView;
  if (view.loadingView()) state += ", the loading spinner shows";
  if (view.errorView()) state += ", an error panel shows";
  if (view.overlay()) state += ", the state overlay covers the screen";
  return state;
}

/// Taps the middle of `view` in the chat window; fails the step `what` when the tap would land on
/// something else (a view lying over it, or `view` outside the window).
void tapMiddle(const std::string& what, const OpenChat& chat, const ui::View& view) {
  const ui::Rect bounds = view.bounds();
  const ui::Point point = view.convert(ui::Point{bounds.midX(), bounds.midY()}, chat.window.get());
  auto hit = chat.window->hitTest(point, nullptr);
  auto on = hit;
  while (on && on.get() != &view) on = on->superview();
  if (!on) {
    fail(what, std::string("a tap there would not reach the button (") +
                   (hit ? "another view lies over it" : "it is outside the window") + ")");
  }
  ui::tap(chat.window, point);
}

/// Asks a page again and again whether its text holds `text`, until it does.
class PageText {
 public:
  PageText(std::shared_ptr<web::WebView> page, std::string text) : page_(std::move(page)), text_(std::move(text)) {}

  /// True once the page answered yes; otherwise asks it (again) when no question is open.
  bool shown() {
    if (*found_) return true;
    if (!*asking_) {
      *asking_ = true;
      auto asking = asking_;
      auto found = found_;
      // The texts are the demo's own and hold no quote or backslash.
      page_->engine().evaluateScript("document.body.innerText.indexOf('" + text_ + "') >= 0",
                                     [asking, found](web::ScriptResult result) {
                                       *asking = false;
                                       if (result.json == "true") *found = true;
                                     });
    }
    return false;
  }

 private:
  std::shared_ptr<web::WebView> page_;
  std::string text_;
  std::shared_ptr<bool> asking_ = std::make_shared<bool>(false);
  std::shared_ptr<bool> found_ = std::make_shared<bool>(false);
};

/// Draws the chat window with its pages and writes the picture to `file`.
void writePicture(const std::string& what, const OpenChat& chat, const std::filesystem::path& file) {
  std::optional<ui::Image> picture;
  ui::RenderOptions options;
  options.scale = kPictureScale;
  options.background = ui::Color::white();
  web::renderWithPages(chat.window, options, [&picture](ui::Image image) { picture = std::move(image); });
  waitFor(
      what, [&] { return picture.has_value(); }, kStepTimeout,
      [] { return "a page's engine has not answered with its snapshot"; });
  if (!ui::writePng(*picture, file)) fail(what, "cannot write " + file.string());
  ok(file.filename().string() + " (" + std::to_string(picture->bitmap->width) + " x " +
     std::to_string(picture->bitmap->height) + " pixels)");
}

}  // namespace

void runChatSteps(wombat::local_service::LocalService& service, int firstStep,
                  const std::filesystem::path& picturesFolder) {
  auto& sdk = wombat::WombatSdk::shared();
  int number = firstStep;

  step(number++, "opening the chat window");
  if (VirtualDisplay::name().empty()) fail("chat window", "no X display for the chat's pages");
  sdk.openChat();
  OpenChat chat;
  std::shared_ptr<wombat::MessageListScreen> screen;
  waitFor(
      "chat window",
      [&] {
        if (auto open = openChat()) chat = *open;
        screen = chat.navigation ? settledTop<wombat::MessageListScreen>(chat) : nullptr;
        return screen != nullptr;
      },
      kStepTimeout, [&] { return chatState(chat); });
  auto page = screen->messageListWebView();
  if (!page->hasEngine() || !dynamic_cast<web::WebKitWebEngine*>(&page->engine())) {
    fail("chat window",
         "the chat page has no WebKitGTK engine (GTK cannot open display " + VirtualDisplay::name() + ")");
  }
  waitFor(
      "chat page", [&] { return page->didFinishLoad().value() && nothingOverTheScreen(chat); }, kPageTimeout,
      [&] {
        return (page->didFinishLoad().value() ? "the page loaded, " : "the page has not loaded, ") + chatState(chat);
      });
  ok("the chat screen with its page loaded, on display " + VirtualDisplay::name() +
     (VirtualDisplay::ownServer() ? " (the demo's own Xvfb)" : ""));

  step(number++, "a message from the composer: " + quoted(kUserText));
  const auto& composer = screen->inputBar();
  waitFor(
      "composer", [&] { return !composer->isHidden(); }, kStepTimeout, [] { return "the composer stays hidden"; });
  service.clearRequests();
  // The host's keyboard focuses the text and types, as the view layer's text views have no
  // keyboard of their own; the send button is tapped through the window.
  if (!composer->textView()->becomeFirstResponder()) fail("composer", "the text cannot take the keyboard's focus");
  if (!composer->textView()->insertText(kUserText)) fail("composer", "the text does not take typing");
  waitFor(
      "composer", [&] { return composer->sendButton()->isUserInteractionEnabled(); }, kStepTimeout,
      [] { return "the send button does not take taps"; });
  tapMiddle("composer", chat, *composer->sendButton());
  waitFor(
      "message sent", [&] { return !service.requests("POST", "users/*/startconversation").empty(); }, kStepTimeout,
      [] { return "the service was asked for no new conversation"; });
  const auto started = service.requests("POST", "users/*/startconversation").front();
  if (started.formValue("body") != kUserText) {
    fail("message sent", "the service got " + quoted(started.formValue("body").value_or("")));
  }
  PageText userText(page, kUserText);
  waitFor(
      "message shown", [&] { return userText.shown(); }, kStepTimeout,
      [] { return "the chat page does not show " + quoted(kUserText); });
  ok("the service started a conversation with it and the chat page shows it");

  step(number++, "the operator's reply arrives on the chat page");
  const auto dialogs = service.world().dialogsOf(started.routeSegments.at(1));
  if (dialogs.empty()) fail("operator reply", "the service holds no conversation of the user");
  const std::string dialogId = dialogs.back().id;
  service.world().addOperatorMessage(dialogId, kOperatorText);
  PageText operatorText(page, kOperatorText);
  waitFor(
      "operator reply", [&] { return operatorText.shown(); }, kStepTimeout,
      [] { return "the chat page does not show " + quoted(kOperatorText); });
  ok(quoted(kOperatorText) + " in conversation " + dialogId);

  step(number++, "a picture of the chat screen");
  std::error_code error;
  std::filesystem::create_directories(picturesFolder, error);
  if (error) fail("pictures", "cannot make " + picturesFolder.string() + ": " + error.message());
  chat.window->endEditing(true);
  waitFor(
      "chat picture", [&] { return settledTop<wombat::MessageListScreen>(chat) && nothingOverTheScreen(chat); },
      kStepTimeout, [&] { return chatState(chat); });
  writePicture("chat picture", chat, picturesFolder / "chat.png");

  step(number++, "the dialog list, from the header's menu button");
  auto header = std::dynamic_pointer_cast<wombat::NavigationBar>(chat.navigation->navigationView->navigationBar());
  if (!header || !header->menuButton()) fail("dialog list", "the chat header has no menu button");
  tapMiddle("dialog list", chat, *header->menuButton());
  std::shared_ptr<wombat::DialogList> list;
  waitFor(
      "dialog list", [&] { return (list = settledTop<wombat::DialogList>(chat)) != nullptr; }, kStepTimeout,
      [&] { return chatState(chat); });
  auto listPage = list->dialogListWebView();
  PageText listed(listPage, "Conversation " + dialogId);
  waitFor(
      "dialog list page", [&] { return listPage->didFinishLoad().value() && listed.shown(); }, kPageTimeout,
      [&] {
        return listPage->didFinishLoad().value() ? "the page does not show conversation " + dialogId
                                                 : std::string("the page has not loaded");
      });
  waitFor(
      "dialog list", [&] { return nothingOverTheScreen(chat); }, kStepTimeout, [&] { return chatState(chat); });
  ok("the list shows conversation " + dialogId);

  step(number++, "a picture of the dialog list");
  writePicture("dialog list picture", chat, picturesFolder / "dialogs.png");
}

}  // namespace console_host
