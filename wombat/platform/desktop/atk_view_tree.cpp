#include "wombat/platform/desktop/atk_view_tree.h"

#include <atk/atk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "wombat/platform/desktop/atk_accessible_elements.h"
#include "wombat/platform/desktop/screen_geometry.h"
#include "wombat/platform/rx/disposable.h"
#include "wombat/platform/ui/accessibility.h"
#include "wombat/platform/ui/control.h"
#include "wombat/platform/ui/label.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/touch_driver.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

namespace wombat::desktop {

namespace {

struct Tree;

// What readers were last told of a text element's text and caret, and its view's edits it follows.
struct ToldText {
  std::string text;
  int caret = -1;
  rx::Disposable edits;
};

}  // namespace

}  // namespace wombat::desktop

// GObject types of the tree: the root, an element, and an element that shows a text.
extern "C" {

struct WombatAtkRoot {
  AtkObject parent;
  wombat::desktop::Tree* tree;
};
struct WombatAtkRootClass {
  AtkObjectClass parent_class;
};

struct WombatAtkElement {
  AtkObject parent;
  wombat::desktop::Tree* tree;
  std::weak_ptr<wombat::ui::View>* view;
};
struct WombatAtkElementClass {
  AtkObjectClass parent_class;
};

struct WombatAtkAnnouncer {
  AtkObject parent;
  wombat::desktop::Tree* tree;
  // Whether it showed an announcement yet.
  gboolean shown;
};
struct WombatAtkAnnouncerClass {
  AtkObjectClass parent_class;
};

struct WombatAtkTextElement {
  WombatAtkElement parent;
  wombat::desktop::ToldText* told;
};
struct WombatAtkTextElementClass {
  WombatAtkElementClass parent_class;
};

}  // extern "C"

namespace wombat::desktop {

namespace {

GType rootType();
GType elementType();
GType textElementType();

// What the root knows: where it is shown, which windows it reads, and an object per element. Its
// objects name the root as their parent without holding it (ATK's own parent holds a reference, and
// the root holds them): the root and its tree go when the root's last holder lets go.
struct Tree {
  GtkWidget* widget = nullptr;
  WindowsProvider windows;
  AtkObject* root = nullptr;
  // One object per view, kept while the view lives so that a reader sees the same object again.
  std::vector<std::pair<std::weak_ptr<ui::View>, AtkObject*>> objects;
  std::vector<AtkObject*> children;
  AtkObject* announcer = nullptr;
  // The view with the keyboard focus, as the display last told.
  std::weak_ptr<ui::View> focused;

  ~Tree();

  std::shared_ptr<ui::View> viewOf(AtkObject* object) const {
    auto* element = reinterpret_cast<WombatAtkElement*>(object);
    return element->view ? element->view->lock() : nullptr;
  }

  AtkObject* objectFor(const std::shared_ptr<ui::View>& view);
  // Follows the views; true when the elements changed (readers were told).
  bool refresh();
  // Tells readers which elements went and came on the way from `before` to `children`.
  void tellChildrenChanged(const std::vector<AtkObject*>& before);
  void announce(const std::string& text);
  void receive(const ui::PostedAccessibilityNotification& posted);
  void focus(const std::shared_ptr<ui::View>& view);
};

// The trees that take the view layer's notifications, newest last. A tree joins when its root is
// made and leaves when its widget goes (the display detached) or its root is released, in any
// order; the process's sink is ours only while one is listed, and goes back as it was after.
struct Listeners {
  std::vector<Tree*> trees;
  ui::AccessibilityNotificationSink before;

  static Listeners& shared() {
    // Never destroyed: a root may be released while the process exits.
    static auto* listeners = new Listeners();
    return *listeners;
  }

  void join(Tree* tree) {
    if (trees.empty()) {
      before = ui::setAccessibilityNotificationSink([](const ui::PostedAccessibilityNotification& posted) {
        // The newest display's tree speaks; one display is attached at a time.
        if (auto& listed = shared().trees; !listed.empty()) listed.back()->receive(posted);
      });
    }
    trees.push_back(tree);
  }

  void leave(Tree* tree) {
    const auto at = std::find(trees.begin(), trees.end(), tree);
    if (at == trees.end()) return;
    trees.erase(at);
    if (trees.empty()) ui::setAccessibilityNotificationSink(std::move(before));
  }
};

// The tree's widget went: its display detached, and nothing more is said through this root.
void widgetGone(gpointer data, GObject*) {
  auto* tree = static_cast<Tree*>(data);
  tree->widget = nullptr;
  Listeners::shared().leave(tree);
}

Tree::~Tree() {
  Listeners::shared().leave(this);
  for (auto& [view, object] : objects) {
    reinterpret_cast<WombatAtkElement*>(object)->tree = nullptr;
    g_object_unref(object);
  }
  if (announcer != nullptr) {
    reinterpret_cast<WombatAtkAnnouncer*>(announcer)->tree = nullptr;
    g_object_unref(announcer);
  }
  if (widget != nullptr) g_object_weak_unref(G_OBJECT(widget), &widgetGone, this);
}

AtkRole roleOf(const ui::View& view) {
  const auto traits = view.accessibilityTraits();
  if (dynamic_cast<const ui::TextView*>(&view) != nullptr) return ATK_ROLE_TEXT;
  if (dynamic_cast<const web::WebView*>(&view) != nullptr) return ATK_ROLE_PANEL;
  if (traits.contains(ui::AccessibilityTraits::link)) return ATK_ROLE_LINK;
  if (traits.contains(ui::AccessibilityTraits::button)) return ATK_ROLE_PUSH_BUTTON;
  if (traits.contains(ui::AccessibilityTraits::adjustable)) return ATK_ROLE_SLIDER;
  if (traits.contains(ui::AccessibilityTraits::header)) return ATK_ROLE_HEADING;
  if (traits.contains(ui::AccessibilityTraits::image)) return ATK_ROLE_IMAGE;
  if (traits.contains(ui::AccessibilityTraits::staticText)) return ATK_ROLE_LABEL;
  if (dynamic_cast<const ui::Control*>(&view) != nullptr) return ATK_ROLE_PUSH_BUTTON;
  if (dynamic_cast<const ui::Label*>(&view) != nullptr) return ATK_ROLE_LABEL;
  return ATK_ROLE_STATIC;
}

std::string descriptionOf(const ui::View& view) {
  std::string text = view.accessibilityValue().value_or("");
  if (view.accessibilityHint()) text += (text.empty() ? "" : ", ") + *view.accessibilityHint();
  return text;
}

void setIfChanged(AtkObject* object, const std::string& name, const std::string& description, AtkRole role) {
  const char* oldName = atk_object_get_name(object);
  if (oldName == nullptr || name != oldName) atk_object_set_name(object, name.c_str());
  const char* oldDescription = atk_object_get_description(object);
  if (oldDescription == nullptr || description != oldDescription)
    atk_object_set_description(object, description.c_str());
  if (atk_object_get_role(object) != role) atk_object_set_role(object, role);
}

// A text view's text as readers get it: UTF-8 only.
std::string readableText(const ui::TextView& view) {
  const std::string& text = view.text();
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) ? text : std::string();
}

// The caret's offset in characters: the end of the selection, else the end of the text.
int caretOf(const ui::TextView& view) {
  const std::string text = readableText(view);
  const std::size_t end = std::min(view.selectedRange() ? view.selectedRange()->end() : text.size(), text.size());
  return static_cast<int>(g_utf8_pointer_to_offset(text.c_str(), text.c_str() + end));
}

ToldText* toldOf(AtkObject* object) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(object, textElementType())) return nullptr;
  return reinterpret_cast<WombatAtkTextElement*>(object)->told;
}

// The text view of a text element whose root still lives, else null.
std::shared_ptr<ui::TextView> textViewOf(AtkObject* object) {
  auto* element = reinterpret_cast<WombatAtkElement*>(object);
  if (toldOf(object) == nullptr || element->tree == nullptr || element->view == nullptr) return nullptr;
  return std::dynamic_pointer_cast<ui::TextView>(element->view->lock());
}

void tellCaret(AtkObject* object) {
  auto view = textViewOf(object);
  if (!view) return;
  ToldText* told = toldOf(object);
  const int caret = caretOf(*view);
  if (caret == told->caret) return;
  told->caret = caret;
  g_signal_emit_by_name(object, "text-caret-moved", caret);
}

bool continuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Tells readers what left the text and what came into it since they were last told (the part
// between what stayed at either end), then where the caret is.
void tellText(AtkObject* object) {
  auto view = textViewOf(object);
  if (!view) return;
  ToldText* told = toldOf(object);
  const std::string now = readableText(*view);
  const std::string was = std::move(told->text);
  told->text = now;
  std::size_t start = 0;
  while (start < was.size() && start < now.size() && was[start] == now[start]) ++start;
  while (start > 0 && ((start < now.size() && continuesCharacter(now[start])) ||
                       (start < was.size() && continuesCharacter(was[start])))) {
    --start;
  }
  std::size_t kept = 0;  // bytes that stayed at the end
  while (kept < was.size() - start && kept < now.size() - start &&
         was[was.size() - 1 - kept] == now[now.size() - 1 - kept]) {
    ++kept;
  }
  while (kept > 0 && continuesCharacter(now[now.size() - kept])) --kept;
  const std::string removed = was.substr(start, was.size() - start - kept);
  const std::string inserted = now.substr(start, now.size() - start - kept);
  const auto at = static_cast<gint>(g_utf8_pointer_to_offset(now.c_str(), now.c_str() + start));
  if (!removed.empty()) {
    g_signal_emit_by_name(object, "text-remove", at, static_cast<gint>(g_utf8_strlen(removed.c_str(), -1)),
                          removed.c_str());
  }
  if (!inserted.empty()) {
    g_signal_emit_by_name(object, "text-insert", at, static_cast<gint>(g_utf8_strlen(inserted.c_str(), -1)),
                          inserted.c_str());
  }
  tellCaret(object);
}

// The element tells readers of each edit of its view as it happens.
void followEdits(AtkObject* object, ui::TextView& view) {
  auto* told = new ToldText{readableText(view), caretOf(view), {}};
  reinterpret_cast<WombatAtkTextElement*>(object)->told = told;
  told->edits = view.editProcessed().subscribe([object](const rx::Unit&) { tellText(object); });
}

AtkObject* Tree::objectFor(const std::shared_ptr<ui::View>& view) {
  for (auto it = objects.begin(); it != objects.end();) {
    auto known = it->first.lock();
    if (known == view) return it->second;
    if (!known) {
      // The view is gone: its object tells readers it is defunct and leaves the tree.
      reinterpret_cast<WombatAtkElement*>(it->second)->tree = nullptr;
      atk_object_notify_state_change(it->second, ATK_STATE_DEFUNCT, TRUE);
      g_object_unref(it->second);
      it = objects.erase(it);
    } else {
      ++it;
    }
  }
  auto text = std::dynamic_pointer_cast<ui::TextView>(view);
  auto* object = ATK_OBJECT(g_object_new(text ? textElementType() : elementType(), nullptr));
  auto* element = reinterpret_cast<WombatAtkElement*>(object);
  element->tree = this;
  element->view = new std::weak_ptr<ui::View>(view);
  atk_object_initialize(object, nullptr);
  if (text) followEdits(object, *text);
  objects.emplace_back(view, object);
  return object;
}

bool Tree::refresh() {
  // The elements read last stay alive until readers were told that they went: a gone view's object
  // leaves `objects` below.
  const std::vector<AtkObject*> before = children;
  for (AtkObject* object : before) g_object_ref(object);
  std::vector<AtkObject*> now;
  for (const auto& view : accessibleElements(windows ? windows() : std::vector<std::shared_ptr<ui::Window>>{})) {
    AtkObject* object = objectFor(view);
    setIfChanged(object, accessibleName(*view), descriptionOf(*view), roleOf(*view));
    now.push_back(object);
  }
  const bool changed = now != before;
  if (changed) {
    // Set first: a reader's question while it is told finds the new elements.
    children = std::move(now);
    tellChildrenChanged(before);
    g_signal_emit_by_name(root, "visible-data-changed");
  }
  for (AtkObject* object : before) g_object_unref(object);
  return changed;
}

void Tree::tellChildrenChanged(const std::vector<AtkObject*>& before) {
  // Readers keep the children they read and follow their changes: each element that went and came
  // is told at its index, as a container tells its children. The ones that stay keep their order
  // (elements follow the windows' reading order); should they not, every element goes and comes.
  const auto in = [](const std::vector<AtkObject*>& list, AtkObject* object) {
    return std::find(list.begin(), list.end(), object) != list.end();
  };
  std::vector<AtkObject*> keptBefore;
  std::vector<AtkObject*> keptNow;
  for (AtkObject* object : before) {
    if (in(children, object)) keptBefore.push_back(object);
  }
  for (AtkObject* object : children) {
    if (in(before, object)) keptNow.push_back(object);
  }
  const bool reordered = keptBefore != keptNow;
  for (std::size_t i = before.size(); i-- > 0;) {
    if (reordered || !in(children, before[i])) {
      g_signal_emit_by_name(root, "children-changed::remove", static_cast<guint>(i), before[i]);
    }
  }
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (reordered || !in(before, children[i])) {
      g_signal_emit_by_name(root, "children-changed::add", static_cast<guint>(i), children[i]);
    }
  }
}

void Tree::announce(const std::string& text) {
  // Readers that know ATK's announcement speak it at once; others speak a notification that
  // becomes showing (Orca 43), or a changed name of a live region, so the same text twice must
  // still change it.
  atk_object_set_name(announcer, "");
  atk_object_set_name(announcer, text.c_str());
  atk_object_notify_state_change(announcer, ATK_STATE_SHOWING, FALSE);
  reinterpret_cast<WombatAtkAnnouncer*>(announcer)->shown = TRUE;
  atk_object_notify_state_change(announcer, ATK_STATE_SHOWING, TRUE);
  g_signal_emit_by_name(announcer, "announcement", text.c_str());
}

// The element of the view with the keyboard focus is the source of focus events and has ATK's
// focused state, as a focused GTK widget is.
void Tree::focus(const std::shared_ptr<ui::View>& view) {
  auto before = focused.lock();
  if (before == view) {
    // The caret moves between edits too (arrow keys, clicks).
    if (view) tellCaret(objectFor(view));
    return;
  }
  focused = view;
  if (before) {
    for (auto& [weak, object] : objects) {
      if (weak.lock() == before) atk_object_notify_state_change(object, ATK_STATE_FOCUSED, FALSE);
    }
  }
  if (!view) return;
  refresh();  // a view just shown is named and placed before readers hear of it
  AtkObject* object = objectFor(view);
  atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  atk_focus_tracker_notify(object);
  G_GNUC_END_IGNORE_DEPRECATIONS
  tellCaret(object);
}

void Tree::receive(const ui::PostedAccessibilityNotification& posted) {
  switch (posted.notification) {
    case ui::AccessibilityNotification::announcement:
      if (const auto* text = std::get_if<std::string>(&posted.argument)) announce(*text);
      break;
    case ui::AccessibilityNotification::screenChanged:
    case ui::AccessibilityNotification::layoutChanged:
    case ui::AccessibilityNotification::pageScrolled: {
      // What is shown moved even when the same elements stay: readers look again.
      if (!refresh()) g_signal_emit_by_name(root, "visible-data-changed");
      // A view handed with the notification is where the reader's focus goes.
      if (const auto* weak = std::get_if<std::weak_ptr<ui::View>>(&posted.argument)) {
        if (auto view = weak->lock()) {
          for (auto* child : children) {
            if (viewOf(child) == view) atk_object_notify_state_change(child, ATK_STATE_FOCUSED, TRUE);
          }
        }
      }
      break;
    }
  }
}

// The page's own accessible object (the engine's socket into its web process) while `view` shows
// a live page, else null.
AtkObject* pageAccessible(const ui::View& view) {
  auto* engine = liveEngine(view);
  auto* widget = engine != nullptr ? static_cast<GtkWidget*>(engine->nativeView()) : nullptr;
  return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr;
}

Tree* treeOfRoot(AtkObject* object) { return reinterpret_cast<WombatAtkRoot*>(object)->tree; }

// Moves `rect`, in the tree's widget's own coordinates, to the window's or the screen's.
void fromWidget(const Tree& tree, AtkCoordType coordinates, ui::Rect& rect) {
  if (tree.widget == nullptr || coordinates == ATK_XY_PARENT) return;
  int x = 0;
  int y = 0;
  if (coordinates == ATK_XY_WINDOW) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(tree.widget);
    if (toplevel != nullptr && gtk_widget_translate_coordinates(tree.widget, toplevel, 0, 0, &x, &y)) {
      rect.x += x;
      rect.y += y;
    }
    return;
  }
  GdkWindow* gdkWindow = gtk_widget_get_window(tree.widget);
  if (gdkWindow == nullptr) return;
  gdk_window_get_origin(gdkWindow, &x, &y);
  // A widget without a window of its own draws in its parent's, offset by its allocation.
  if (!gtk_widget_get_has_window(tree.widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(tree.widget, &allocation);
    x += allocation.x;
    y += allocation.y;
  }
  rect.x += x;
  rect.y += y;
}

// The view's rectangle in the coordinates ATK asks for, in the widget's logical pixels.
bool extentsOf(const Tree& tree, const ui::View& view, AtkCoordType coordinates, ui::Rect& rect) {
  auto window = view.window();
  if (!window) return false;
  rect = view.convert(view.bounds(), window.get());
  const ui::Rect windowFrame = window->frame();
  rect.x += windowFrame.x;
  rect.y += windowFrame.y;
  fromWidget(tree, coordinates, rect);
  return true;
}

// The root's rectangle: its widget's, in the coordinates ATK asks for.
bool rootExtents(const Tree& tree, AtkCoordType coordinates, ui::Rect& rect) {
  if (tree.widget == nullptr) return false;
  GtkAllocation allocation;
  gtk_widget_get_allocation(tree.widget, &allocation);
  rect = ui::Rect{0, 0, static_cast<double>(allocation.width), static_cast<double>(allocation.height)};
  if (coordinates != ATK_XY_PARENT) {
    fromWidget(tree, coordinates, rect);
    return true;
  }
  int x = 0;
  int y = 0;
  GtkWidget* parent = gtk_widget_get_parent(tree.widget);
  if (parent != nullptr && gtk_widget_translate_coordinates(tree.widget, parent, 0, 0, &x, &y)) {
    rect.x = x;
    rect.y = y;
  }
  return true;
}

// Whether `view` takes a reader's presses: a control that lets taps pass it by (the composer's send
// button while there is nothing to send) is as unusable as a disabled one.
bool isEnabled(const ui::View& view) {
  const auto* control = dynamic_cast<const ui::Control*>(&view);
  return !view.accessibilityTraits().contains(ui::AccessibilityTraits::notEnabled) &&
         (control == nullptr || (control->isEnabled() && control->isUserInteractionEnabled()));
}

// Taps the element's centre at once, as a reader's activation does on a touch screen: a press that
// comes after an edit acts on the edited views (a send sends the text set just before it). False
// when the view is not shown or takes no presses.
bool activate(const std::shared_ptr<ui::View>& view) {
  auto window = view->window();
  if (!window || !isEnabled(*view)) return false;
  const ui::Rect rect = view->convert(view->bounds(), window.get());
  ui::tap(window, ui::Point{rect.x + rect.width / 2, rect.y + rect.height / 2});
  return true;
}

}  // namespace

}  // namespace wombat::desktop

using wombat::desktop::Tree;

extern "C" {

// The announcer: a polite live region whose name is the latest announcement.
G_DEFINE_TYPE(WombatAtkAnnouncer, wombat_atk_announcer, ATK_TYPE_OBJECT)

static AtkAttributeSet* wombat_atk_announcer_get_attributes(AtkObject*) {
  AtkAttributeSet* attributes = nullptr;
  for (const char* name : {"live", "container-live"}) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup(name);
    attribute->value = g_strdup("polite");
    attributes = g_slist_append(attributes, attribute);
  }
  return attributes;
}

static AtkStateSet* wombat_atk_announcer_ref_state_set(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(wombat_atk_announcer_parent_class)->ref_state_set(object);
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  if (reinterpret_cast<WombatAtkAnnouncer*>(object)->shown) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  return states;
}

static AtkObject* wombat_atk_announcer_get_parent(AtkObject* object) {
  Tree* tree = reinterpret_cast<WombatAtkAnnouncer*>(object)->tree;
  return tree != nullptr ? tree->root : nullptr;
}

// The announcer comes after the elements.
static gint wombat_atk_announcer_get_index_in_parent(AtkObject* object) {
  Tree* tree = reinterpret_cast<WombatAtkAnnouncer*>(object)->tree;
  return tree != nullptr ? static_cast<gint>(tree->children.size()) : -1;
}

static void wombat_atk_announcer_class_init(WombatAtkAnnouncerClass* klass) {
  ATK_OBJECT_CLASS(klass)->get_attributes = wombat_atk_announcer_get_attributes;
  ATK_OBJECT_CLASS(klass)->get_parent = wombat_atk_announcer_get_parent;
  ATK_OBJECT_CLASS(klass)->ref_state_set = wombat_atk_announcer_ref_state_set;
  ATK_OBJECT_CLASS(klass)->get_index_in_parent = wombat_atk_announcer_get_index_in_parent;
}

static void wombat_atk_announcer_init(WombatAtkAnnouncer* announcer) {
  announcer->tree = nullptr;
  announcer->shown = FALSE;
}

// The root. It stands where its widget is, and is shown while its widget is: a reader reviewing the
// window (Orca's flat review) skips an object that is not showing, with all below it.
static void wombat_atk_root_component_init(AtkComponentIface* iface);
G_DEFINE_TYPE_WITH_CODE(WombatAtkRoot, wombat_atk_root, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, wombat_atk_root_component_init))

static void wombat_atk_root_finalize(GObject* object) {
  auto* root = reinterpret_cast<WombatAtkRoot*>(object);
  if (root->tree != nullptr) {
    delete root->tree;
    root->tree = nullptr;
  }
  G_OBJECT_CLASS(wombat_atk_root_parent_class)->finalize(object);
}

static gint wombat_atk_root_get_n_children(AtkObject* object) {
  Tree* tree = wombat::desktop::treeOfRoot(object);
  if (tree == nullptr) return 0;
  tree->refresh();
  return static_cast<gint>(tree->children.size()) + 1;
}

static AtkObject* wombat_atk_root_ref_child(AtkObject* object, gint index) {
  Tree* tree = wombat::desktop::treeOfRoot(object);
  if (tree == nullptr || index < 0) return nullptr;
  if (tree->children.empty()) tree->refresh();
  const auto at = static_cast<std::size_t>(index);
  if (at < tree->children.size()) return ATK_OBJECT(g_object_ref(tree->children[at]));
  if (at == tree->children.size()) return ATK_OBJECT(g_object_ref(tree->announcer));
  return nullptr;
}

static AtkObject* wombat_atk_root_get_parent(AtkObject* object) {
  Tree* tree = wombat::desktop::treeOfRoot(object);
  if (tree != nullptr && tree->widget != nullptr) {
    if (GtkWidget* parent = gtk_widget_get_parent(tree->widget)) return gtk_widget_get_accessible(parent);
  }
  return ATK_OBJECT_CLASS(wombat_atk_root_parent_class)->get_parent(object);
}

static AtkStateSet* wombat_atk_root_ref_state_set(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(wombat_atk_root_parent_class)->ref_state_set(object);
  Tree* tree = wombat::desktop::treeOfRoot(object);
  if (tree == nullptr || tree->widget == nullptr) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  if (gtk_widget_is_sensitive(tree->widget)) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  if (gtk_widget_get_visible(tree->widget)) {
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(tree->widget)) atk_state_set_add_state(states, ATK_STATE_SHOWING);
  }
  return states;
}

static void wombat_atk_root_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                                        AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  Tree* tree = wombat::desktop::treeOfRoot(ATK_OBJECT(component));
  wombat::ui::Rect rect;
  if (tree == nullptr || !wombat::desktop::rootExtents(*tree, coordinates, rect)) return;
  *x = static_cast<gint>(rect.x);
  *y = static_cast<gint>(rect.y);
  *width = static_cast<gint>(rect.width);
  *height = static_cast<gint>(rect.height);
}

static void wombat_atk_root_component_init(AtkComponentIface* iface) {
  iface->get_extents = wombat_atk_root_get_extents;
}

static void wombat_atk_root_class_init(WombatAtkRootClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = wombat_atk_root_finalize;
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = wombat_atk_root_get_n_children;
  atk->ref_child = wombat_atk_root_ref_child;
  atk->get_parent = wombat_atk_root_get_parent;
  atk->ref_state_set = wombat_atk_root_ref_state_set;
}

static void wombat_atk_root_init(WombatAtkRoot* root) { root->tree = nullptr; }

// An element.
static void wombat_atk_element_action_init(AtkActionIface* iface);
static void wombat_atk_element_component_init(AtkComponentIface* iface);

G_DEFINE_TYPE_WITH_CODE(WombatAtkElement, wombat_atk_element, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, wombat_atk_element_action_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, wombat_atk_element_component_init))

static std::shared_ptr<wombat::ui::View> elementView(gpointer object) {
  auto* element = reinterpret_cast<WombatAtkElement*>(object);
  if (element->tree == nullptr || element->view == nullptr) return nullptr;
  return element->view->lock();
}

static void wombat_atk_element_finalize(GObject* object) {
  auto* element = reinterpret_cast<WombatAtkElement*>(object);
  delete element->view;
  element->view = nullptr;
  G_OBJECT_CLASS(wombat_atk_element_parent_class)->finalize(object);
}

static AtkObject* wombat_atk_element_get_parent(AtkObject* object) {
  Tree* tree = reinterpret_cast<WombatAtkElement*>(object)->tree;
  return tree != nullptr ? tree->root : nullptr;
}

static gint wombat_atk_element_get_index_in_parent(AtkObject* object) {
  auto* element = reinterpret_cast<WombatAtkElement*>(object);
  if (element->tree == nullptr) return -1;
  const auto& children = element->tree->children;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] == object) return static_cast<gint>(i);
  }
  return -1;
}

static AtkStateSet* wombat_atk_element_ref_state_set(AtkObject* object) {
  AtkStateSet* states = ATK_OBJECT_CLASS(wombat_atk_element_parent_class)->ref_state_set(object);
  auto view = elementView(object);
  if (!view) {
    atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
    return states;
  }
  const auto traits = view->accessibilityTraits();
  atk_state_set_add_state(states, ATK_STATE_VISIBLE);
  atk_state_set_add_state(states, ATK_STATE_SHOWING);
  const auto* control = dynamic_cast<const wombat::ui::Control*>(view.get());
  if (wombat::desktop::isEnabled(*view)) {
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
  }
  const AtkRole role = atk_object_get_role(object);
  if (role == ATK_ROLE_PUSH_BUTTON || role == ATK_ROLE_LINK || role == ATK_ROLE_TEXT) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
  }
  if (traits.contains(wombat::ui::AccessibilityTraits::selected) || (control != nullptr && control->isSelected())) {
    atk_state_set_add_state(states, ATK_STATE_SELECTED);
  }
  if (const auto* text = dynamic_cast<const wombat::ui::TextView*>(view.get())) {
    atk_state_set_add_state(states, ATK_STATE_MULTI_LINE);
    if (text->isEditable()) atk_state_set_add_state(states, ATK_STATE_EDITABLE);
  }
  if (reinterpret_cast<WombatAtkElement*>(object)->tree->focused.lock() == view) {
    atk_state_set_add_state(states, ATK_STATE_FOCUSED);
  }
  return states;
}

// A web view's element holds the page's own content, which its web process exposes.
static gint wombat_atk_element_get_n_children(AtkObject* object) {
  auto view = elementView(object);
  return view && wombat::desktop::pageAccessible(*view) != nullptr ? 1 : 0;
}

static AtkObject* wombat_atk_element_ref_child(AtkObject* object, gint index) {
  auto view = elementView(object);
  AtkObject* page = view && index == 0 ? wombat::desktop::pageAccessible(*view) : nullptr;
  if (page == nullptr) return nullptr;
  // GTK would name the page's clip box its parent; readers walking up must come back here.
  if (atk_object_get_parent(page) != object) atk_object_set_parent(page, object);
  return ATK_OBJECT(g_object_ref(page));
}

static void wombat_atk_element_class_init(WombatAtkElementClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = wombat_atk_element_finalize;
  auto* atk = ATK_OBJECT_CLASS(klass);
  atk->get_parent = wombat_atk_element_get_parent;
  atk->get_index_in_parent = wombat_atk_element_get_index_in_parent;
  atk->ref_state_set = wombat_atk_element_ref_state_set;
  atk->get_n_children = wombat_atk_element_get_n_children;
  atk->ref_child = wombat_atk_element_ref_child;
}

static void wombat_atk_element_init(WombatAtkElement* element) {
  element->tree = nullptr;
  element->view = nullptr;
}

static gint wombat_atk_element_get_n_actions(AtkAction*) { return 1; }
static const gchar* wombat_atk_element_action_name(AtkAction*, gint index) { return index == 0 ? "click" : nullptr; }

static gboolean wombat_atk_element_do_action(AtkAction* action, gint index) {
  auto view = elementView(action);
  if (index != 0 || !view) return FALSE;
  return wombat::desktop::activate(view) ? TRUE : FALSE;
}

static void wombat_atk_element_action_init(AtkActionIface* iface) {
  iface->get_n_actions = wombat_atk_element_get_n_actions;
  iface->get_name = wombat_atk_element_action_name;
  iface->do_action = wombat_atk_element_do_action;
}

static void wombat_atk_element_get_extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                                           AtkCoordType coordinates) {
  *x = *y = *width = *height = -1;
  auto view = elementView(component);
  if (!view) return;
  wombat::ui::Rect rect;
  if (!wombat::desktop::extentsOf(*reinterpret_cast<WombatAtkElement*>(component)->tree, *view, coordinates, rect)) {
    return;
  }
  *x = static_cast<gint>(rect.x);
  *y = static_cast<gint>(rect.y);
  *width = static_cast<gint>(rect.width);
  *height = static_cast<gint>(rect.height);
}

static gboolean wombat_atk_element_grab_focus(AtkComponent* component) {
  auto view = elementView(component);
  if (!view) return FALSE;
  return view->becomeFirstResponder() ? TRUE : FALSE;
}

static void wombat_atk_element_component_init(AtkComponentIface* iface) {
  iface->get_extents = wombat_atk_element_get_extents;
  iface->grab_focus = wombat_atk_element_grab_focus;
}

// An element that shows a text (the composer's text view); an editable one takes edits as typing.
static void wombat_atk_text_element_text_init(AtkTextIface* iface);
static void wombat_atk_text_element_editable_text_init(AtkEditableTextIface* iface);

G_DEFINE_TYPE_WITH_CODE(WombatAtkTextElement, wombat_atk_text_element, wombat_atk_element_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, wombat_atk_text_element_text_init)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, wombat_atk_text_element_editable_text_init))

static void wombat_atk_text_element_finalize(GObject* object) {
  auto* element = reinterpret_cast<WombatAtkTextElement*>(object);
  if (element->told != nullptr) {
    element->told->edits.dispose();
    delete element->told;
    element->told = nullptr;
  }
  G_OBJECT_CLASS(wombat_atk_text_element_parent_class)->finalize(object);
}

static void wombat_atk_text_element_class_init(WombatAtkTextElementClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = wombat_atk_text_element_finalize;
}
static void wombat_atk_text_element_init(WombatAtkTextElement* element) { element->told = nullptr; }

static std::string elementText(gpointer object) {
  auto view = elementView(object);
  const auto* text = dynamic_cast<const wombat::ui::TextView*>(view.get());
  return text != nullptr ? wombat::desktop::readableText(*text) : std::string();
}

static gchar* wombat_atk_text_element_get_text(AtkText* object, gint start, gint end) {
  const std::string text = elementText(object);
  const glong length = g_utf8_strlen(text.c_str(), -1);
  if (end < 0 || end > length) end = static_cast<gint>(length);
  if (start < 0) start = 0;
  if (start > end) start = end;
  return g_utf8_substring(text.c_str(), start, end);
}

static gint wombat_atk_text_element_get_character_count(AtkText* object) {
  return static_cast<gint>(g_utf8_strlen(elementText(object).c_str(), -1));
}

static gunichar wombat_atk_text_element_get_character_at_offset(AtkText* object, gint offset) {
  const std::string text = elementText(object);
  if (offset < 0 || offset >= g_utf8_strlen(text.c_str(), -1)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(text.c_str(), offset));
}

static gint wombat_atk_text_element_get_caret_offset(AtkText* object) {
  auto view = elementView(object);
  const auto* textView = dynamic_cast<const wombat::ui::TextView*>(view.get());
  return textView != nullptr ? wombat::desktop::caretOf(*textView) : -1;
}

// The text view of an element that may be edited now, else null.
static std::shared_ptr<wombat::ui::TextView> editableView(gpointer object) {
  auto view = std::dynamic_pointer_cast<wombat::ui::TextView>(elementView(object));
  return view && view->isEditable() ? view : nullptr;
}

// The byte where character `offset` of `text` starts; past the end, the end.
static std::size_t byteAtCharacter(const std::string& text, gint offset) {
  const glong length = g_utf8_strlen(text.c_str(), static_cast<gssize>(text.size()));
  const glong at = std::clamp<glong>(offset, 0, length);
  return static_cast<std::size_t>(g_utf8_offset_to_pointer(text.c_str(), at) - text.c_str());
}

static gboolean wombat_atk_text_element_set_caret_offset(AtkText* object, gint offset) {
  auto view = std::dynamic_pointer_cast<wombat::ui::TextView>(elementView(object));
  if (!view || !(view->isEditable() || view->isSelectable())) return FALSE;
  view->setSelectedRange(wombat::ui::TextRange{byteAtCharacter(elementText(object), offset), 0});
  return TRUE;
}

static void wombat_atk_text_element_text_init(AtkTextIface* iface) {
  iface->get_text = wombat_atk_text_element_get_text;
  iface->get_character_count = wombat_atk_text_element_get_character_count;
  iface->get_character_at_offset = wombat_atk_text_element_get_character_at_offset;
  iface->get_caret_offset = wombat_atk_text_element_get_caret_offset;
  iface->set_caret_offset = wombat_atk_text_element_set_caret_offset;
}

// Edits go through the text view's own typing calls, so its delegate is asked and told as for keys.
static void wombat_atk_text_element_set_text_contents(AtkEditableText* object, const gchar* contents) {
  auto view = editableView(object);
  if (!view || contents == nullptr || !g_utf8_validate(contents, -1, nullptr)) return;
  view->replace(wombat::ui::TextRange{0, view->text().size()}, contents);
}

static void wombat_atk_text_element_insert_text(AtkEditableText* object, const gchar* string, gint length,
                                                gint* position) {
  auto view = editableView(object);
  if (!view || string == nullptr || position == nullptr) return;
  // The length is the client's claim: the text still ends at its terminating zero.
  const std::size_t bytes = length < 0 ? std::strlen(string) : strnlen(string, static_cast<std::size_t>(length));
  const std::string inserted(string, bytes);
  if (!g_utf8_validate(inserted.data(), static_cast<gssize>(inserted.size()), nullptr)) return;
  const std::size_t at = byteAtCharacter(elementText(object), *position);
  if (view->replace(wombat::ui::TextRange{at, 0}, inserted)) {
    *position =
        static_cast<gint>(g_utf8_pointer_to_offset(view->text().c_str(), view->text().c_str() + at + inserted.size()));
  }
}

static void wombat_atk_text_element_delete_text(AtkEditableText* object, gint start, gint end) {
  auto view = editableView(object);
  if (!view) return;
  const std::string text = elementText(object);
  if (end < 0) end = static_cast<gint>(g_utf8_strlen(text.c_str(), -1));
  const std::size_t from = byteAtCharacter(text, start);
  const std::size_t to = byteAtCharacter(text, end);
  if (to > from) view->replace(wombat::ui::TextRange{from, to - from}, "");
}

static void wombat_atk_text_element_editable_text_init(AtkEditableTextIface* iface) {
  iface->set_text_contents = wombat_atk_text_element_set_text_contents;
  iface->insert_text = wombat_atk_text_element_insert_text;
  iface->delete_text = wombat_atk_text_element_delete_text;
}

}  // extern "C"

namespace wombat::desktop {

namespace {

GType rootType() { return wombat_atk_root_get_type(); }
GType elementType() { return wombat_atk_element_get_type(); }
GType textElementType() { return wombat_atk_text_element_get_type(); }

}  // namespace

void noteKeyboardFocus(GtkWidget* widget, const std::shared_ptr<ui::View>& view) {
  // A focus to tell makes the root, as GTK makes a focused widget's accessible object.
  if (view && widget != nullptr) gtk_widget_get_accessible(widget);
  for (Tree* tree : Listeners::shared().trees) {
    if (tree->widget == widget) tree->focus(view);
  }
}

void noteViewsChanged(GtkWidget* widget) {
  for (Tree* tree : Listeners::shared().trees) {
    if (tree->widget == widget) tree->refresh();
  }
}

AtkObject* makeAccessibleRoot(GtkWidget* widget, WindowsProvider windows) {
  auto* object = ATK_OBJECT(g_object_new(rootType(), nullptr));
  auto* tree = new Tree();
  tree->widget = widget;
  if (widget != nullptr) g_object_weak_ref(G_OBJECT(widget), &widgetGone, tree);
  tree->windows = std::move(windows);
  tree->root = object;
  reinterpret_cast<WombatAtkRoot*>(object)->tree = tree;
  atk_object_initialize(object, widget);
  atk_object_set_role(object, ATK_ROLE_FILLER);

  tree->announcer = ATK_OBJECT(g_object_new(wombat_atk_announcer_get_type(), nullptr));
  reinterpret_cast<WombatAtkAnnouncer*>(tree->announcer)->tree = tree;
  atk_object_set_role(tree->announcer, ATK_ROLE_NOTIFICATION);

  Listeners::shared().join(tree);
  return object;
}

}  // namespace wombat::desktop
