/*
 * Checks what a screen reader gets from the library's views, first as a plain list of elements and
 * names, then as the ATK objects that a root builds from them. A test fills a `Screen`, makes a
 * root over the process's windows, changes views or calls ATK as a reader would, and compares
 * names, states, signals or the views' own text. Every root here is made with a null widget, so
 * positions are those inside the window. The window list and the notification sink belong to the
 * whole process, so what a test shows or installs has to be taken back before the next one. ATK
 * references are counted by hand, and the small holders below drop theirs at the end of a scope.
 */
#include "wombat/platform/desktop/atk_view_tree.h"

#include <atk/atk.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "wombat/platform/desktop/atk_accessible_elements.h"
#include "wombat/platform/desktop/atk_readers_copy_test_support.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/ui_test_support.h"
#include "wombat/platform/web/web_view.h"

namespace {

using namespace wombat;
using namespace wombat::ui;

// A chat-like screen: a header with a close button and a title, a page (no live one: the recording
// engine's), and a composer with a
// text view and a send button; and a floating-button window above it.
struct Screen {
  Screen() {
    fixture.window->makeKeyAndVisible();
    close = std::make_shared<Button>(Rect{0, 40, 44, 44});
    close->setAccessibilityLabel("Close");
    title = std::make_shared<Label>(Rect{60, 40, 200, 44});
    title->setText("Support");
    page = web::WebView::make(nullptr, web::WebConfiguration{}, Rect{0, 90, 375, 600});
    page->setAccessibilityLabel("Conversation");
    composer = std::make_shared<TextView>(Rect{10, 700, 300, 40});
    // Five characters but seven bytes, since "ü" and "ß" take two each, so an offset counted in
    // the wrong unit shows up in the tests that use this text.
    composer->setText("Grüße");
    composer->setAccessibilityLabel("Message");
    send = std::make_shared<Button>(Rect{320, 700, 44, 40});
    send->setAccessibilityLabel("Send");
    // The handler keeps a plain `this`, so a `Screen` has to stay where it was built for as long
    // as its button can be tapped.
    send->addTarget(ControlEvents{ControlEvents::touchUpInside}, [this](Control&, const Event*) { ++sent; });
    // The order of adding is the reading order, and tests index children by it: close 0, title 1,
    // page 2, composer 3, send 4. The root's announcer follows at 5.
    for (const auto& view : std::vector<std::shared_ptr<View>>{close, title, page, composer, send}) {
      fixture.window->addSubview(view);
    }
  }

  // Declared first, so it exists before the constructor uses its window, and it is destroyed last,
  // after the view pointers below have let go.
  uitest::UiFixture fixture;
  std::shared_ptr<Button> close;
  std::shared_ptr<Label> title;
  std::shared_ptr<web::WebView> page;
  std::shared_ptr<TextView> composer;
  std::shared_ptr<Button> send;
  int sent = 0;
};

// Keeps the order of the views, so comparing the result checks the reading order as well as which
// elements are present.
std::vector<std::string> labels(const std::vector<std::shared_ptr<View>>& views) {
  std::vector<std::string> names;
  for (const auto& view : views) names.push_back(desktop::accessibleName(*view));
  return names;
}

TEST(AccessibleElementsTest, ReadingOrderFollowsWindowsTreesAndTheirRules) {
  Screen screen;
  // Asks the list anew on each call, because later cases show a further window.
  const auto windows = [&] { return WindowList::shared().windows(); };
  EXPECT_EQ(labels(desktop::accessibleElements(windows())),
            (std::vector<std::string>{"Close", "Support", "Conversation", "Message", "Send"}));

  struct Case {
    const char* what;
    std::function<void()> change;
    std::vector<std::string> expected;
  };
  auto floating = std::make_shared<Window>(Rect{0, 0, 375, 812});
  auto item = std::make_shared<Button>(Rect{300, 600, 50, 50});
  item->setAccessibilityLabel("Open chat");
  floating->addSubview(item);
  // One level above the screen's window, so once shown it reads before it although it was created
  // later. Until a case unhides it, it appears in no expected list.
  floating->setWindowLevel(WindowLevel::normal + 1);
  // The changes add up and are not undone, so a case only holds in its place: four cases leave
  // just "Message", and the later ones put the floating window's elements in front of it.
  const std::vector<Case> cases = {
      {"a hidden view hides its tree",
       [&] { screen.title->setHidden(true); },
       {"Close", "Conversation", "Message", "Send"}},
      {"a transparent view too", [&] { screen.close->setAlpha(0); }, {"Conversation", "Message", "Send"}},
      {"hidden elements", [&] { screen.send->setAccessibilityElementsHidden(true); }, {"Conversation", "Message"}},
      {"a hidden page", [&] { screen.page->setHidden(true); }, {"Message"}},
      {"a higher window reads first", [&] { floating->setHidden(false); }, {"Open chat", "Message"}},
      {"an element list replaces subviews",
       [&] {
         // The element list holds weak pointers, so adding the button as a subview is what keeps
         // it alive once this local goes. It is added after `item` but listed before it, so
         // "Extra" reading first shows that the list, not the subview order, decides.
         auto extra = std::make_shared<Button>(Rect{0, 0, 10, 10});
         extra->setAccessibilityLabel("Extra");
         floating->addSubview(extra);
         floating->setAccessibilityElements(std::vector<std::weak_ptr<View>>{extra, item});
       },
       {"Extra", "Open chat", "Message"}},
      {"a modal window hides those below",
       [&] { floating->setAccessibilityViewIsModal(true); },
       {"Extra", "Open chat"}},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(labels(desktop::accessibleElements(windows())), c.expected) << c.what;
  }
  // Takes the extra window out of the shared window list's visible windows, so it does not reach
  // the next test.
  floating->setHidden(true);
}

TEST(AccessibleElementsTest, AnOpaqueWindowHidesTheWindowsWhollyBehindIt) {
  Screen screen;
  auto cover = std::make_shared<Window>(Rect{0, 0, 375, 812});
  auto done = std::make_shared<Button>(Rect{0, 0, 44, 44});
  done->setAccessibilityLabel("Done");
  cover->addSubview(done);
  cover->setWindowLevel(WindowLevel::normal + 1);
  cover->setHidden(false);
  struct Case {
    const char* what;
    Rect frame;
    // No background at all and a clear colour are separate cases; both let the windows behind be
    // read.
    std::optional<Color> background;
    double alpha;
    std::vector<std::string> expected;
  };
  // Hiding what is behind takes all three at once: full cover, an opaque background and full
  // alpha. Each later case breaks one of them. In the last, a height of 400 leaves 412 of 812
  // uncovered, and "Close" at y 40 is still read though it lies under the cover: the rule drops
  // whole windows, not single elements.
  const std::vector<Case> cases = {
      {"opaque over the whole screen", {0, 0, 375, 812}, Color::white(), 1, {"Done"}},
      {"clear", {0, 0, 375, 812}, Color::clear(), 1, {"Done", "Close", "Support", "Conversation", "Message", "Send"}},
      {"no background",
       {0, 0, 375, 812},
       std::nullopt,
       1,
       {"Done", "Close", "Support", "Conversation", "Message", "Send"}},
      {"fading in",
       {0, 0, 375, 812},
       Color::white(),
       0.5,
       {"Done", "Close", "Support", "Conversation", "Message", "Send"}},
      {"smaller than the window behind",
       {0, 0, 375, 400},
       Color::white(),
       1,
       {"Done", "Close", "Support", "Conversation", "Message", "Send"}},
  };
  // Each case sets all three properties, so unlike the accumulating cases above these can be
  // reordered.
  for (const auto& c : cases) {
    cover->setFrame(c.frame);
    cover->setBackgroundColor(c.background);
    cover->setAlpha(c.alpha);
    EXPECT_EQ(labels(desktop::accessibleElements(WindowList::shared().windows())), c.expected) << c.what;
  }
  cover->setHidden(true);
}

TEST(AccessibleElementsTest, AModalViewHidesTheSiblingsBehindIt) {
  Screen screen;
  auto sheet = std::make_shared<View>(Rect{0, 400, 375, 412});
  auto choice = std::make_shared<Button>(Rect{0, 0, 375, 44});
  choice->setAccessibilityLabel("Choose");
  sheet->addSubview(choice);
  sheet->setAccessibilityViewIsModal(true);
  // Index 1 puts the sheet between the close button at 0 and the title, so "Close" is the one
  // sibling behind it and the only name missing below.
  screen.fixture.window->insertSubview(sheet, 1);
  // Only what stands in front of the modal view is still read with it.
  EXPECT_EQ(labels(desktop::accessibleElements(WindowList::shared().windows())),
            (std::vector<std::string>{"Choose", "Support", "Conversation", "Message", "Send"}));
}

// The children of an ATK object, each with a new reference dropped by the holder.
struct Children {
  // Asking for the children also makes the root catch up with the views, so building one of these
  // is how a test triggers an update. The list itself is a snapshot and does not change
  // afterwards.
  explicit Children(AtkObject* object) {
    const int count = atk_object_get_n_accessible_children(object);
    for (int i = 0; i < count; ++i) list.push_back(atk_object_ref_accessible_child(object, i));
  }
  // Gives back the one reference taken for each child. A copy of this struct would give them back
  // a second time, so keep one holder for each snapshot.
  ~Children() {
    for (auto* child : list) g_object_unref(child);
  }
  std::vector<AtkObject*> list;
};

// Fetches a new state set on each call, so the answer is the present state even for an object
// obtained before the views changed. The set comes with a reference that is dropped here.
bool hasState(AtkObject* object, AtkStateType state) {
  AtkStateSet* states = atk_object_ref_state_set(object);
  const bool has = atk_state_set_contains_state(states, state) != FALSE;
  g_object_unref(states);
  return has;
}

TEST(AtkViewTreeTest, ElementsCarryNamesRolesStatesTextAndActions) {
  Screen screen;
  // Disabled before the root is made, then enabled again below through the same child object, so
  // both the starting state and a later change are covered.
  screen.send->setEnabled(false);
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    // The five elements and the announcer at the end.
    ASSERT_EQ(children.list.size(), 6u);
    struct Expected {
      const char* name;
      AtkRole role;
      bool enabled;
    };
    const std::vector<Expected> expected = {{"Close", ATK_ROLE_PUSH_BUTTON, true},
                                            {"Support", ATK_ROLE_LABEL, true},
                                            {"Conversation", ATK_ROLE_PANEL, true},
                                            {"Message", ATK_ROLE_TEXT, true},
                                            {"Send", ATK_ROLE_PUSH_BUTTON, false}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The announcer is left out of `expected`, so this loop stops one short of the list's six
      // children.
      AtkObject* child = children.list[i];
      EXPECT_STREQ(atk_object_get_name(child), expected[i].name);
      EXPECT_EQ(atk_object_get_role(child), expected[i].role) << expected[i].name;
      EXPECT_EQ(hasState(child, ATK_STATE_ENABLED), expected[i].enabled) << expected[i].name;
      EXPECT_EQ(atk_object_get_parent(child), root);
      EXPECT_EQ(atk_object_get_index_in_parent(child), static_cast<int>(i));
    }
    AtkObject* composer = children.list[3];
    ASSERT_TRUE(ATK_IS_TEXT(composer));
    EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(composer)), 5);
    // The end offset is exclusive and both count characters: 1 to 4 of "Grüße" is "rüß". The
    // returned string belongs to the caller, hence the `g_free`.
    gchar* text = atk_text_get_text(ATK_TEXT(composer), 1, 4);
    EXPECT_STREQ(text, "rüß");
    g_free(text);
    EXPECT_TRUE(hasState(composer, ATK_STATE_EDITABLE));

    int x = 0, y = 0, width = 0, height = 0;
    // Without a widget there is no screen origin to add, so the extents equal the button's own
    // frame in the window.
    atk_component_get_extents(ATK_COMPONENT(children.list[0]), &x, &y, &width, &height, ATK_XY_SCREEN);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 40, 44, 44}));
    // The page's element stands where the page is drawn; a page without a live engine holds nothing.
    AtkObject* page = children.list[2];
    atk_component_get_extents(ATK_COMPONENT(page), &x, &y, &width, &height, ATK_XY_SCREEN);
    EXPECT_EQ((std::vector<int>{x, y, width, height}), (std::vector<int>{0, 90, 375, 600}));
    EXPECT_EQ(atk_object_get_n_accessible_children(page), 0);

    AtkObject* send = children.list[4];
    ASSERT_TRUE(ATK_IS_ACTION(send));
    EXPECT_STREQ(atk_action_get_name(ATK_ACTION(send), 0), "click");
    EXPECT_FALSE(atk_action_do_action(ATK_ACTION(send), 0)) << "a disabled control refuses the press";
    screen.send->setEnabled(true);
    EXPECT_TRUE(hasState(send, ATK_STATE_ENABLED));
    EXPECT_TRUE(atk_action_do_action(ATK_ACTION(send), 0));
    // Exactly one also proves that the refused press above never reached the button's target.
    EXPECT_EQ(screen.sent, 1) << "the press is a tap at once";
  }

  // The tree follows the views, keeping each one's object.
  Children before(root);
  // Removing the first element moves the title from index 1 to 0, and the new text must show on
  // the object that already stood for it.
  screen.close->removeFromSuperview();
  screen.title->setText("Operator");
  {
    Children after(root);
    ASSERT_EQ(after.list.size(), 5u);
    EXPECT_STREQ(atk_object_get_name(after.list[0]), "Operator");
    // `before` still holds its references, so the old object cannot have been freed and its
    // address reused; equal pointers mean the same object.
    EXPECT_EQ(after.list[0], before.list[1]);
  }
  g_object_unref(root);
}

// A missing label (close) and an empty one (send) both fall back to the button's title. The send
// button itself stays enabled and only stops taking touches, which is enough to lose the enabled
// state; the close button shows that the state is otherwise there.
TEST(AtkViewTreeTest, ANameIsTheLabelElseTheTitleAndAControlThatLetsTapsPassIsNotEnabled) {
  Screen screen;
  screen.close->setAccessibilityLabel(std::nullopt);
  screen.close->setTitle("Done");
  screen.send->setAccessibilityLabel("");
  screen.send->setTitle("Send now");
  screen.send->setUserInteractionEnabled(false);
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    ASSERT_EQ(children.list.size(), 6u);
    EXPECT_STREQ(atk_object_get_name(children.list[0]), "Done");
    EXPECT_STREQ(atk_object_get_name(children.list[4]), "Send now") << "an empty label names nothing";
    EXPECT_FALSE(hasState(children.list[4], ATK_STATE_ENABLED));
    EXPECT_TRUE(hasState(children.list[0], ATK_STATE_ENABLED));
  }
  g_object_unref(root);
}

// Keeps the announcements that reach the sink installed before any root, for the life of a scope.
struct SinkBefore {
  // Has to be built before any root: a root takes the posts over while it lives, so `heard` stays
  // empty until the last root has gone.
  SinkBefore() {
    previous = setAccessibilityNotificationSink([this](const PostedAccessibilityNotification& posted) {
      // Only text arguments are kept; a layout or screen change posted without text leaves no
      // entry.
      if (const auto* text = std::get_if<std::string>(&posted.argument)) heard.push_back(*text);
    });
  }
  // Puts the earlier sink back while `heard` still exists, since the installed one writes to it
  // through `this`. Declared ahead of the root in a test, this runs after the root's release.
  ~SinkBefore() { setAccessibilityNotificationSink(std::move(previous)); }
  std::vector<std::string> heard;
  AccessibilityNotificationSink previous;
};

std::string announcerName(AtkObject* root) {
  Children children(root);
  // The root lists its announcer last, so `back()` finds it however many views there are. A null
  // name is turned into an empty string because a `std::string` cannot be built from null.
  const char* name = atk_object_get_name(children.list.back());
  return name != nullptr ? name : "";
}

TEST(AtkViewTreeTest, AnnouncementsReachAPoliteLiveRegionOnlyWhileTheRootLives) {
  Screen screen;
  SinkBefore before;
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  gpointer alive = root;
  // GObject sets `alive` to null when the root is destroyed, so a reference still held somewhere
  // shows as a pointer that is not null after the release.
  g_object_add_weak_pointer(G_OBJECT(root), &alive);
  {
    Children children(root);
    AtkObject* announcer = children.list.back();
    EXPECT_EQ(atk_object_get_parent(announcer), root);
    EXPECT_EQ(atk_object_get_index_in_parent(announcer), static_cast<int>(children.list.size()) - 1);
    postAccessibilityNotification(AccessibilityNotification::announcement, std::string("Message sent"));
    EXPECT_STREQ(atk_object_get_name(announcer), "Message sent");
    // ATK hands over a list that the caller owns; the value is copied into `live` before the whole
    // set is freed.
    AtkAttributeSet* attributes = atk_object_get_attributes(announcer);
    std::string live;
    for (GSList* it = attributes; it != nullptr; it = it->next) {
      auto* attribute = static_cast<AtkAttribute*>(it->data);
      if (std::string(attribute->name) == "live") live = attribute->value;
    }
    atk_attribute_set_free(attributes);
    EXPECT_EQ(live, "polite");
  }
  // While the root lived the announcement went to it alone and was not passed on to the earlier
  // sink as well.
  EXPECT_TRUE(before.heard.empty());
  g_object_unref(root);
  EXPECT_EQ(alive, nullptr) << "the root, its elements and its announcer outlive their last holder";
  // Without the root, a post goes where it went before the root was made.
  postAccessibilityNotification(AccessibilityNotification::announcement, std::string("Later"));
  EXPECT_EQ(before.heard, (std::vector<std::string>{"Later"}));
}

TEST(AtkViewTreeTest, RootsReleasedInAnyOrderHandTheAnnouncementsOnAndLeaveNoSinkBehind) {
  Screen screen;
  SinkBefore before;
  const auto windows = [] { return WindowList::shared().windows(); };
  AtkObject* first = desktop::makeAccessibleRoot(nullptr, windows);
  AtkObject* second = desktop::makeAccessibleRoot(nullptr, windows);
  postAccessibilityNotification(AccessibilityNotification::announcement, std::string("To the newest"));
  EXPECT_EQ(announcerName(second), "To the newest");
  EXPECT_EQ(announcerName(first), "");
  // The older root goes first, although the newer one was made on top of it. The newer must keep
  // receiving, and once it goes too, a post has to reach `before` and not the root released here.
  g_object_unref(first);
  postAccessibilityNotification(AccessibilityNotification::announcement, std::string("Still there"));
  EXPECT_EQ(announcerName(second), "Still there");
  g_object_unref(second);
  postAccessibilityNotification(AccessibilityNotification::announcement, std::string("Nobody's"));
  EXPECT_EQ(before.heard, (std::vector<std::string>{"Nobody's"}));
}

TEST(AtkViewTreeTest, AReadersCopyOfTheChildrenFollowsWhatTheRootTellsAsViewsComeGoAndMove) {
  Screen screen;
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    // Takes its copy before the first step and is not refilled from the root by the test, so it
    // can match later only through what the root tells it.
    desktop::test::ReadersCopy copy(root);
    auto hint = std::make_shared<Label>(Rect{60, 84, 200, 6});
    hint->setText("Typing");
    struct Step {
      const char* what;
      std::function<void()> change;
    };
    // The steps depend on each other: the second shows `hint`, the third empties the pointer while
    // removing the view, so no test variable keeps that view alive, and the fourth brings back the
    // button removed by the first.
    const std::vector<Step> steps = {
        {"a view removed", [&] { screen.close->removeFromSuperview(); }},
        {"a view added between two", [&] { screen.fixture.window->insertSubviewAbove(hint, screen.title); }},
        {"a view released", [&] { std::exchange(hint, nullptr)->removeFromSuperview(); }},
        {"a view added back", [&] { screen.fixture.window->addSubview(screen.close); }},
        {"one moved past two", [&] { screen.fixture.window->bringSubviewToFront(screen.composer); }},
    };
    for (const auto& step : steps) {
      step.change();
      Children now(root);  // a reader asks again, and the root follows the views
      // Compares object pointers, so the same names on new objects, or in another order, would
      // fail.
      EXPECT_EQ(copy.list, now.list) << step.what;
      // The text after `<<` is evaluated only on failure, so `front()` is not called on an empty
      // list.
      EXPECT_TRUE(copy.faults.empty()) << step.what << ": " << copy.faults.front();
      copy.faults.clear();
    }
    // The move changed the reading order, so the copy followed a reordering too.
    Children last(root);
    std::vector<std::string> names;
    for (auto* child : last.list) names.push_back(atk_object_get_name(child) ? atk_object_get_name(child) : "");
    // Adding "Close" back puts it after "Send", and raising the composer then carries it past
    // both. The empty name at the end is the announcer, which has had nothing to say.
    EXPECT_EQ(names, (std::vector<std::string>{"Support", "Conversation", "Send", "Close", "Message", ""}));
  }
  g_object_unref(root);
}

// The state changes and text signals an ATK object raised, one line each.
struct Signals {
  explicit Signals(AtkObject* object) : object(object) {
    // The unary plus turns a lambda without captures into the plain function pointer that GObject
    // needs, so the recorder travels as user data. It must therefore stay at one address while
    // connected.
    g_signal_connect(object, "state-change",
                     G_CALLBACK(+[](AtkObject*, const gchar* state, gboolean on, gpointer lines) {
                       static_cast<Signals*>(lines)->lines.push_back(std::string(state) + (on ? " on" : " off"));
                     }),
                     this);
    // Text signals exist only on objects that implement ATK's text interface; for a button or the
    // announcer just the state changes are recorded.
    if (!ATK_IS_TEXT(object)) return;
    for (const char* signal : {"text-insert", "text-remove"}) {
      g_signal_connect(object, signal,
                       G_CALLBACK(+[](AtkObject*, gint at, gint length, const gchar* text, gpointer lines) {
                         // Insertions and removals are written alike as offset, length and text,
                         // such as "5+1 !". Only their order in the list tells them apart, the
                         // removal coming first in a replacement.
                         static_cast<Signals*>(lines)->lines.push_back(std::to_string(at) + "+" +
                                                                       std::to_string(length) + " " + text);
                       }),
                       this);
    }
    g_signal_connect(object, "text-caret-moved", G_CALLBACK(+[](AtkObject*, gint at, gpointer lines) {
                       static_cast<Signals*>(lines)->lines.push_back("caret " + std::to_string(at));
                     }),
                     this);
  }
  // The object can outlive the recorder, so every handler carrying this address is disconnected
  // first.
  ~Signals() { g_signal_handlers_disconnect_by_data(object, this); }
  // Empties the list as it answers, so each step is compared with its own signals only.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  AtkObject* object;
  std::vector<std::string> lines;
};

TEST(AtkViewTreeTest, TheViewWithTheKeysIsTheSourceOfFocusEventsWithTheFocusedState) {
  Screen screen;
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    AtkObject* composer = children.list[3];
    AtkObject* send = children.list[4];
    Signals composerSignals(composer);
    Signals sendSignals(send);
    struct Step {
      const char* what;
      std::shared_ptr<View> focus;
      std::vector<std::string> composerHeard;
      std::vector<std::string> sendHeard;
    };
    const std::vector<Step> steps = {
        {"the ring on the send button", screen.send, {}, {"focused on"}},
        {"told again: nothing new", screen.send, {}, {}},
        {"the composer takes the keys", screen.composer, {"focused on"}, {"focused off"}},
        {"the host takes the keys", nullptr, {"focused off"}, {}},
    };
    for (const auto& step : steps) {
      // The root was made for a null widget, so null is also what selects it here.
      desktop::noteKeyboardFocus(nullptr, step.focus);
      EXPECT_EQ(composerSignals.take(), step.composerHeard) << step.what;
      EXPECT_EQ(sendSignals.take(), step.sendHeard) << step.what;
      // The state is read as well as the signal, so the two cannot disagree. In the last step the
      // focus is null and both comparisons expect false.
      EXPECT_EQ(hasState(composer, ATK_STATE_FOCUSED), step.focus == screen.composer) << step.what;
      EXPECT_EQ(hasState(send, ATK_STATE_FOCUSED), step.focus == screen.send) << step.what;
    }
    // A first responder that has not the keys is not focused for readers.
    screen.composer->becomeFirstResponder();
    // The keys went to the host in the last step, so becoming first responder is the only change
    // here and must not count as focus.
    EXPECT_FALSE(hasState(composer, ATK_STATE_FOCUSED));
  }
  g_object_unref(root);
}

TEST(AtkViewTreeTest, TheEditableTextTellsWhatLeftAndCameAndWhereTheCaretIs) {
  Screen screen;
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    AtkObject* composer = children.list[3];
    // Only what differs is told. Going from "Grüße!" to "Grüß dich" keeps the four leading
    // characters, so "e!" leaves at 4 with length 2, " dich" arrives at 4 with length 5, and the
    // caret ends at 4 + 5 = 9.
    Signals heard(composer);
    struct Case {
      const char* what;
      std::function<void()> edit;
      std::vector<std::string> expected;
    };
    // The composer starts with "Grüße"; offsets count characters.
    const std::vector<Case> cases = {
        {"typing at the end", [&] { screen.composer->insertText("!"); }, {"5+1 !", "caret 6"}},
        {"a reader replaces it all",
         [&] { atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(composer), "Grüß dich"); },
         {"4+2 e!", "4+5  dich", "caret 9"}},
        {"a replaced character of two bytes",
         [&] {
           // The view's own range counts bytes: in "Grüß dich" the "ß" fills bytes 4 and 5.
           // Readers are told characters, so the same place is offset 3 with length 1, and the
           // caret after "ss" is at 5.
           screen.composer->replace(TextRange{4, 2}, "ss");
         },
         {"3+1 ß", "3+2 ss", "caret 5"}},
        {"the composer emptied after a send", [&] { screen.composer->setText(""); }, {"0+10 Grüss dich", "caret 0"}},
        {"the caret alone moves (told with the focus)",
         [&] {
           screen.composer->setText("abc");
           // Drops the lines raised by setting "abc", so that the caret's move is compared alone.
           heard.take();
           screen.composer->setSelectedRange(TextRange{1, 0});
           // Selecting a range raises nothing by itself in this case; the move is told when the
           // focus is noted, after the focused state.
           desktop::noteKeyboardFocus(nullptr, screen.composer);
         },
         {"focused on", "caret 1"}},
    };
    // Each edit starts from the text the previous one left, so the cases have to run in this
    // order.
    for (const auto& c : cases) {
      c.edit();
      EXPECT_EQ(heard.take(), c.expected) << c.what;
    }
  }
  g_object_unref(root);
}

TEST(AtkViewTreeTest, AnnouncementsAndLayoutChangesRaiseTheirAtkSignals) {
  Screen screen;
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    AtkObject* announcer = children.list.back();
    std::vector<std::string> announced;
    int redraws = 0;
    g_signal_connect(announcer, "announcement", G_CALLBACK(+[](AtkObject*, const gchar* text, gpointer heard) {
                       static_cast<std::vector<std::string>*>(heard)->push_back(text);
                     }),
                     &announced);
    g_signal_connect(root, "visible-data-changed",
                     G_CALLBACK(+[](AtkObject*, gpointer count) { ++*static_cast<int*>(count); }), &redraws);

    Signals states(announcer);
    EXPECT_FALSE(hasState(announcer, ATK_STATE_SHOWING));
    // The same text twice is spoken twice; a notification that becomes showing is what Orca 43 speaks.
    postAccessibilityNotification(AccessibilityNotification::announcement, std::string("Operator replied"));
    postAccessibilityNotification(AccessibilityNotification::announcement, std::string("Operator replied"));
    EXPECT_EQ(announced, (std::vector<std::string>{"Operator replied", "Operator replied"}));
    // The state is switched off before it is switched on for each post. With the state left on,
    // the second, identical text would bring no change to showing and a reader waiting for one
    // would miss it.
    EXPECT_EQ(states.take(), (std::vector<std::string>{"showing off", "showing on", "showing off", "showing on"}));
    EXPECT_TRUE(hasState(announcer, ATK_STATE_SHOWING));
    EXPECT_EQ(atk_object_get_role(announcer), ATK_ROLE_NOTIFICATION);
    // A layout change with the same elements still tells readers to look again.
    postAccessibilityNotification(AccessibilityNotification::layoutChanged, std::monostate{});
    // Exactly one also shows that the two announcements above did not count as changed visible
    // data.
    EXPECT_EQ(redraws, 1);
    screen.close->removeFromSuperview();
    postAccessibilityNotification(AccessibilityNotification::screenChanged, std::monostate{});
    EXPECT_EQ(redraws, 2);
  }
  g_object_unref(root);
}

// Counts the edits a text view's delegate hears of.
struct EditCounter : TextViewDelegate {
  int changes = 0;
  void textViewDidChange(TextView&) override { ++changes; }
};

TEST(AtkViewTreeTest, AnEditableTextViewTakesEditsAndCaretMovesThroughItsElement) {
  Screen screen;
  auto counter = std::make_shared<EditCounter>();
  screen.composer->setDelegate(counter);
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    AtkObject* composer = children.list[3];
    ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(composer));
    auto* editable = ATK_EDITABLE_TEXT(composer);
    // Lives outside the cases because the insertion writes its result here and the check comes
    // after the loop.
    gint position = 0;
    struct Case {
      const char* what;
      std::function<void()> edit;
      std::string text;
      int caret;
    };
    // Offsets count characters, not bytes: "ü" and "ß" take two bytes each.
    const std::vector<Case> cases = {
        {"set the contents", [&] { atk_editable_text_set_text_contents(editable, "Grüße"); }, "Grüße", 5},
        {"insert after a two-byte character",
         [&] {
           // Offset 3 lies after "Grü". The claimed length of 1 lets in only the "x" of "xy", so
           // the text becomes "Grüxße" and the position moves on to 4.
           position = 3;
           atk_editable_text_insert_text(editable, "xy", 1, &position);
         },
         "Grüxße", 4},
        {"delete a range", [&] { atk_editable_text_delete_text(editable, 1, 3); }, "Gxße", 1},
        {"delete to the end", [&] { atk_editable_text_delete_text(editable, 2, -1); }, "Gx", 2},
        {"move the caret", [&] { EXPECT_TRUE(atk_text_set_caret_offset(ATK_TEXT(composer), 1)); }, "Gx", 1},
    };
    // The cases build on one another: deleting 1 to 3 of "Grüxße" takes out "rü" and leaves
    // "Gxße", then deleting from 2 to the end (-1) leaves "Gx".
    for (const auto& c : cases) {
      c.edit();
      EXPECT_EQ(screen.composer->text(), c.text) << c.what;
      EXPECT_EQ(atk_text_get_caret_offset(ATK_TEXT(composer)), c.caret) << c.what;
    }
    EXPECT_EQ(position, 4) << "insertion answers the offset after the inserted text";
    // Five cases but four edits, as moving the caret is none. The first counts even though it sets
    // the text the composer already had.
    EXPECT_EQ(counter->changes, 4) << "each edit reaches the delegate as typing does";

    // A text view that is not editable takes nothing.
    screen.composer->setEditable(false);
    atk_editable_text_set_text_contents(editable, "ignored");
    EXPECT_EQ(screen.composer->text(), "Gx");
  }
  g_object_unref(root);
}

TEST(AtkViewTreeTest, APressRightAfterAnEditActsOnTheEditedText) {
  Screen screen;
  std::vector<std::string> sentTexts;
  // Records the composer's text at the moment the tap is delivered, so a press that ran ahead of
  // its edit would record the earlier text.
  screen.send->addTarget(ControlEvents{ControlEvents::touchUpInside},
                         [&](Control&, const Event*) { sentTexts.push_back(screen.composer->text()); });
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    // A client's calls may come in one batch, before the loop runs anything posted.
    Children children(root);
    for (const char* text : {"one", "two"}) {
      atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(children.list[3]), text);
      EXPECT_TRUE(atk_action_do_action(ATK_ACTION(children.list[4]), 0));
    }
    // Runs whatever was posted without moving time on; two entries afterwards mean that no press
    // arrived late or twice.
    screen.fixture.advance(0);
    EXPECT_EQ(sentTexts, (std::vector<std::string>{"one", "two"}));
  }
  g_object_unref(root);
}

TEST(AtkViewTreeTest, InsertedTextEndsAtItsZeroWhateverLengthTheClientClaimsAndMustBeUtf8) {
  Screen screen;
  AtkObject* root = desktop::makeAccessibleRoot(nullptr, [] { return WindowList::shared().windows(); });
  {
    Children children(root);
    auto* editable = ATK_EDITABLE_TEXT(children.list[3]);
    struct Case {
      const char* what;
      std::string sent;  // the bytes the client sends, with their terminating zero
      gint claimed;
      std::string expected;
    };
    // The text ends at its zero or at the claimed length, whichever comes first, and -1 means up
    // to the zero. The two bytes of the fifth case are one "ü"; a length of 1 leaves half a
    // character, which is not valid UTF-8, so nothing at all is inserted.
    const std::vector<Case> cases = {
        {"a claimed length past the end", "ab", 64, "ab"},
        {"a huge claimed length", "ab", 16 << 20, "ab"},
        {"a shorter claimed length", "ab", 1, "a"},
        {"no length", "ab", -1, "ab"},
        {"a length that cuts a character", "\xc3\xbc", 1, ""},
        {"bytes that are no UTF-8", "\xff\xfe", -1, ""},
    };
    for (const auto& c : cases) {
      // Clears the last result, so every case inserts at offset 0 of an empty text.
      screen.composer->setText("");
      // A buffer of exactly the text and its zero, so that reading past it is caught.
      auto buffer = std::make_unique<char[]>(c.sent.size() + 1);
      std::memcpy(buffer.get(), c.sent.c_str(), c.sent.size() + 1);
      gint position = 0;
      atk_editable_text_insert_text(editable, buffer.get(), c.claimed, &position);
      EXPECT_EQ(screen.composer->text(), c.expected) << c.what;
    }
  }
  g_object_unref(root);
}

}  // namespace
