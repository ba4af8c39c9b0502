// What a screen reader finds of the library in a real GTK window under Xvfb (scripts/run-with-xvfb.sh):
// the ATK tree of the display's views with the floating button shown, the chat open over it (its
// page loaded from the stand-in) and the chat closed again; a message written through the composer's
// element and sent with its button's action; and, over AT-SPI with a private accessibility bus
// (scripts/run-with-atspi.sh), the chat page's own content under the chat's element.
#include <atk/atk.h>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/desktop/atk_readers_copy_test_support.h"
#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/gdk_key_test_support.h"
#include "wombat/platform/desktop/glib_loop_test_support.h"
#include "wombat/platform/desktop/gtk_display.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/text_view.h"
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

// The root's first child that `matches` (a new reference), or null.
AtkObject* refElement(AtkObject* root, const std::function<bool(AtkObject*)>& matches) {
  const int count = atk_object_get_n_accessible_children(root);
  for (int i = 0; i < count; ++i) {
    AtkObject* child = atk_object_ref_accessible_child(root, i);
    if (matches(child)) return child;
    g_object_unref(child);
  }
  return nullptr;
}

AtkObject* refElementNamed(AtkObject* root, const std::string& name) {
  return refElement(root, [&](AtkObject* child) {
    const char* childName = atk_object_get_name(child);
    return childName != nullptr && name == childName;
  });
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
  GtkWidget* hostEntry = nullptr;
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
    // The host's own editable text, which the chat covers when it opens.
    hostEntry = gtk_entry_new();
    gtk_container_add(GTK_CONTAINER(toplevel), hostEntry);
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
    return desktop::test::pumpGLibUntil(done, timeout);
  }

  void pumpFor(std::chrono::milliseconds time) { desktop::test::pumpGLibFor(time); }

  std::vector<ReadElement> read() { return readTree(gtk_widget_get_accessible(display->viewsWidget())); }

  // Sets the library up and signs the reader's user in.
  void signIn() {
    sdk_test::HandlerOutcome setup;
    graph->sdk->setup(service.config().apiKey, setup.success(), setup.failure());
    ASSERT_TRUE(pumpUntil([&] { return setup.done; }));
    ASSERT_EQ(setup.error, "");
    sdk_test::HandlerOutcome auth;
    graph->sdk->auth("reader-user", service.config().userAuthKey, auth.success(), auth.failure());
    ASSERT_TRUE(pumpUntil([&] { return auth.done; }));
    ASSERT_EQ(auth.error, "");
  }

  // Opens the chat and waits until its page has loaded.
  void openChatAndWait() {
    graph->sdk->openChat();
    ASSERT_TRUE(pumpUntil([&] {
      auto window = graph->app->windowChat();
      auto navigation =
          std::dynamic_pointer_cast<WBNavigationController>(window ? window->rootViewController() : nullptr);
      return navigation && navigation->navigationView->state() &&
             navigation->navigationView->state()->kind() == NavigationViewState::Kind::hide &&
             navigation->navigationView->overlay() == nullptr;
    })) << "the chat page did not load";
  }

  // Writes `text` through the composer's element, as assistive technology does, and sends it with
  // the send button's action; waits until the stand-in has it.
  void sendThroughTheElements(const std::string& text) {
    readUntilNamed(localizedSendButtonName());
    AtkObject* root = gtk_widget_get_accessible(display->viewsWidget());
    AtkObject* composer = refElementNamed(root, localizedMessageFieldName());
    ASSERT_NE(composer, nullptr);
    ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(composer)) << "the composer takes no edits from a reader";
    atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(composer), text.c_str());
    g_object_unref(composer);
    // The send button takes taps once there is text to send.
    AtkObject* send = refElementNamed(root, localizedSendButtonName());
    ASSERT_NE(send, nullptr);
    ASSERT_TRUE(pumpUntil([&] {
      AtkStateSet* states = atk_object_ref_state_set(send);
      const bool enabled = atk_state_set_contains_state(states, ATK_STATE_ENABLED);
      g_object_unref(states);
      return enabled;
    })) << "the send button stayed disabled";
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(send), 0));
    g_object_unref(send);
    ASSERT_TRUE(pumpUntil([&] {
      for (const auto& request : service.requests("POST", "users/*/startconversation")) {
        if (request.formValue("body") == text) return true;
      }
      return false;
    })) << "the stand-in did not get the message";
  }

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
  openChatAndWait();
  if (HasFatalFailure()) return;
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
  // The page's element holds the page, whose own document names it: WebKit's accessible object of
  // the page, which its web process's content is embedded in.
  const auto pages = std::count_if(open.begin(), open.end(), [](const auto& e) { return e.role == ATK_ROLE_PANEL; });
  EXPECT_EQ(pages, 1) << describe(open);
  AtkObject* pageElement = refElement(gtk_widget_get_accessible(display->viewsWidget()),
                                      [](AtkObject* child) { return atk_object_get_role(child) == ATK_ROLE_PANEL; });
  ASSERT_NE(pageElement, nullptr);
  ASSERT_EQ(atk_object_get_n_accessible_children(pageElement), 1);
  AtkObject* page = atk_object_ref_accessible_child(pageElement, 0);
  EXPECT_TRUE(ATK_IS_SOCKET(page));
  EXPECT_EQ(atk_object_get_parent(page), pageElement);
  g_object_unref(page);
  g_object_unref(pageElement);
  for (const auto& element : open) {
    EXPECT_TRUE(!element.name.empty() || element.role == ATK_ROLE_PANEL) << describe(open);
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

TEST_F(WebKitChatAccessibilityTest, AReadersCopyOfTheElementsFollowsTheChatButtonsMenuWithoutAsking) {
  signIn();
  graph->sdk->showButton(display->hostWindow());
  const std::string buttonName = localizedChatButtonName();
  readUntilNamed(buttonName);
  AtkObject* root = gtk_widget_get_accessible(display->viewsWidget());
  desktop::test::ReadersCopy copy(root);
  const std::size_t closed = copy.list.size();
  // The stand-in offers another channel: pressing the button fans its menu out.
  AtkObject* button = refElementNamed(root, buttonName);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(atk_action_do_action(ATK_ACTION(button), 0));
  g_object_unref(button);
  // Readers hear of the menu's items as they come, without asking the root again.
  EXPECT_TRUE(pumpUntil([&] { return copy.list.size() > closed; }, 5s)) << "the menu's items were never told";
  pumpFor(500ms);
  const std::vector<AtkObject*> told = copy.list;
  desktop::test::ReadersCopy asked(root);
  EXPECT_EQ(told, asked.list) << describe(read());
  EXPECT_TRUE(copy.faults.empty()) << copy.faults.front();
}

TEST_F(WebKitChatAccessibilityTest, TextWrittenThroughTheComposersElementIsSentAndTheHostsEntryKeepsItsOwn) {
  signIn();
  graph->sdk->showButton(display->hostWindow());
  openChatAndWait();
  gtk_entry_set_text(GTK_ENTRY(hostEntry), "host text");
  sendThroughTheElements("Written by a reader, Grüße");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(hostEntry)), "host text");
}

TEST_F(WebKitChatAccessibilityTest, AnAnnouncementAfterTheDisplayDetachedNoLongerLandsOnItsRoot) {
  // A reader may hold the root past the display's life.
  AtkObject* root = ATK_OBJECT(g_object_ref(gtk_widget_get_accessible(display->viewsWidget())));
  const auto announced = [&] {
    AtkObject* announcer = atk_object_ref_accessible_child(root, atk_object_get_n_accessible_children(root) - 1);
    const char* name = announcer != nullptr ? atk_object_get_name(announcer) : nullptr;
    std::string text = name != nullptr ? name : "";
    if (announcer != nullptr) g_object_unref(announcer);
    return text;
  };
  ui::postAccessibilityNotification(ui::AccessibilityNotification::announcement, std::string("While attached"));
  EXPECT_EQ(announced(), "While attached");
  display->detach();
  ui::postAccessibilityNotification(ui::AccessibilityNotification::announcement, std::string("After"));
  EXPECT_EQ(announced(), "While attached");
  gpointer alive = root;
  g_object_add_weak_pointer(G_OBJECT(root), &alive);
  g_object_unref(root);
  EXPECT_EQ(alive, nullptr) << "the root outlived its widget and its last holder";
  if (alive != nullptr) g_object_remove_weak_pointer(G_OBJECT(root), &alive);
}

// One object as a screen reader reads it over AT-SPI (scripts/atspi_tree.py).
struct ReadObject {
  int depth = 0;
  std::string role;
  std::string name;
  bool hasBox = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  // Both showing and visible: a reader's review of a window skips anything else, and all below it.
  bool shown = false;
};

std::vector<ReadObject> parseAtspiTree(const std::string& output) {
  std::vector<ReadObject> objects;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    std::string field;
    while (std::getline(parts, field, '\t')) fields.push_back(field);
    if (fields.size() != 6) continue;
    ReadObject object;
    object.depth = std::stoi(fields[0]);
    object.role = fields[1];
    object.name = fields[2];
    object.hasBox =
        std::sscanf(fields[3].c_str(), "%d,%d,%d,%d", &object.x, &object.y, &object.width, &object.height) == 4;
    object.text = fields[4];
    object.shown = fields[5] == "showing,visible";
    objects.push_back(object);
  }
  return objects;
}

bool inside(const ReadObject& inner, const ReadObject& outer) {
  return inner.hasBox && outer.hasBox && inner.width > 0 && inner.height > 0 && inner.x >= outer.x &&
         inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// The same window read by a screen reader in another process, over the accessibility bus that
// scripts/run-with-atspi.sh starts; its own ctest entry runs it so.
class WebKitChatAtspiTest : public WebKitChatAccessibilityTest {
 protected:
  // Runs the reader script `script` of scripts/ with this process's id and `arguments`; its output
  // once it ended (empty when it did not start or printed nothing).
  std::string runReader(const std::string& script, const std::vector<std::string>& arguments = {}) {
    struct Outcome {
      bool done = false;
      std::string output;
    };
    auto outcome = std::make_shared<Outcome>();
    std::vector<std::string> command = {"/usr/bin/python3", std::string(WOMBAT_SOURCE_DIR "/scripts/") + script,
                                        std::to_string(::getpid())};
    command.insert(command.end(), arguments.begin(), arguments.end());
    std::vector<const gchar*> argv;
    for (const auto& argument : command) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* reader = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error);
    if (reader == nullptr) {
      ADD_FAILURE() << "the reader did not start: " << error->message;
      g_error_free(error);
      return {};
    }
    // The reader asks this process over the bus: GTK's loop must run while it reads.
    auto* held = new std::shared_ptr<Outcome>(outcome);
    g_subprocess_communicate_utf8_async(
        reader, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<Outcome>> outcome(static_cast<std::shared_ptr<Outcome>*>(data));
          gchar* output = nullptr;
          if (g_subprocess_communicate_utf8_finish(G_SUBPROCESS(source), result, &output, nullptr, nullptr) &&
              output != nullptr) {
            (*outcome)->output = output;
          }
          g_free(output);
          (*outcome)->done = true;
        },
        held);
    if (!pumpUntil([&] { return outcome->done; }, 60s)) g_subprocess_force_exit(reader);
    pumpUntil([&] { return outcome->done; });
    g_object_unref(reader);
    return outcome->output;
  }

  // What the reader reads of this process now (empty when it found nothing).
  std::vector<ReadObject> readOverAtspi() { return parseAtspiTree(runReader("atspi_tree.py")); }

  // The composer's text as this process's own accessible element gives it.
  std::string composerText() {
    AtkObject* composer =
        refElementNamed(gtk_widget_get_accessible(display->viewsWidget()), localizedMessageFieldName());
    if (composer == nullptr) return "(no composer)";
    gchar* text = atk_text_get_text(ATK_TEXT(composer), 0, -1);
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    g_object_unref(composer);
    return copy;
  }

  bool needsBus() { return g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr; }

  // This process's events as a screen reader in another process reads them off the accessibility
  // bus (scripts/atspi_events.py), one line each, gathered as they come while the test acts.
  struct HeardEvents {
    std::vector<std::string> lines;
    bool ended = false;
    GDataInputStream* stream = nullptr;
    GCancellable* cancellable = g_cancellable_new();
    ~HeardEvents() {
      if (stream != nullptr) g_object_unref(stream);
      g_object_unref(cancellable);
    }
  };
  std::shared_ptr<HeardEvents> events;
  GSubprocess* listener = nullptr;

  static void readEventLine(const std::shared_ptr<HeardEvents>& heard) {
    g_data_input_stream_read_line_async(
        heard->stream, G_PRIORITY_DEFAULT, heard->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<HeardEvents>> heard(static_cast<std::shared_ptr<HeardEvents>*>(data));
          gchar* line =
              g_data_input_stream_read_line_finish_utf8(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
          if (line == nullptr) {
            (*heard)->ended = true;
            return;
          }
          (*heard)->lines.push_back(line);
          g_free(line);
          readEventLine(*heard);
        },
        new std::shared_ptr<HeardEvents>(heard));
  }

  // Starts the listener; true once it listens.
  bool listen() {
    const std::string pid = std::to_string(::getpid());
    GError* error = nullptr;
    listener = g_subprocess_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE, &error, "/usr/bin/python3",
                                WOMBAT_SOURCE_DIR "/scripts/atspi_events.py", pid.c_str(), nullptr);
    if (listener == nullptr) {
      ADD_FAILURE() << "the listener did not start: " << error->message;
      g_error_free(error);
      return false;
    }
    events = std::make_shared<HeardEvents>();
    events->stream = g_data_input_stream_new(g_subprocess_get_stdout_pipe(listener));
    readEventLine(events);
    return pumpUntil([&] { return !events->lines.empty() && events->lines.front() == "ready"; }, 30s);
  }

  // Waits until the listener heard an event whose line starts with `start`.
  bool heard(const std::string& start, std::chrono::seconds timeout = 20s) {
    return pumpUntil(
        [&] {
          return std::any_of(events->lines.begin(), events->lines.end(),
                             [&](const std::string& line) { return line.rfind(start, 0) == 0; });
        },
        timeout);
  }

  std::string heardSoFar() const {
    std::string text;
    for (const auto& line : events->lines) text += "\n  " + line;
    return text;
  }

  void TearDown() override {
    if (listener != nullptr) {
      g_cancellable_cancel(events->cancellable);
      g_subprocess_force_exit(listener);
      pumpUntil([&] { return events->ended; }, 5s);
      g_object_unref(listener);
    }
    WebKitChatAccessibilityTest::TearDown();
  }

  // Presses and releases Tab through GDK's queue, on the key that types it.
  void tab() {
    desktop::test::pressKeyThroughGdk(toplevel, GDK_KEY_Tab);
    pumpFor(100ms);
  }
};

TEST_F(WebKitChatAtspiTest, TheChatPagesMessagesAreReadUnderTheChatsElementWhereTheyAreShown) {
  if (needsBus()) GTEST_SKIP() << "needs the accessibility bus of scripts/run-with-atspi.sh";
  const std::string answer = "Thanks! Your parcel is on its way.";
  service.world().setOperatorAnswer(answer);
  const std::string hostTitle = "Parcel tracker";
  gtk_window_set_title(GTK_WINDOW(toplevel), hostTitle.c_str());
  signIn();
  openChatAndWait();
  sendThroughTheElements("Where is my parcel?");

  // The reader walks from the host's window down to the chat's element and finds the operator's
  // answer in the page's content below it, inside the element's box.
  std::vector<ReadObject> tree;
  std::string found;
  std::vector<const ReadObject*> pathToAnswer;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (found.empty() && std::chrono::steady_clock::now() < deadline) {
    tree = readOverAtspi();
    // The ancestors of the object read last, by depth.
    std::vector<const ReadObject*> path;
    for (const auto& object : tree) {
      path.resize(static_cast<std::size_t>(object.depth));
      path.push_back(&object);
      const bool showsAnswer = object.text.find(answer) != std::string::npos;
      if (!showsAnswer || path.size() < 3) continue;
      // Host window, ..., the chat's element, WebKit's socket, ..., the page's document, ..., the text.
      const bool underHostWindow =
          path[0]->role == "application" && path[1]->role == "frame" && path[1]->name == hostTitle;
      const auto document = std::find_if(path.begin(), path.end(), [](auto* o) { return o->role == "document web"; });
      const ReadObject* pageElement = nullptr;
      for (auto it = path.begin() + 2; it < document; ++it) {
        if ((*it)->role == "panel") pageElement = *it;
      }
      if (underHostWindow && document != path.end() && pageElement != nullptr && inside(object, *pageElement) &&
          inside(*pageElement, *path[1])) {
        found = object.text;
        // The library's own objects: the page element's object is the last of them.
        pathToAnswer.assign(path.begin(), std::find(path.begin(), path.end(), pageElement) + 1);
      }
    }
    if (found.empty()) pumpFor(500ms);
  }
  std::string dump;
  for (const auto& object : tree) {
    dump += "\n" + std::string(static_cast<std::size_t>(object.depth) * 2, ' ') + object.role + " \"" + object.name +
            "\" " +
            (object.hasBox ? std::to_string(object.x) + "," + std::to_string(object.y) + " " +
                                 std::to_string(object.width) + "x" + std::to_string(object.height)
                           : "-") +
            (object.text == "-" ? "" : " text \"" + object.text + "\"") + (object.shown ? "" : " (not shown)");
  }
  EXPECT_FALSE(found.empty()) << "the answer is not under the chat's element, inside its box:" << dump;
  // A reader reviewing the window (Orca's flat review) passes only through objects that are showing
  // and visible, each with its box on the screen: the library's objects down to the page's are. (The
  // engine's own objects between the page's element and its document say neither, whoever embeds
  // them.)
  for (const ReadObject* object : pathToAnswer) {
    if (object->depth == 0) continue;  // the application has no box
    EXPECT_TRUE(object->shown && object->hasBox)
        << object->role << " \"" << object->name << "\" on the way to the page is not shown with a box:" << dump;
  }
  // The library's paint layer over the window has nothing to read, and a reader does not present it.
  for (const auto& object : tree) {
    EXPECT_FALSE(object.role == "drawing area" && object.name.empty())
        << "an unnamed drawing area is read over the window:" << dump;
  }
  // The engine's offscreen windows are no windows of the application.
  int frames = 0;
  for (const auto& object : tree) frames += object.depth == 1 ? 1 : 0;
  EXPECT_EQ(frames, 1) << dump;
}

// A screen reader's key listener in another process (scripts/atspi_key_listener.py), registered
// over the accessibility bus as Orca registers its own: it hears every key of the window and
// consumes the keys given to it, as Orca consumes its commands.
class ReaderKeyListener {
 public:
  explicit ReaderKeyListener(const std::vector<std::string>& consumedKeysyms) {
    std::vector<const char*> argv = {"/usr/bin/python3", WOMBAT_SOURCE_DIR "/scripts/atspi_key_listener.py"};
    for (const auto& keysym : consumedKeysyms) argv.push_back(keysym.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    const auto pipes = static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDIN_PIPE | G_SUBPROCESS_FLAGS_STDOUT_PIPE);
    process_ = g_subprocess_newv(argv.data(), pipes, &error);
    if (process_ == nullptr) {
      ADD_FAILURE() << "the listener did not start: " << error->message;
      g_error_free(error);
      return;
    }
    state_->lines = g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_));
    readNext(state_);
  }
  // Closing its input ends the listener, and its output with it.
  ~ReaderKeyListener() {
    if (process_ == nullptr) return;
    g_output_stream_close(g_subprocess_get_stdin_pipe(process_), nullptr, nullptr);
    if (!desktop::test::pumpGLibUntil([&] { return state_->ended; }, 10s)) g_subprocess_force_exit(process_);
    g_subprocess_wait(process_, nullptr, nullptr);
    g_object_unref(process_);
  }
  ReaderKeyListener(const ReaderKeyListener&) = delete;
  ReaderKeyListener& operator=(const ReaderKeyListener&) = delete;

  bool hasHeard(const std::string& line) const {
    return std::find(state_->heard.begin(), state_->heard.end(), line) != state_->heard.end();
  }
  std::string transcript() const {
    std::string text;
    for (const auto& line : state_->heard) text += "\n  " + line;
    return text.empty() ? " (nothing)" : text;
  }

 private:
  // What the reads share with the listener; the last read lets it go.
  struct State {
    GDataInputStream* lines = nullptr;
    std::vector<std::string> heard;
    bool ended = false;
    ~State() {
      if (lines) g_object_unref(lines);
    }
  };

  static void readNext(std::shared_ptr<State> state) {
    GDataInputStream* lines = state->lines;
    g_data_input_stream_read_line_async(
        lines, G_PRIORITY_DEFAULT, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::shared_ptr<State>> state(static_cast<std::shared_ptr<State>*>(data));
          gchar* line = g_data_input_stream_read_line_finish(G_DATA_INPUT_STREAM(source), result, nullptr, nullptr);
          if (line == nullptr) {
            (*state)->ended = true;
            return;
          }
          (*state)->heard.emplace_back(line);
          g_free(line);
          readNext(*state);
        },
        new std::shared_ptr<State>(std::move(state)));
  }

  GSubprocess* process_ = nullptr;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Presses and releases `key` (an X keysym name) with XTest, on the window with the X focus.
void pressKeyWithXTest(const std::string& key) {
  const gchar* argv[] = {"xdotool", "key", key.c_str(), nullptr};
  gint status = 0;
  GError* error = nullptr;
  if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                    nullptr, &status, &error)) {
    ADD_FAILURE() << "xdotool did not run: " << error->message;
    g_error_free(error);
    return;
  }
  EXPECT_TRUE(g_spawn_check_wait_status(status, nullptr)) << "xdotool key " << key;
}

// A process of its own (its own ctest entry): the web context keeps its data in the folder of the
// process's first test, which a later test's pages would write into after that test removed it.
class WebKitChatKeyListenerTest : public WebKitChatAtspiTest {};

TEST_F(WebKitChatKeyListenerTest, AReadersKeyListenerHearsEveryKeyOfTheChatAndTheKeysItConsumesNeverReachTheComposer) {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) {
    GTEST_SKIP() << "needs the accessibility bus of scripts/run-with-atspi.sh";
  }
  signIn();
  graph->sdk->showButton(display->hostWindow());
  // Xvfb has no window manager to give the window the X focus.
  gdk_window_focus(gtk_widget_get_window(toplevel), GDK_CURRENT_TIME);
  ASSERT_TRUE(pumpUntil([&] { return gtk_window_has_toplevel_focus(GTK_WINDOW(toplevel)); }));
  ASSERT_TRUE(pumpUntil([&] { return named(read(), localizedChatButtonName()) != nullptr; }));

  // The reader consumes keypad plus (say all) and keypad Enter (where am I), as Orca does.
  constexpr const char* kPlus = "0xffab";
  constexpr const char* kEnter = "0xff8d";
  ReaderKeyListener reader({kPlus, kEnter});
  ASSERT_TRUE(pumpUntil([&] { return reader.hasHeard("ready"); }, 30s)) << reader.transcript();

  // Tab from the host's entry to the chat button; an arrow key, which the focused button takes,
  // reaches the reader pressed as well as released.
  for (int tabs = 0; tabs < 3 && !display->focusedControl(); ++tabs) {
    pressKeyWithXTest("Tab");
    pumpUntil([&] { return display->focusedControl() != nullptr; }, 2s);
  }
  ASSERT_NE(display->focusedControl(), nullptr) << "Tab did not reach the chat button";
  pressKeyWithXTest("Down");
  EXPECT_TRUE(pumpUntil([&] { return reader.hasHeard("released 0xff54 passed"); }, 10s)) << reader.transcript();
  EXPECT_TRUE(reader.hasHeard("pressed 0xff54 passed")) << reader.transcript();

  openChatAndWait();
  if (HasFatalFailure()) return;
  std::shared_ptr<ui::TextView> composer;
  ASSERT_TRUE(pumpUntil([&] {
    composer = std::dynamic_pointer_cast<ui::TextView>(ui::Responder::currentFirstResponder());
    return composer != nullptr;
  })) << "the composer did not get the keyboard";

  // In the open chat a key the reader lets pass reaches it, press and release, and then the composer.
  pressKeyWithXTest("a");
  EXPECT_TRUE(pumpUntil([&] { return reader.hasHeard("released 0x61 passed"); }, 10s)) << reader.transcript();
  EXPECT_TRUE(reader.hasHeard("pressed 0x61 passed")) << reader.transcript();
  EXPECT_TRUE(pumpUntil([&] { return composer->text() == "a"; }, 5s)) << "composer: \"" << composer->text() << "\"";

  // The keys it consumes reach it and nothing else: no "+" typed, the draft not sent.
  for (const auto& [key, keysym] : {std::pair{"KP_Add", kPlus}, std::pair{"KP_Enter", kEnter}}) {
    pressKeyWithXTest(key);
    EXPECT_TRUE(pumpUntil([&] { return reader.hasHeard(std::string("pressed ") + keysym + " consumed"); }, 10s))
        << key << reader.transcript();
    EXPECT_TRUE(pumpUntil([&] { return reader.hasHeard(std::string("released ") + keysym + " consumed"); }, 10s))
        << key << reader.transcript();
    pumpFor(500ms);
    EXPECT_EQ(composer->text(), "a") << "after " << key;
  }
  for (const auto& request : service.requests()) {
    EXPECT_EQ(request.formValue("body"), std::nullopt) << "a consumed key sent the draft: " << request.target;
  }
}

TEST_F(WebKitChatAtspiTest, AClientsClaimedInsertLengthNeitherCrashesTheHostNorReadsPastItsText) {
  if (needsBus()) GTEST_SKIP() << "needs the accessibility bus of scripts/run-with-atspi.sh";
  signIn();
  openChatAndWait();
  readUntilNamed(localizedSendButtonName());
  // Each insert sends "ab" with its zero; the claimed length reaches far past it.
  std::string expected;
  for (const int claimed : {16 << 20, 64 << 10, 64, 2}) {
    const std::string output =
        runReader("atspi_edit.py", {"insert", localizedMessageFieldName(), "ab", std::to_string(claimed)});
    expected += "ab";
    EXPECT_EQ(output, "text\t" + expected + "\n") << "claimed " << claimed;
    EXPECT_EQ(composerText(), expected) << "claimed " << claimed;
  }
}

TEST_F(WebKitChatAtspiTest, TextsAndPressesAClientPipelinesAreEachSentOnce) {
  if (needsBus()) GTEST_SKIP() << "needs the accessibility bus of scripts/run-with-atspi.sh";
  signIn();
  openChatAndWait();
  readUntilNamed(localizedSendButtonName());
  // The client sends every call before reading any answer, so the host takes many in one pass.
  constexpr int kCount = 20;
  const std::string output = runReader("atspi_edit.py", {"send", localizedMessageFieldName(), localizedSendButtonName(),
                                                         std::to_string(kCount), "Note"});
  std::string answers;
  std::vector<std::string> expected;
  for (int i = 1; i <= kCount; ++i) {
    answers += "set\t" + std::to_string(i) + "\ttrue\npress\t" + std::to_string(i) + "\ttrue\n";
    expected.push_back("Note " + std::to_string(i));
  }
  EXPECT_EQ(output, answers);
  const auto sent = [&] {
    std::vector<std::string> bodies;
    for (const char* route : {"users/*/startconversation", "conversations/*/reply"}) {
      for (const auto& request : service.requests("POST", route))
        bodies.push_back(request.formValue("body").value_or(""));
    }
    std::sort(bodies.begin(), bodies.end(), [](const std::string& a, const std::string& b) {
      return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return bodies;
  };
  pumpUntil([&] { return sent().size() >= expected.size(); });
  pumpFor(300ms);  // a text sent twice would come now
  EXPECT_EQ(sent(), expected);
  EXPECT_EQ(composerText(), "");
}

TEST_F(WebKitChatAtspiTest, WhenTabReachesTheChatButtonItsElementIsTheSourceOfTheFocusEvents) {
  if (needsBus()) GTEST_SKIP() << "needs the accessibility bus of scripts/run-with-atspi.sh";
  signIn();
  graph->sdk->showButton(display->hostWindow());
  const std::string buttonName = localizedChatButtonName();
  readUntilNamed(buttonName);
  ASSERT_TRUE(listen()) << heardSoFar();
  // Tab leaves the host's entry for the library's button.
  for (int i = 0; i < 3 && !display->focusedControl(); ++i) tab();
  ASSERT_NE(display->focusedControl(), nullptr) << "Tab never reached the chat button";
  EXPECT_TRUE(heard("object:state-changed:focused\t1\tpush button\t" + buttonName + "\tfocused")) << heardSoFar();
  EXPECT_TRUE(heard("focus:\t0\tpush button\t" + buttonName + "\t")) << heardSoFar();
}

TEST_F(WebKitChatAtspiTest, TheOpenedChatsComposerTakesTheFocusTellsItsEditsAndAnOperatorsAnswerIsAnnounced) {
  if (needsBus()) GTEST_SKIP() << "needs the accessibility bus of scripts/run-with-atspi.sh";
  const std::string answer = "Thanks! Your parcel is on its way.";
  service.world().setOperatorAnswer(answer);
  signIn();
  ASSERT_TRUE(listen()) << heardSoFar();
  openChatAndWait();
  const std::string composer = localizedMessageFieldName();
  EXPECT_TRUE(heard("object:state-changed:focused\t1\ttext\t" + composer + "\tfocused")) << heardSoFar();
  sendThroughTheElements("Where is my parcel?");
  EXPECT_TRUE(heard("object:text-changed:insert\t0\ttext\t" + composer + "\tfocused\tWhere is my parcel?"))
      << heardSoFar();
  EXPECT_TRUE(heard("object:text-changed:delete\t0\ttext\t" + composer + "\tfocused\tWhere is my parcel?"))
      << "the composer emptied after the send" << heardSoFar();
  // What Orca 43 speaks of an announcement: a notification that becomes showing.
  EXPECT_TRUE(heard("object:state-changed:showing\t1\tnotification\t" + answer + "\t", 60s)) << heardSoFar();
}

}  // namespace
}  // namespace wombat
