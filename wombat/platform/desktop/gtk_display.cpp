#include "wombat/platform/desktop/gtk_display.h"

#include <gtk/gtk.h>

#include <vector>

#include "wombat/platform/desktop/atk_view_tree.h"
#include "wombat/platform/desktop/control_focus.h"
#include "wombat/platform/desktop/display_input.h"
#include "wombat/platform/desktop/display_painter.h"
#include "wombat/platform/desktop/frame_animation.h"
#include "wombat/platform/desktop/glib_queue_source.h"
#include "wombat/platform/desktop/host_root_controller.h"
#include "wombat/platform/desktop/keyboard_owner.h"
#include "wombat/platform/desktop/live_pages.h"
#include "wombat/platform/desktop/pass_through_window.h"
#include "wombat/platform/desktop/screen_damage.h"
#include "wombat/platform/desktop/views_layer.h"
#include "wombat/platform/runloop/cancellation.h"
#include "wombat/platform/ui/layout_cycle.h"
#include "wombat/platform/ui/screen.h"
#include "wombat/platform/ui/window.h"
#include "wombat/platform/ui/window_root.h"

namespace wombat::desktop {
namespace {

// A weak pointer only: the display belongs to whoever attached it, never to a static.
std::weak_ptr<GtkDisplay>& currentDisplay() {
  static auto* display = new std::weak_ptr<GtkDisplay>();
  return *display;
}

// What attaching changes in the view layer's process-wide state, to give it back on detaching.
struct ScreenState {
  ui::Rect bounds;
  double scale = 1;
  ui::UserInterfaceIdiom idiom = ui::UserInterfaceIdiom::unspecified;

  static ScreenState now() {
    return {ui::Screen::main().bounds(), ui::Screen::main().scale(), ui::Device::current().userInterfaceIdiom()};
  }
  void restore() const {
    ui::Screen::main().setBounds(bounds);
    ui::Screen::main().setScale(scale);
    ui::Device::current().setUserInterfaceIdiom(idiom);
  }
};

}  // namespace

struct GtkDisplay::Impl {
  runloop::MainQueue* queue = nullptr;
  // Each widget is held by a reference of ours until the display detaches.
  GtkWindow* toplevel = nullptr;
  GtkWidget* hostChild = nullptr;
  GtkWidget* overlay = nullptr;
  GtkWidget* viewsLayer = nullptr;
  GtkWidget* overLayer = nullptr;
  std::vector<gulong> toplevelHandlers;
  ScreenState before;
  std::shared_ptr<PassThroughWindow> hostWindow;
  std::unique_ptr<GlibQueueSource> loop;
  std::unique_ptr<ScreenDamage> damage;
  std::unique_ptr<LivePages> pages;
  std::unique_ptr<DisplayPainter> painter;
  std::unique_ptr<FrameAnimation> animation;
  std::unique_ptr<KeyboardOwner> keyboard;
  std::unique_ptr<DisplayInput> input;
  std::unique_ptr<ControlFocus> focus;
  unsigned keySnooper = 0;
  std::uint64_t passObserver = 0;
  std::uint64_t beforeWait = 0;
  // Work posted to the queue runs only while this lives: detaching drops it.
  runloop::CancellationSource posted;
  bool redrawPosted = false;
  // What was on screen at the last redraw, to notice windows shown or hidden between passes.
  std::vector<const ui::Window*> lastWindows;
  ui::Size screenSize{-1, -1};
  std::function<void()> onWindowDestroyed;
  bool attached = false;

  void build(GtkWindow* window);
  void detach();

  void setNeedsRedraw() {
    if (!attached || redrawPosted) return;
    redrawPosted = true;
    // After the events of this turn and the pass they cause: one placement and one redraw.
    queue->post([this, alive = posted.token()] {
      if (alive.isCancelled()) return;
      redrawPosted = false;
      ui::LayoutCycle::runPendingPass();
      if (!attached) return;
      redrawNow();
      noteViewsChanged(viewsLayer);
    });
  }

  void redrawNow() {
    keyboard->update();
    focus->update();
    for (const ui::Rect& area : focus->takeRingDamage()) painter->invalidate(area);
    pages->place(animation->presentations());
    const auto windows = ui::WindowList::shared().windows();
    lastWindows.clear();
    for (const auto& window : windows) lastWindows.push_back(window.get());
    for (const ui::Rect& area : damage->take(windows)) painter->invalidate(area);
    painter->noticeCaret(input->editedText());
  }

  void noticeWindowChanges() {
    const auto windows = ui::WindowList::shared().windows();
    bool same = windows.size() == lastWindows.size();
    for (std::size_t i = 0; same && i < windows.size(); ++i) same = windows[i].get() == lastWindows[i];
    if (!same) setNeedsRedraw();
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

  // GTK's signals ---------------------------------------------------------------------------------

  bool ownsEvent(GdkEvent* event) const {
    GdkWindow* own = gtk_widget_get_window(GTK_WIDGET(toplevel));
    return attached && own && event->any.window && gdk_window_get_toplevel(event->any.window) == own;
  }

  // Sees every event of the process before GTK does: the library takes those of its window that
  // its views claim, and GTK delivers the rest as usual. Keys go on to GTK, to `snoopKey`.
  static void filterEvent(GdkEvent* event, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    const bool key = event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE;
    if (!key && impl->ownsEvent(event) && impl->input->claims(event)) return;
    gtk_main_do_event(event);
  }

  // GTK gives every key to ATK's key event listeners first, where a screen reader hears it and may
  // consume it (its own commands), and then to the key snoopers, before any widget: the library
  // takes the keys of its window here, as GTK's own widgets would only after the listeners.
  static gboolean snoopKey(GtkWidget*, GdkEventKey* key, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    auto* event = reinterpret_cast<GdkEvent*>(key);
    return impl->ownsEvent(event) && (impl->focus->claims(event) || impl->input->claims(event));
  }

  static gboolean drawViewsLayer(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->painter->drawViews(cr, impl->animation->presentations());
    return FALSE;
  }

  static gboolean drawOverLayer(GtkWidget*, cairo_t* cr, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->painter->drawOverPages(cr, impl->pages->shown(), impl->animation->presentations(), impl->input->editedText());
    if (auto ring = impl->focus->ringArea()) impl->painter->drawFocusRing(cr, *ring);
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
  // as the event filter decides first who takes it.
  static void makeInputTransparent(GtkWidget* widget, gpointer) {
    GdkWindow* window = gtk_widget_get_window(widget);
    if (!window || !gtk_widget_get_has_window(widget)) return;
    gdk_window_set_pass_through(window, TRUE);
    cairo_region_t* none = cairo_region_create();
    gdk_window_input_shape_combine_region(window, none, 0, 0);
    cairo_region_destroy(none);
  }

  static void toplevelRealized(GtkWidget*, gpointer data) { static_cast<Impl*>(data)->input->windowRealized(); }
  static gboolean focusIn(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Impl*>(data)->input->windowFocusChanged(true);
    return FALSE;
  }
  static gboolean focusOut(GtkWidget*, GdkEvent*, gpointer data) {
    static_cast<Impl*>(data)->input->windowFocusChanged(false);
    return FALSE;
  }

  // The window goes: the display detaches while its widgets are still whole (GTK destroys the
  // children after the handlers of `destroy` ran), then tells its owner.
  static void toplevelDestroyed(GtkWidget*, gpointer data) {
    auto* impl = static_cast<Impl*>(data);
    impl->detach();
    // The handler may release the display, and with it this object.
    auto handler = std::move(impl->onWindowDestroyed);
    if (handler) handler();
  }
};

void GtkDisplay::Impl::build(GtkWindow* window) {
  toplevel = GTK_WINDOW(g_object_ref(window));
  overlay = GTK_WIDGET(g_object_ref_sink(gtk_overlay_new()));
  // Moving the content out of the window drops GTK's focus: the host's focused widget gets it back
  // afterwards, so the keys the user types next still reach it.
  GtkWidget* hostFocus = gtk_window_get_focus(window);
  if (hostFocus) g_object_ref(hostFocus);
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(window))) {
    hostChild = GTK_WIDGET(g_object_ref(child));
    gtk_container_remove(GTK_CONTAINER(window), child);
    gtk_container_add(GTK_CONTAINER(overlay), child);
  }
  viewsLayer = GTK_WIDGET(g_object_ref_sink(newViewsLayer()));
  overLayer = GTK_WIDGET(g_object_ref_sink(gtk_drawing_area_new()));
  // The layer over the pages only paints (the focus ring, the caret, covers of pages): a reader has
  // nothing to read there, as in an empty box, and does not present it as a drawing area.
  atk_object_set_role(gtk_widget_get_accessible(overLayer), ATK_ROLE_FILLER);
  for (GtkWidget* layer : {viewsLayer, overLayer}) {
    gtk_widget_set_halign(layer, GTK_ALIGN_FILL);
    gtk_widget_set_valign(layer, GTK_ALIGN_FILL);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), layer);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), layer, TRUE);
    g_signal_connect_after(layer, "realize", G_CALLBACK(&Impl::makeInputTransparent), nullptr);
  }
  g_signal_connect(viewsLayer, "draw", G_CALLBACK(&Impl::drawViewsLayer), this);
  g_signal_connect(overLayer, "draw", G_CALLBACK(&Impl::drawOverLayer), this);
  g_signal_connect(overlay, "size-allocate", G_CALLBACK(&Impl::allocated), this);
  g_signal_connect(overlay, "notify::scale-factor", G_CALLBACK(&Impl::scaleChanged), this);
  gtk_container_add(GTK_CONTAINER(window), overlay);
  gtk_widget_show(overlay);
  gtk_widget_show(viewsLayer);
  gtk_widget_show(overLayer);
  if (hostFocus) {
    if (gtk_widget_get_toplevel(hostFocus) == GTK_WIDGET(window) && gtk_window_get_focus(window) != hostFocus) {
      giveHostFocusBack(hostFocus);
    }
    g_object_unref(hostFocus);
  }

  GtkWidget* top = GTK_WIDGET(window);
  const gint mask = GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                    GDK_SMOOTH_SCROLL_MASK | GDK_TOUCH_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK;
  gtk_widget_add_events(top, mask);
  if (GdkWindow* gdkWindow = gtk_widget_get_window(top)) {
    gdk_window_set_events(gdkWindow, static_cast<GdkEventMask>(gdk_window_get_events(gdkWindow) | mask));
  }

  // The screen is the host's window from now on.
  before = ScreenState::now();
  gint width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  ui::Screen::main().setBounds(ui::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)});
  ui::Screen::main().setScale(gtk_widget_get_scale_factor(top));
  screenSize = {static_cast<double>(width), static_cast<double>(height)};
  ui::Device::current().setUserInterfaceIdiom(ui::UserInterfaceIdiom::mac);
  hostWindow = std::make_shared<PassThroughWindow>(ui::Screen::main().bounds());
  // The host's window is the application's key window, as an app's own window is: pop-up cards
  // present over its root, and it is key again whenever the chat's window goes.
  ui::setRootViewController(*hostWindow, std::make_shared<HostRootController>());
  hostWindow->makeKeyAndVisible();

  attached = true;
  pages = std::make_unique<LivePages>(viewsLayer);
  painter = std::make_unique<DisplayPainter>(viewsLayer, overLayer);
  keyboard = std::make_unique<KeyboardOwner>(
      toplevel, viewsLayer, hostWindow,
      [this](const std::shared_ptr<ui::TextView>& text) { return input->giveKeyboard(text); });
  input = std::make_unique<DisplayInput>(top, overlay, *keyboard, [this] { setNeedsRedraw(); });
  focus = std::make_unique<ControlFocus>(
      toplevel, overlay, hostChild, viewsLayer, *keyboard,
      [this](const std::shared_ptr<ui::TextView>& text) { return input->giveKeyboard(text); },
      [this] { setNeedsRedraw(); });
  animation = std::make_unique<FrameAnimation>(
      viewsLayer, *queue, [this](const ui::Rect& area) { painter->invalidate(area); }, [this] { redrawNow(); });
  toplevelHandlers = {
      g_signal_connect(top, "realize", G_CALLBACK(&Impl::toplevelRealized), this),
      g_signal_connect(top, "focus-in-event", G_CALLBACK(&Impl::focusIn), this),
      g_signal_connect(top, "focus-out-event", G_CALLBACK(&Impl::focusOut), this),
      g_signal_connect(top, "destroy", G_CALLBACK(&Impl::toplevelDestroyed), this),
  };

  // GDK 3 cannot tell which handler was installed before: detaching gives back GTK's own.
  gdk_event_handler_set(&Impl::filterEvent, this, nullptr);
  // Deprecated since GTK 3.4, yet the only place GTK 3 offers between ATK's key listeners and the
  // widgets.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  keySnooper = gtk_key_snooper_install(&Impl::snoopKey, this);
  G_GNUC_END_IGNORE_DEPRECATIONS
  loop = std::make_unique<GlibQueueSource>(*queue);
  damage = std::make_unique<ScreenDamage>([this] { setNeedsRedraw(); });
  passObserver =
      ui::LayoutCycle::addPassObserver([this](const std::vector<std::shared_ptr<ui::View>>&) { setNeedsRedraw(); });
  beforeWait = queue->addBeforeWait([this] { noticeWindowChanges(); });
}

void GtkDisplay::Impl::detach() {
  if (!attached) return;
  attached = false;
  posted.cancel();
  redrawPosted = false;
  ui::LayoutCycle::removePassObserver(passObserver);
  queue->removeBeforeWait(beforeWait);
  gdk_event_handler_set([](GdkEvent* event, gpointer) { gtk_main_do_event(event); }, nullptr, nullptr);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_key_snooper_remove(keySnooper);
  G_GNUC_END_IGNORE_DEPRECATIONS
  keySnooper = 0;
  for (gulong handler : toplevelHandlers) g_signal_handler_disconnect(toplevel, handler);
  toplevelHandlers.clear();
  focus.reset();
  input.reset();
  // The host's widget gets its keyboard focus back before its content moves.
  keyboard.reset();
  animation.reset();
  damage.reset();
  pages->returnAll();
  pages.reset();
  painter.reset();
  g_signal_handlers_disconnect_by_data(overlay, this);
  g_signal_handlers_disconnect_by_data(viewsLayer, this);
  g_signal_handlers_disconnect_by_data(overLayer, this);

  if (hostChild) gtk_container_remove(GTK_CONTAINER(overlay), hostChild);
  gtk_container_remove(GTK_CONTAINER(toplevel), overlay);
  if (hostChild) gtk_container_add(GTK_CONTAINER(toplevel), hostChild);
  for (GtkWidget** widget : {&hostChild, &overLayer, &viewsLayer, &overlay}) {
    if (*widget) g_object_unref(*widget);
    *widget = nullptr;
  }

  hostWindow->setHidden(true);
  ui::setRootViewController(*hostWindow, nullptr);
  before.restore();
  // GLib stops running the queue: the queue runs its own loop again.
  loop.reset();
  g_object_unref(toplevel);
  toplevel = nullptr;
}

std::shared_ptr<GtkDisplay> GtkDisplay::attach(GtkWindow* window, runloop::MainQueue& queue) {
  if (!window || current()) return nullptr;
  auto impl = std::make_unique<Impl>();
  impl->queue = &queue;
  impl->build(window);
  std::shared_ptr<GtkDisplay> display(new GtkDisplay(std::move(impl)));
  currentDisplay() = display;
  display->setNeedsRedraw();
  return display;
}

std::shared_ptr<GtkDisplay> GtkDisplay::current() {
  auto display = currentDisplay().lock();
  return display && display->isAttached() ? display : nullptr;
}

GtkDisplay::GtkDisplay(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GtkDisplay::~GtkDisplay() { impl_->detach(); }

void GtkDisplay::detach() { impl_->detach(); }
bool GtkDisplay::isAttached() const { return impl_->attached; }
void GtkDisplay::setWindowDestroyedHandler(std::function<void()> handler) {
  impl_->onWindowDestroyed = std::move(handler);
}
std::shared_ptr<ui::Window> GtkDisplay::hostWindow() const { return impl_->hostWindow; }
GtkWidget* GtkDisplay::viewsWidget() const { return impl_->viewsLayer; }
std::shared_ptr<ui::View> GtkDisplay::focusedControl() const {
  return impl_->attached ? impl_->focus->focused() : nullptr;
}
void GtkDisplay::setAccessibleProvider(AccessibleProvider provider) {
  setViewsLayerAccessibleProvider(std::move(provider));
}
void GtkDisplay::setNeedsRedraw() { impl_->setNeedsRedraw(); }

}  // namespace wombat::desktop
