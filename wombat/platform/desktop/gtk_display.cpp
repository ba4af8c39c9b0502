#include "wombat/platform/desktop/gtk_display.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/desktop/glib_queue_source.h"
#include "wombat/platform/desktop/host_root_controller.h"
#include "wombat/platform/desktop/key_translation.h"
#include "wombat/platform/desktop/page_clip_box.h"
#include "wombat/platform/desktop/pass_through_window.h"
#include "wombat/platform/desktop/pointer_touches.h"
#include "wombat/platform/desktop/screen_damage.h"
#include "wombat/platform/desktop/text_editing.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/keyboard_tracker.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/render/render.h"
#include "wombat/platform/ui/responder.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/text_view.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"
#include "wombat/platform/web/web_view.h"
#include "wombat/platform/web/webkit_web_engine.h"

// The views layer: it draws the library's views and holds the live pages as its children, which
// GTK draws after (above) what it drew itself. A provider may give its accessible object.
typedef struct {
  GtkFixed parent;
} WombatViewsLayer;
typedef struct {
  GtkFixedClass parentClass;
} WombatViewsLayerClass;

G_DEFINE_TYPE(WombatViewsLayer, wombat_views_layer, GTK_TYPE_FIXED)

namespace wombat::desktop {
namespace {

GtkDisplay::AccessibleProvider& accessibleProvider() {
  static GtkDisplay::AccessibleProvider provider;
  return provider;
}

std::weak_ptr<GtkDisplay>& currentDisplay() {
  static std::weak_ptr<GtkDisplay> display;
  return display;
}

// Points a wheel notch scrolls the library's own scroll views.
constexpr double kWheelStep = 40;
// Below this opacity a view is not drawn and takes no events.
constexpr double kInvisible = 0.01;

web::WebKitWebEngine* liveEngine(const ui::View& view) {
  auto* page = dynamic_cast<const web::WebView*>(&view);
  return page && page->hasEngine() ? dynamic_cast<web::WebKitWebEngine*>(&page->engine()) : nullptr;
}

bool isLivePage(const ui::View& view) { return liveEngine(view) != nullptr; }

// The screen point of the top-left corner of `view`'s bounds (translations only).
ui::Point screenOrigin(const ui::View& view) {
  const ui::Rect bounds = view.bounds();
  const ui::Point inWindow = view.convert(ui::Point{bounds.x, bounds.y}, nullptr);
  auto window = view.window();
  return window ? window->convertToScreen(inWindow) : inWindow;
}

// Whether `view` and its ancestors are shown.
bool isShown(const ui::View& view) {
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= kInvisible) return false;
  }
  return true;
}

const ui::LayerPresentation* presentationOf(const ui::View& view, const ui::LayerPresentations* presentations) {
  if (!presentations) return nullptr;
  auto it = presentations->find(view.layer().get());
  return it == presentations->end() ? nullptr : &it->second;
}

// The screen point of the top-left corner of `view`'s bounds as this frame shows it: moved as far as
// the running animations move it and its ancestors (turns and scales are left out).
ui::Point shownOrigin(const ui::View& view, const ui::LayerPresentations* presentations) {
  ui::Point origin = screenOrigin(view);
  if (!presentations) return origin;
  for (const ui::View* v = &view; v; v = v->superview().get()) {
    if (const auto* shown = presentationOf(*v, presentations)) {
      origin = origin + (shown->position - v->layer()->position());
    }
  }
  return origin;
}

// `view`'s visible part on the screen: its bounds cut by every clipping ancestor, where this frame
// shows them.
ui::Rect visibleScreenRect(const ui::View& view, const ui::LayerPresentations* presentations = nullptr) {
  auto shownRect = [&](const ui::View& v) {
    const ui::Point o = shownOrigin(v, presentations);
    const auto* shown = presentationOf(v, presentations);
    const ui::Size size = shown ? shown->bounds.size() : v.bounds().size();
    return ui::Rect{o.x, o.y, size.width, size.height};
  };
  ui::Rect rect = shownRect(view);
  for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
    if (!ancestor->clipsToBounds() && ancestor->superview()) continue;
    const ui::Rect clip = shownRect(*ancestor);
    const double x1 = std::max(rect.x, clip.x), y1 = std::max(rect.y, clip.y);
    const double x2 = std::min(rect.x + rect.width, clip.x + clip.width);
    const double y2 = std::min(rect.y + rect.height, clip.y + clip.height);
    rect = {x1, y1, std::max(0.0, x2 - x1), std::max(0.0, y2 - y1)};
  }
  return rect;
}

// The pixels a screen rect touches, in the widgets' coordinates.
WidgetRect widgetRectOf(const ui::Rect& rect) {
  const int x1 = static_cast<int>(std::floor(rect.x)), y1 = static_cast<int>(std::floor(rect.y));
  const int x2 = static_cast<int>(std::ceil(rect.x + rect.width));
  const int y2 = static_cast<int>(std::ceil(rect.y + rect.height));
  return {x1, y1, std::max(0, x2 - x1), std::max(0, y2 - y1)};
}

// Draws `view`'s subtree at its place on the screen, when it meets the clip; animated layers where
// `options.presentations` shows them.
void drawAtScreenPlace(cairo_t* cr, const ui::View& view, const ui::RenderOptions& options) {
  const ui::LayerPresentation* shown = presentationOf(view, options.presentations);
  if (view.isHidden() || (shown ? shown->opacity : view.alpha()) <= kInvisible) return;
  const ui::Point origin = shownOrigin(view, options.presentations);
  const ui::Rect bounds = view.bounds();
  double clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
  cairo_clip_extents(cr, &clipX1, &clipY1, &clipX2, &clipY2);
  const ui::Rect clip{clipX1, clipY1, clipX2 - clipX1, clipY2 - clipY1};
  if (!shown && view.transform() == ui::AffineTransform::identity() &&
      !clip.intersects(ui::Rect{origin.x, origin.y, bounds.width, bounds.height})) {
    return;
  }
  cairo_save(cr);
  cairo_translate(cr, origin.x - bounds.x, origin.y - bounds.y);
  // The view's own opacity is drawInto's.
  ui::drawInto(cr, view, options);
  cairo_restore(cr);
}

void collectPages(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<web::WebView>>& pages) {
  if (view->isHidden() || view->alpha() <= kInvisible) return;
  if (isLivePage(*view)) {
    pages.push_back(std::static_pointer_cast<web::WebView>(view));
    return;
  }
  for (const auto& sub : view->subviews()) collectPages(sub, pages);
}

class GtkClipboardAccess final : public ClipboardAccess {
 public:
  void setText(const std::string& text) override {
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text.data(), static_cast<gint>(text.size()));
  }
  void requestText(std::function<void(std::optional<std::string>)> done) override {
    auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
    gtk_clipboard_request_text(
        gtk_clipboard_get(GDK_SELECTION_CLIPBOARD),
        [](GtkClipboard*, const gchar* text, gpointer data) {
          std::unique_ptr<std::function<void(std::optional<std::string>)>> own(
              static_cast<std::function<void(std::optional<std::string>)>*>(data));
          (*own)(text ? std::optional<std::string>(text) : std::nullopt);
        },
        callback);
  }
};

}  // namespace

struct GtkDisplay::Impl {
  runloop::MainQueue* queue = nullptr;
  GtkWindow* toplevel = nullptr;
  GtkWidget* hostChild = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* viewsLayer = nullptr;
  GtkWidget* pagesLayer = nullptr;
  GtkWidget* overLayer = nullptr;
  GtkIMContext* im = nullptr;
  std::vector<gulong> toplevelHandlers;
  std::unique_ptr<GlibQueueSource> loop;
  std::uint64_t passObserver = 0;
  std::uint64_t beforeWait = 0;
  std::shared_ptr<PassThroughWindow> hostWindow;
  PointerTouches touches;
  TextEditing editing;
  GtkClipboardAccess clipboard;
  // Who took the mouse button that is down: the press decides for the whole click.
  std::optional<PointerOwner> mouseOwner;
  std::map<int, PointerOwner> touchOwners;
  std::function<bool(ui::TextView&)> onReturn;
  std::function<bool()> onEscape;
  struct Page {
    std::weak_ptr<web::WebView> view;
    web::WebKitWebEngine* engine;
    GtkWidget* widget;
    // Holds the page in the pages layer, cut to what its clipping superviews show of it.
    GtkWidget* clipBox;
  };
  // The pages shown live, in drawing order.
  std::vector<Page> pages;
  // What was on screen at the last redraw, to notice windows shown or hidden between passes.
  std::vector<const ui::Window*> lastWindows;
  bool redrawPosted = false;
  ui::Size screenSize{-1, -1};
  std::unique_ptr<ScreenDamage> damage;
  // Where the caret or selection was last drawn, and of what, to redraw it when only it changed.
  struct Caret {
    const ui::View* view = nullptr;
    ui::TextRange range;
    ui::Rect area;
    friend bool operator==(const Caret&, const Caret&) = default;
  } lastCaret;
  // The frame clock's tick while animations run, what they show in the frame being drawn, and
  // where they were drawn in the last one.
  guint tick = 0;
  ui::LayerPresentations presentations;
  std::vector<ui::Rect> animatedAreas;

  const ui::LayerPresentations* shownPresentations() const { return presentations.empty() ? nullptr : &presentations; }

  ui::RenderOptions drawingOptions() const {
    ui::RenderOptions options;
    options.presentations = shownPresentations();
    return options;
  }

  std::shared_ptr<ui::TextView> editedText() const {
    auto text = std::dynamic_pointer_cast<ui::TextView>(ui::Responder::currentFirstResponder());
    if (!text || !text->window() || !isShown(*text)) return nullptr;
    return text;
  }

  std::optional<ui::Point> screenPointOf(GdkEvent* event) const {
    gdouble rootX = 0, rootY = 0;
    if (!gdk_event_get_root_coords(event, &rootX, &rootY)) return std::nullopt;
    GdkWindow* window = gtk_widget_get_window(overlay);
    if (!window) return std::nullopt;
    gint originX = 0, originY = 0;
    gdk_window_get_origin(window, &originX, &originY);
    if (!gtk_widget_get_has_window(overlay)) {
      GtkAllocation allocation;
      gtk_widget_get_allocation(overlay, &allocation);
      originX += allocation.x;
      originY += allocation.y;
    }
    return ui::Point{rootX - originX, rootY - originY};
  }

  void setNeedsRedraw() {
    if (redrawPosted) return;
    redrawPosted = true;
    // After the events of this turn and the pass they cause: one placement and one redraw.
    queue->post([this] {
      redrawPosted = false;
      ui::LayoutCycle::runPendingPass();
      redrawNow();
    });
  }

  void redrawNow() {
    placePages();
    const auto windows = ui::WindowList::shared().windows();
    lastWindows.clear();
    for (const auto& window : windows) lastWindows.push_back(window.get());
    for (const ui::Rect& area : damage->take(windows)) invalidate(area);
    const Caret now = caretNow();
    if (now != lastCaret) {
      invalidate(lastCaret.area);
      invalidate(now.area);
      lastCaret = now;
    }
  }

  // Has GTK redraw `area` of the screen in its next frame, under the pages and over them.
  void invalidate(const ui::Rect& area) {
    const WidgetRect r = widgetRectOf(area);
    if (r.width <= 0 || r.height <= 0) return;
    gtk_widget_queue_draw_area(viewsLayer, r.x, r.y, r.width, r.height);
    gtk_widget_queue_draw_area(overLayer, r.x, r.y, r.width, r.height);
  }

  Caret caretNow() const {
    auto text = editedText();
    if (!text || !text->isEditable()) return {};
    return Caret{text.get(), text->selectedRange().value_or(ui::TextRange{text->text().size(), 0}),
                 visibleScreenRect(*text)};
  }

  // While an animation runs, each frame of GDK's clock runs the pass its changes asked for and
  // redraws what the animations show and what the pass damaged; the tick ends with the last
  // animation of a view still there.
  void animationStarted() {
    if (tick != 0) return;
    tick = gtk_widget_add_tick_callback(viewsLayer, &Impl::frameTick, this, nullptr);
  }

  static gboolean frameTick(GtkWidget*, GdkFrameClock*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    ui::LayoutCycle::runPendingPass();
    const bool animating = impl->presentAnimations();
    impl->redrawNow();
    if (animating) return G_SOURCE_CONTINUE;
    impl->tick = 0;
    return G_SOURCE_REMOVE;
  }

  // Takes what the running animations show now for this frame and redraws where they were and are;
  // false when none animates a view that is still there.
  bool presentAnimations() {
    const auto changes = ui::Animator::shared().presentationAt(queue->clock().now());
    presentations = ui::layerPresentations(changes);
    for (const ui::Rect& area : animatedAreas) invalidate(area);
    animatedAreas.clear();
    for (const auto& [window, area] : ui::animatedAreas(changes)) {
      if (window->isHidden()) continue;
      const ui::Rect place = screenRectOf(*window, area.intersection(window->bounds()));
      animatedAreas.push_back(place);
      invalidate(place);
    }
    return std::any_of(changes.begin(), changes.end(), [](const ui::PresentedChange& c) { return !c.view.expired(); });
  }

  void noticeWindowChanges() {
    const auto windows = ui::WindowList::shared().windows();
    bool same = windows.size() == lastWindows.size();
    for (std::size_t i = 0; same && i < windows.size(); ++i) same = windows[i].get() == lastWindows[i];
    if (!same) setNeedsRedraw();
  }

  // Moves each shown page's widget to its view's frame, cut to what its clipping superviews show of
  // it, and the others back offscreen.
  void placePages() {
    std::vector<std::shared_ptr<web::WebView>> shown;
    for (const auto& window : ui::WindowList::shared().windows()) {
      if (window->alpha() > kInvisible) collectPages(window, shown);
    }
    std::vector<Page> placed;
    for (const auto& view : shown) {
      auto* engine = liveEngine(*view);
      auto* widget = static_cast<GtkWidget*>(engine->nativeView());
      auto known = std::find_if(pages.begin(), pages.end(), [&](const Page& p) { return p.widget == widget; });
      GtkWidget* box = known != pages.end() ? known->clipBox : newPageClipBox();
      // Where this frame shows it: a page moves with its screen's animation.
      const ui::Point origin = shownOrigin(*view, shownPresentations());
      const ui::Size size = view->bounds().size();
      const ui::Rect visible = visibleScreenRect(*view, shownPresentations());
      placePageInClipBox(pagesLayer, box, widget, widgetRectOf(visible), widgetRectOf(ui::Rect{origin, size}));
      placed.push_back(Page{view, engine, widget, box});
    }
    for (const auto& page : pages) {
      const bool still =
          std::any_of(placed.begin(), placed.end(), [&](const Page& p) { return p.widget == page.widget; });
      if (still) continue;
      // A page whose view ended was taken away by its engine; its box goes with it.
      if (page.view.lock()) page.engine->returnNativeView();
      gtk_container_remove(GTK_CONTAINER(pagesLayer), page.clipBox);
    }
    pages = std::move(placed);
  }

  void returnAllPages() {
    for (const auto& page : pages) {
      if (page.view.lock()) page.engine->returnNativeView();
      gtk_container_remove(GTK_CONTAINER(pagesLayer), page.clipBox);
    }
    pages.clear();
  }

  void onAllocation(int width, int height) {
    const ui::Size size{static_cast<double>(width), static_cast<double>(height)};
    auto& screen = ui::Screen::main();
    screen.setScale(gtk_widget_get_scale_factor(overlay));
    if (size == screenSize) return;
    const ui::Rect old = screen.bounds();
    screenSize = size;
    const ui::Rect bounds{0, 0, size.width, size.height};
    screen.setBounds(bounds);
    // Windows that filled the old screen fill the new one (the view layer lays them out again).
    for (const auto& window : ui::WindowList::shared().windows()) {
      if (window->frame() == old || window.get() == hostWindow.get()) window->setFrame(bounds);
    }
    if (hostWindow->frame() != bounds) hostWindow->setFrame(bounds);
    setNeedsRedraw();
  }

  void drawViews(cairo_t* cr) {
    const ui::RenderOptions options = drawingOptions();
    for (const auto& window : ui::WindowList::shared().windows()) drawAtScreenPlace(cr, *window, options);
  }

  // Over each live page: what is drawn after it (later siblings up its ancestors, higher windows).
  void drawOverPages(cairo_t* cr) {
    const auto windows = ui::WindowList::shared().windows();
    const ui::RenderOptions options = drawingOptions();
    for (const auto& page : pages) {
      auto view = page.view.lock();
      if (!view) continue;
      const ui::Rect clip = visibleScreenRect(*view, shownPresentations());
      if (clip.width <= 0 || clip.height <= 0) continue;
      cairo_save(cr);
      cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
      cairo_clip(cr);
      std::shared_ptr<ui::View> child = view;
      for (auto parent = view->superview(); parent; child = parent, parent = parent->superview()) {
        const auto& siblings = parent->subviews();
        auto it = std::find(siblings.begin(), siblings.end(), child);
        if (it == siblings.end()) continue;
        for (++it; it != siblings.end(); ++it) drawAtScreenPlace(cr, **it, options);
      }
      auto own = std::find(windows.begin(), windows.end(), view->window());
      if (own != windows.end()) {
        for (++own; own != windows.end(); ++own) drawAtScreenPlace(cr, **own, options);
      }
      cairo_restore(cr);
    }
    drawCaret(cr);
  }

  void drawCaret(cairo_t* cr) {
    auto text = editedText();
    if (!text || !text->isEditable()) return;
    const auto range = text->selectedRange().value_or(ui::TextRange{text->text().size(), 0});
    const ui::Point origin = shownOrigin(*text, shownPresentations());
    const ui::Rect clip = visibleScreenRect(*text, shownPresentations());
    cairo_save(cr);
    cairo_rectangle(cr, clip.x, clip.y, clip.width, clip.height);
    cairo_clip(cr);
    if (range.length > 0) {
      const ui::Rect from = text->caretRect(range.location);
      const ui::Rect to = text->caretRect(range.end());
      const double offsetX = origin.x - text->bounds().x, offsetY = origin.y - text->bounds().y;
      cairo_set_source_rgba(cr, 0.2, 0.45, 0.95, 0.3);
      if (std::abs(from.y - to.y) < 1) {
        cairo_rectangle(cr, offsetX + from.x, offsetY + from.y, to.x - from.x, from.height);
      } else {
        const double left = text->textContainerInset().left,
                     right = text->bounds().width - text->textContainerInset().right;
        cairo_rectangle(cr, offsetX + from.x, offsetY + from.y, right - from.x, from.height);
        cairo_rectangle(cr, offsetX + left, offsetY + from.y + from.height, right - left, to.y - from.y - from.height);
        cairo_rectangle(cr, offsetX + left, offsetY + to.y, to.x - left, to.height);
      }
      cairo_fill(cr);
    } else {
      const ui::Rect caret = text->caretRect(range.location);
      cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
      cairo_rectangle(cr, origin.x - text->bounds().x + caret.x, origin.y - text->bounds().y + caret.y, 1.5,
                      caret.height);
      cairo_fill(cr);
    }
    cairo_restore(cr);
  }

  // The pointer and touches ----------------------------------------------------------------------

  gboolean onPointer(GdkEvent* event) {
    const auto point = screenPointOf(event);
    if (!point) return FALSE;
    const double time = gdk_event_get_time(event) / 1000.0;
    switch (event->type) {
      case GDK_BUTTON_PRESS: {
        if (event->button.button != 1) return ownsPoint(*point) && !mouseOwner;
        if (mouseOwner == PointerOwner::views) touches.release(0, *point, time);
        mouseOwner = touches.press(0, *point, time, &isLivePage);
        if (*mouseOwner == PointerOwner::views) {
          setNeedsRedraw();
          return TRUE;
        }
        // A click into a page or the host ends the views' editing, as a tap outside would.
        if (auto text = editedText()) text->resignFirstResponder();
        return FALSE;
      }
      case GDK_2BUTTON_PRESS:
      case GDK_3BUTTON_PRESS:
        return mouseOwner == PointerOwner::views;
      case GDK_MOTION_NOTIFY:
        if (mouseOwner == PointerOwner::views) {
          touches.move(0, *point, time);
          setNeedsRedraw();
          return TRUE;
        }
        return FALSE;
      case GDK_BUTTON_RELEASE: {
        if (event->button.button != 1) return ownsPoint(*point) && !mouseOwner;
        const auto owner = mouseOwner;
        mouseOwner.reset();
        if (owner != PointerOwner::views) return FALSE;
        auto touched = touches.touchedView(0);
        touches.release(0, *point, time);
        focusTextOf(touched);
        setNeedsRedraw();
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  gboolean onTouch(GdkEvent* event) {
    const auto point = screenPointOf(event);
    if (!point) return FALSE;
    const double time = gdk_event_get_time(event) / 1000.0;
    // Sequence 0 is the mouse; a touch's sequence pointer is unique while the finger is down.
    const int sequence = static_cast<int>(reinterpret_cast<std::uintptr_t>(event->touch.sequence) & 0x7fffffff) | 1;
    switch (event->type) {
      case GDK_TOUCH_BEGIN: {
        const auto owner = touches.press(sequence, *point, time, &isLivePage);
        touchOwners[sequence] = owner;
        if (owner != PointerOwner::views) return FALSE;
        setNeedsRedraw();
        return TRUE;
      }
      case GDK_TOUCH_UPDATE:
        if (touchOwners[sequence] != PointerOwner::views) return FALSE;
        touches.move(sequence, *point, time);
        setNeedsRedraw();
        return TRUE;
      case GDK_TOUCH_END:
      case GDK_TOUCH_CANCEL: {
        const auto owner = touchOwners[sequence];
        touchOwners.erase(sequence);
        if (owner != PointerOwner::views) return FALSE;
        auto touched = touches.touchedView(sequence);
        touches.release(sequence, *point, time);
        if (event->type == GDK_TOUCH_END) focusTextOf(touched);
        setNeedsRedraw();
        return TRUE;
      }
      default:
        return FALSE;
    }
  }

  gboolean onScroll(GdkEvent* event) {
    const auto point = screenPointOf(event);
    if (!point) return FALSE;
    double dx = 0, dy = 0;
    switch (event->scroll.direction) {
      case GDK_SCROLL_UP:
        dy = -kWheelStep;
        break;
      case GDK_SCROLL_DOWN:
        dy = kWheelStep;
        break;
      case GDK_SCROLL_LEFT:
        dx = -kWheelStep;
        break;
      case GDK_SCROLL_RIGHT:
        dx = kWheelStep;
        break;
      case GDK_SCROLL_SMOOTH:
        dx = event->scroll.delta_x * kWheelStep;
        dy = event->scroll.delta_y * kWheelStep;
        break;
    }
    auto [window, hit] = ui::WindowList::shared().hitTest(*point);
    if (!window) return FALSE;
    for (auto view = hit; view; view = view->superview()) {
      if (isLivePage(*view)) return FALSE;  // the page scrolls itself
    }
    if (scrollViewsAt(*point, dx, dy, &isLivePage)) setNeedsRedraw();
    return TRUE;
  }

  bool ownsPoint(ui::Point point) const {
    auto [window, hit] = ui::WindowList::shared().hitTest(point);
    if (!window) return false;
    for (auto view = hit; view; view = view->superview()) {
      if (isLivePage(*view)) return false;
    }
    return true;
  }

  // A click that ends on a text view gives it the keyboard, with the caret at the end.
  void focusTextOf(const std::shared_ptr<ui::View>& touched) {
    for (auto view = touched; view; view = view->superview()) {
      auto text = std::dynamic_pointer_cast<ui::TextView>(view);
      if (!text) continue;
      if (!text->isEditable() || !text->canBecomeFirstResponder()) return;
      if (ui::Responder::currentFirstResponder() != text) {
        if (text->becomeFirstResponder()) {
          text->setSelectedRange(ui::TextRange{text->text().size(), 0});
          gtk_im_context_focus_in(im);
          gtk_im_context_reset(im);
        }
      }
      return;
    }
  }

  // Keys ---------------------------------------------------------------------------------------

  gboolean onKey(GdkEvent* event) {
    auto text = editedText();
    const bool canEdit = text && text->isEditable();
    if (canEdit && gtk_im_context_filter_keypress(im, &event->key)) {
      setNeedsRedraw();
      return TRUE;
    }
    if (event->type != GDK_KEY_PRESS) return canEdit;
    const KeyCommand command = translateKey(event->key.keyval, event->key.state);
    switch (command.kind) {
      case KeyCommand::Kind::none:
        return FALSE;
      case KeyCommand::Kind::escape:
        if (onEscape && onEscape()) {
          setNeedsRedraw();
          return TRUE;
        }
        return FALSE;
      case KeyCommand::Kind::enter:
        if (!canEdit) return FALSE;
        if (!command.shift && onReturn && onReturn(*text)) {
          setNeedsRedraw();
          return TRUE;
        }
        applyEdit(*text, EditKey::newline, false);
        return TRUE;
      case KeyCommand::Kind::edit: {
        if (!text) return FALSE;
        const bool used = applyEdit(*text, command.edit, command.shift);
        // Copying with nothing selected here lets a page with a selection copy its own.
        return used || (command.edit != EditKey::copy && command.edit != EditKey::cut);
      }
      case KeyCommand::Kind::text:
        if (!canEdit) return FALSE;
        editing.type(*text, command.text);
        setNeedsRedraw();
        return TRUE;
    }
    return FALSE;
  }

  bool applyEdit(ui::TextView& text, EditKey key, bool shift) {
    const bool used = editing.apply(text, key, shift, &clipboard);
    setNeedsRedraw();
    return used;
  }

  void onCommit(const gchar* committed) {
    if (auto text = editedText(); text && committed && *committed) {
      editing.type(*text, committed);
      setNeedsRedraw();
    }
  }

  // GTK's signals ---------------------------------------------------------------------------------

  // Sees every event of the process before GTK does: the library takes those of its window that
  // its views claim, and GTK delivers the rest as usual.
  static void filterEvent(GdkEvent* event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(impl->toplevel));
    const bool ours = own && event->any.window && gdk_window_get_toplevel(event->any.window) == own;
    if (ours && impl->claims(event)) return;
    gtk_main_do_event(event);
  }

  gboolean claims(GdkEvent* event) {
    Impl* impl = this;
    switch (event->type) {
      case GDK_BUTTON_PRESS:
      case GDK_2BUTTON_PRESS:
      case GDK_3BUTTON_PRESS:
      case GDK_BUTTON_RELEASE:
      case GDK_MOTION_NOTIFY:
        // A touchscreen's emulated pointer repeats its touch events: they are taken as touches.
        if (gdk_event_get_pointer_emulated(event)) return FALSE;
        return impl->onPointer(event);
      case GDK_TOUCH_BEGIN:
      case GDK_TOUCH_UPDATE:
      case GDK_TOUCH_END:
      case GDK_TOUCH_CANCEL:
        return impl->onTouch(event);
      case GDK_SCROLL:
        return impl->onScroll(event);
      case GDK_KEY_PRESS:
      case GDK_KEY_RELEASE:
        return impl->onKey(event);
      default:
        return FALSE;
    }
  }

  static gboolean drawViewsLayer(GtkWidget*, cairo_t* cr, gpointer data) {
    static_cast<Impl*>(data)->drawViews(cr);
    return FALSE;
  }

  static gboolean drawOverLayer(GtkWidget*, cairo_t* cr, gpointer data) {
    static_cast<Impl*>(data)->drawOverPages(cr);
    return FALSE;
  }

  static void allocated(GtkWidget*, GdkRectangle* allocation, gpointer data) {
    static_cast<Impl*>(data)->onAllocation(allocation->width, allocation->height);
  }

  static void scaleChanged(GObject*, GParamSpec*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    ui::Screen::main().setScale(gtk_widget_get_scale_factor(impl->overlay));
    gtk_widget_queue_draw(impl->overlay);
    impl->setNeedsRedraw();
  }

  // The layers only draw: every event passes through them (to the pages and the host's widgets),
  // as the toplevel's capture decides first who takes it.
  static void makeInputTransparent(GtkWidget* widget, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_has_window(widget)) return;
    gdk_window_set_pass_through(window, TRUE);
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(window, none, 0, 0);
    cairo_region_destroy(none);
  }

  static void toplevelRealized(GtkWidget* widget, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    gtk_im_context_set_client_window(impl->im, gtk_widget_get_window(widget));
  }

  static void focusIn(GtkWidget*, GdkEvent*, gpointer data) { gtk_im_context_focus_in(static_cast<Impl*>(data)->im); }
  static void focusOut(GtkWidget*, GdkEvent*, gpointer data) { gtk_im_context_focus_out(static_cast<Impl*>(data)->im); }
  static void committed(GtkIMContext*, gchar* text, gpointer data) { static_cast<Impl*>(data)->onCommit(text); }
};

}  // namespace wombat::desktop

static AtkObject* wombatViewsLayerAccessible(GtkWidget* widget) {
  // The provider's object is made once and lives as long as the widget.
  static const char* const kKey = "wombat-accessible";
  if (auto* kept = static_cast<AtkObject*>(g_object_get_data(G_OBJECT(widget), kKey))) return kept;
  if (const auto& provider = wombat::desktop::accessibleProvider()) {
    if (AtkObject* object = provider(widget)) {
      g_object_set_data_full(G_OBJECT(widget), kKey, object, g_object_unref);
      return object;
    }
  }
  return GTK_WIDGET_CLASS(wombat_views_layer_parent_class)->get_accessible(widget);
}

static void wombat_views_layer_class_init(WombatViewsLayerClass* klass) {
  GTK_WIDGET_CLASS(klass)->get_accessible = &wombatViewsLayerAccessible;
}

static void wombat_views_layer_init(WombatViewsLayer*) {}

namespace wombat::desktop {

std::shared_ptr<GtkDisplay> GtkDisplay::attach(GtkWindow* window, runloop::MainQueue& queue) {
  if (!window || currentDisplay().lock()) return nullptr;
  auto impl = std::make_unique<Impl>();
  Impl* d = impl.get();
  d->queue = &queue;
  d->toplevel = window;
  g_object_ref(window);

  d->overlay = gtk_overlay_new();
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window))) {
    d->hostChild = child;
    g_object_ref(child);
    gtk_container_remove(GTK_CONTAINER(window), child);
    gtk_container_add(GTK_CONTAINER(d->overlay), child);
  }
  d->viewsLayer = GTK_WIDGET(g_object_new(wombat_views_layer_get_type(), nullptr));
  d->pagesLayer = d->viewsLayer;
  d->overLayer = gtk_drawing_area_new();
  for (GtkWidget* layer : {d->viewsLayer, d->overLayer}) {
    gtk_widget_set_halign(layer, GTK_ALIGN_FILL);
    gtk_widget_set_valign(layer, GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(d->overlay), layer);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(d->overlay), layer, TRUE);
    g_signal_connect_after(layer, "realize", G_CALLBACK(&Impl::makeInputTransparent), nullptr);
  }
  g_signal_connect(d->viewsLayer, "draw", G_CALLBACK(&Impl::drawViewsLayer), d);
  g_signal_connect(d->overLayer, "draw", G_CALLBACK(&Impl::drawOverLayer), d);
  g_signal_connect(d->overlay, "size-allocate", G_CALLBACK(&Impl::allocated), d);
  g_signal_connect(d->overlay, "notify::scale-factor", G_CALLBACK(&Impl::scaleChanged), d);
  gtk_container_add(GTK_CONTAINER(window), d->overlay);
  gtk_widget_show(d->overlay);
  gtk_widget_show(d->viewsLayer);
  gtk_widget_show(d->overLayer);

  d->im = gtk_im_multicontext_new();
  g_signal_connect(d->im, "commit", G_CALLBACK(&Impl::committed), d);
  GtkWidget* top = GTK_WIDGET(window);
  const gint mask = GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                    GDK_SMOOTH_SCROLL_MASK | GDK_TOUCH_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK;
  gtk_widget_add_events(top, mask);
  if (GdkWindow* gdkWindow = gtk_widget_get_window(top)) {
    gdk_window_set_events(gdkWindow, static_cast<GdkEventMask>(gdk_window_get_events(gdkWindow) | mask));
    gtk_im_context_set_client_window(d->im, gdkWindow);
  }
  gdk_event_handler_set(&Impl::filterEvent, d, nullptr);
  d->toplevelHandlers.push_back(g_signal_connect(top, "realize", G_CALLBACK(&Impl::toplevelRealized), d));
  d->toplevelHandlers.push_back(g_signal_connect(top, "focus-in-event", G_CALLBACK(&Impl::focusIn), d));
  d->toplevelHandlers.push_back(g_signal_connect(top, "focus-out-event", G_CALLBACK(&Impl::focusOut), d));

  // The screen is the host's window from now on.
  gint width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  ui::Screen::main().setBounds(ui::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
  ui::Screen::main().setScale(gtk_widget_get_scale_factor(top));
  d->screenSize = {static_cast<double>(width), static_cast<double>(height)};
  ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::mac);
  d->hostWindow = std::make_shared<PassThroughWindow>(ui::Screen::main().bounds());
  // The host's window is the application's key window, as an app's own window is: pop-up cards
  // present over its root, and it is key again whenever the chat's window goes.
  ui::setRootViewController(*d->hostWindow, std::make_shared<HostRootController>());
  d->hostWindow->makeKeyAndVisible();

  d->loop = std::make_unique<GlibQueueSource>(queue);
  d->damage = std::make_unique<ScreenDamage>([d] { d->setNeedsRedraw(); });
  ui::Animator::shared().setStartObserver([d] { d->animationStarted(); });
  if (ui::Animator::shared().hasRunningAnimations()) d->animationStarted();
  d->passObserver =
      ui::LayoutCycle::addPassObserver([d](const std::vector<std::shared_ptr<ui::View>>&) { d->setNeedsRedraw(); });
  d->beforeWait = queue.addBeforeWait([d] { d->noticeWindowChanges(); });

  std::shared_ptr<GtkDisplay> display(new GtkDisplay(std::move(impl)));
  currentDisplay() = display;
  display->setNeedsRedraw();
  return display;
}

std::shared_ptr<GtkDisplay> GtkDisplay::current() { return currentDisplay().lock(); }

GtkDisplay::GtkDisplay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GtkDisplay::~GtkDisplay() {
  Impl* d = impl_.get();
  d->touches.cancelAll(0);
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
  ui::LayoutCycle::removePassObserver(d->passObserver);
  d->queue->removeBeforeWait(d->beforeWait);
  d->returnAllPages();
  ui::Animator::shared().setStartObserver({});
  if (d->tick != 0) gtk_widget_remove_tick_callback(d->viewsLayer, d->tick);
  d->damage.reset();
  for (gulong handler : d->toplevelHandlers) g_signal_handler_disconnect(d->toplevel, handler);
  g_signal_handlers_disconnect_by_data(d->overlay, d);
  g_signal_handlers_disconnect_by_data(d->viewsLayer, d);
  g_signal_handlers_disconnect_by_data(d->overLayer, d);
  g_signal_handlers_disconnect_by_data(d->im, d);
  g_object_unref(d->im);
  if (d->hostChild) {
    gtk_container_remove(GTK_CONTAINER(d->overlay), d->hostChild);
  }
  gtk_container_remove(GTK_CONTAINER(d->toplevel), d->overlay);
  if (d->hostChild) {
    gtk_container_add(GTK_CONTAINER(d->toplevel), d->hostChild);
    g_object_unref(d->hostChild);
  }
  d->hostWindow->setHidden(true);
  ui::setRootViewController(*d->hostWindow, nullptr);
  d->loop.reset();
  g_object_unref(d->toplevel);
}

std::shared_ptr<ui::Window> GtkDisplay::hostWindow() const { return impl_->hostWindow; }

void GtkDisplay::setReturnKeyHandler(std::function<bool(ui::TextView&)> handler) {
  impl_->onReturn = std::move(handler);
}
void GtkDisplay::setEscapeHandler(std::function<bool()> handler) { impl_->onEscape = std::move(handler); }
GtkWidget* GtkDisplay::viewsWidget() const { return impl_->viewsLayer; }
void GtkDisplay::setAccessibleProvider(AccessibleProvider provider) { accessibleProvider() = std::move(provider); }
void GtkDisplay::setNeedsRedraw() { impl_->setNeedsRedraw(); }

}  // namespace wombat::desktop
