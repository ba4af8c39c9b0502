/*
 * Checks the navigation view first alone, then driven by its presenter, and last the spinner and
 * the overlay as separate views. The fixture stacks the navigation view over a button that stands
 * for the screen, so a tap count shows which layer took a touch. Network state, keyboard height
 * and time are all set by the test. Frames are read after a layout pass, while alphas and stored
 * states are read straight after `show`. Each announced panel is recorded in order, which lets
 * tests prove that a panel was reused or that a hide finished.
 */
#include "wombat/navigation/navigation_view.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/navigation_view_presenter.h"
#include "wombat/navigation/overlay_view.h"
#include "wombat/platform/rx/cell.h"
#include "wombat/platform/ui/animation.h"
#include "wombat/platform/ui/button.h"
#include "wombat/platform/ui/touch_driver.h"

namespace wombat {
namespace {

using Kind = NavigationViewState::Kind;

/// A navigation view of 375 × 812 over a "screen" with a full-size button, in the fixture's window.
struct NavigationViewFixture : navtest::ChromeFixture {
  // The button is added before the navigation view and so lies beneath it. Subscribing replays the
  // latest panel, so `announced` already starts with one null before a test does anything.
  NavigationViewFixture() {
    screenButton->addTarget(ui::ControlEvents::touchUpInside, [this](ui::Control&, const ui::Event*) { ++screenTaps; });
    window->addSubview(screenButton);
    nav->setFrame({0, 0, 375, 812});
    window->addSubview(nav);
    subscription = nav->errorViewObserver().subscribe(
        [this](const std::shared_ptr<ErrorViewProtocol>& panel) { announced.push_back(panel); });
  }
  ~NavigationViewFixture() { subscription.dispose(); }

  // Needs an error or empty state on show: without a panel there is nothing to dereference.
  NetworkErrorView& panel() { return dynamic_cast<NetworkErrorView&>(*nav->errorView()); }
  void layout() { nav->layoutIfNeeded(); }

  // Declared before `nav`, whose initialiser uses it; members are initialised in declaration
  // order.
  rx::Cell<double> keyboard{0};
  std::shared_ptr<NavigationView> nav = NavigationView::make(&reachability, keyboard.asObservable());
  std::shared_ptr<ui::Button> screenButton = std::make_shared<ui::Button>(ui::Rect{0, 0, 375, 812});
  int screenTaps = 0;
  std::vector<std::shared_ptr<ErrorViewProtocol>> announced;
  rx::Disposable subscription;
};

TEST(NavigationViewTest, LoadingLayoutsFollowTheBarTheKeyboardAndTheBounds) {
  NavigationViewFixture fx;
  auto bar = WBNavigationBar::make();
  fx.nav->setNavigationBar(bar);
  EXPECT_EQ(fx.nav->navigationBar(), bar);

  fx.nav->show(NavigationViewState::contentLoading());
  fx.layout();
  // The bar takes the top 52 points, which leaves 812 - 52 = 760 for the content.
  EXPECT_EQ(fx.nav->loadingView()->frame(), (ui::Rect{0, 52, 375, 760}));
  EXPECT_EQ(fx.nav->overlay()->frame(), (ui::Rect{0, 52, 375, 760}));

  fx.keyboard.accept(300);
  fx.nav->setNeedsLayout();
  fx.layout();
  // The keyboard cuts the area from below: 760 - 300 = 460, with the top edge still at 52.
  EXPECT_EQ(fx.nav->loadingView()->frame(), (ui::Rect{0, 52, 375, 460}));

  fx.keyboard.accept(900);  // taller than the space left: the content area shrinks to nothing
  fx.nav->setNeedsLayout();
  fx.layout();
  // 760 - 900 would be -140, so the height is held at 0.
  EXPECT_EQ(fx.nav->loadingView()->frame(), (ui::Rect{0, 52, 375, 0}));

  // Full-screen and frame loading ignore the bar; they use the view's own coordinates.
  fx.nav->setFrame({0, 100, 375, 400});
  fx.nav->show(NavigationViewState::fullscreenLoading());
  fx.layout();
  // The origin is 0 and not 100, because the spinner's frame is relative to the navigation view
  // and not to the window.
  EXPECT_EQ(fx.nav->loadingView()->frame(), (ui::Rect{0, 0, 375, 400}));
  fx.nav->show(NavigationViewState::frameLoading({10, 20, 30, 40}));
  fx.layout();
  EXPECT_EQ(fx.nav->loadingView()->frame(), (ui::Rect{10, 20, 30, 40}));
  // The ring's centre is relative to the loading view: half of 30 by 40, without the 10 and 20
  // offset.
  EXPECT_EQ(fx.nav->loadingView()->progressView()->center(), (ui::Point{15, 20}));
}

TEST(NavigationViewTest, WithoutABarTheErrorPanelAndOverlayTakeTheBounds) {
  NavigationViewFixture fx;
  fx.keyboard.accept(300);  // only counts below a bar
  fx.nav->setFrame({0, 100, 375, 400});
  fx.nav->show(NavigationViewState::connectError());
  fx.layout();
  // All 400 points are used: the keyboard's 300 are not subtracted when there is no bar.
  EXPECT_EQ(fx.panel().frame(), (ui::Rect{0, 0, 375, 400}));
  EXPECT_EQ(fx.nav->overlay()->frame(), (ui::Rect{0, 0, 375, 400}));
}

TEST(NavigationViewTest, AServerErrorWhileOfflineIsShownAndStoredAsAConnectionError) {
  NavigationViewFixture fx;
  fx.setOnline(false);
  fx.nav->show(NavigationViewState::serverError());
  // The stored state must match the panel, so the replaced state is what callers read back.
  EXPECT_EQ(fx.nav->state(), NavigationViewState::connectError());
  EXPECT_EQ(fx.panel().titleView->text(), "wb_lib.no_internet");
  EXPECT_FALSE(fx.panel().retryButton->isHidden());

  fx.setOnline(true);
  // The same call now keeps its kind, which shows that the swap depends on the network state and
  // not on the request.
  fx.nav->show(NavigationViewState::serverError());
  EXPECT_EQ(fx.nav->state(), NavigationViewState::serverError());
  EXPECT_EQ(fx.panel().titleView->text(), "wb_lib.server_error");
}

TEST(NavigationViewTest, ErrorStatesReuseOnePanelAndLoadingStatesOneSpinner) {
  NavigationViewFixture fx;
  fx.nav->setTintColor(ui::Color::red());
  fx.nav->show(NavigationViewState::zeroData("Empty", "Nothing yet"));
  auto first = fx.nav->errorView();
  ASSERT_TRUE(first);
  EXPECT_TRUE(fx.panel().retryButton->isHidden());
  // A panel is created at alpha 0, and here it reads 1 although the test has not advanced time.
  EXPECT_EQ(fx.panel().alpha(), 1);
  EXPECT_EQ(fx.panel().retryButton->titleColor(), ui::Color::red());

  fx.nav->show(NavigationViewState::connectError());
  EXPECT_EQ(fx.nav->errorView(), first);
  EXPECT_FALSE(fx.panel().retryButton->isHidden());
  // The null is the replay at subscription and `first` is the creation; the second error state
  // adds no entry.
  EXPECT_EQ(fx.announced, (std::vector<std::shared_ptr<ErrorViewProtocol>>{nullptr, first}))
      << "only the panel's creation is announced";

  // A loading state keeps the panel, faded out, and puts the spinner over it in the tint.
  fx.nav->show(NavigationViewState::contentLoading());
  EXPECT_EQ(fx.panel().alpha(), 0);
  EXPECT_EQ(fx.nav->loadingView()->alpha(), 1);
  EXPECT_EQ(fx.nav->loadingView()->progressView()->progress()->strokeColor(), ui::Color::red());
  auto spinner = fx.nav->loadingView();
  fx.nav->show(NavigationViewState::serverError());
  // The spinner is kept in the same way as the panel: an error state only fades it to 0, ready for
  // the next loading state.
  EXPECT_EQ(fx.nav->loadingView(), spinner);
  EXPECT_EQ(spinner->alpha(), 0);
  EXPECT_EQ(fx.panel().alpha(), 1);

  // A bar added later stays under the spinner and the panel.
  fx.nav->setNavigationBar(WBNavigationBar::make());
  const auto& subviews = fx.nav->subviews();
  ASSERT_GE(subviews.size(), 3u);
  // Counted from the end, since the overlay and the bar lie somewhere below: the spinner is second
  // from the top and the panel is topmost.
  EXPECT_EQ(subviews[subviews.size() - 2], spinner);
  EXPECT_EQ(subviews.back(), first->asView());
}

TEST(NavigationViewTest, HideFadesOutThenRemovesEverythingAndAnnouncesNone) {
  NavigationViewFixture fx;
  // Nothing shown: the fade still runs and ends with none announced.
  fx.nav->show(NavigationViewState::hide());
  fx.advance(0.25);
  // The first null is the replay at subscription, the second comes from the hide that has just
  // ended.
  EXPECT_EQ(fx.announced, (std::vector<std::shared_ptr<ErrorViewProtocol>>{nullptr, nullptr}));

  fx.nav->show(NavigationViewState::contentLoading());
  fx.nav->show(NavigationViewState::connectError());
  auto panel = fx.nav->errorView()->asView();
  fx.nav->show(NavigationViewState::hide());
  // Alpha takes its final value as soon as the hide starts, so it cannot tell whether the fade is
  // over; the superview can.
  EXPECT_EQ(panel->alpha(), 0);
  EXPECT_EQ(panel->superview(), fx.nav) << "removed only once the fade is over";
  // Just past the 0.25 s that sufficed for the hide above.
  fx.advance(0.26);
  EXPECT_EQ(panel->superview(), nullptr);
  EXPECT_EQ(fx.nav->errorView(), nullptr);
  EXPECT_EQ(fx.nav->loadingView(), nullptr);
  EXPECT_EQ(fx.nav->overlay(), nullptr);
  EXPECT_EQ(fx.announced.back(), nullptr);
}

TEST(NavigationViewTest, AnErrorShownDuringTheHideFadeStays) {
  NavigationViewFixture fx;
  fx.nav->show(NavigationViewState::connectError());
  auto panel = fx.nav->errorView();
  fx.nav->show(NavigationViewState::hide());
  // Stops part-way through the fade, so the hide's completion is still pending when the next state
  // is shown.
  fx.advance(0.1);
  fx.nav->show(NavigationViewState::connectError());
  // Long enough for the old fade to have ended. Its completion must find a newer `show` and leave
  // the views in place.
  fx.advance(0.5);

  EXPECT_EQ(fx.nav->errorView(), panel);
  EXPECT_EQ(panel->asView()->superview(), fx.nav);
  EXPECT_EQ(panel->asView()->alpha(), 1);
  ASSERT_TRUE(fx.nav->overlay());
  EXPECT_EQ(fx.nav->overlay()->superview(), fx.nav);
  // No null follows the panel, so the overtaken hide announced nothing, and no second panel was
  // made.
  EXPECT_EQ(fx.announced, (std::vector<std::shared_ptr<ErrorViewProtocol>>{nullptr, panel}));
}

TEST(NavigationViewTest, TouchesOnTheEmptyAreaReachTheScreenBelowButNotThroughTheOverlay) {
  NavigationViewFixture fx;
  fx.nav->setNavigationBar(WBNavigationBar::make());
  fx.layout();
  // At y = 400 the point is below the 52-point bar and nothing is shown there, so the navigation
  // view itself must not take the touch.
  ui::tap(fx.window, {100, 400});
  EXPECT_EQ(fx.screenTaps, 1);
  ui::tap(fx.window, {200, 20});  // the bar's background takes it
  EXPECT_EQ(fx.screenTaps, 1);

  fx.nav->show(NavigationViewState::contentLoading());
  fx.layout();
  ui::tap(fx.window, {100, 400});
  // The overlay now covers y from 52 to 812, so the same point no longer reaches the button and
  // the count stays at 1.
  EXPECT_EQ(fx.screenTaps, 1);
}

/// The presenter over a navigation view in the fixture's window.
struct PresenterFixture : NavigationViewFixture {
  // Subscribes before any test attaches the presenter, so a retry fired during `attach` is counted
  // too.
  PresenterFixture() {
    retrySubscription = presenter.errorRetryAction().subscribe([this](const rx::Unit&) { ++retries; });
  }
  ~PresenterFixture() { retrySubscription.dispose(); }
  // Taps wherever the button's centre currently lies in the window, so the panel must be shown and
  // laid out first.
  void tapRetry() {
    auto button = panel().retryButton;
    ui::tap(window, button->convert(button->bounds().center(), nullptr));
  }

  NavigationViewPresenter presenter{&reachability};
  int retries = 0;
  rx::Disposable retrySubscription;
};

TEST(NavigationViewPresenterTest, RetriesWhenAttachedOnlineAndWhenTheNetworkComesBack) {
  PresenterFixture fx;
  fx.setOnline(true);
  fx.presenter.attach(fx.nav);
  EXPECT_EQ(fx.retries, 1) << "online at attach time";
  fx.setOnline(false);
  // An offline report passes through the same subscription but fires no retry.
  EXPECT_EQ(fx.retries, 1);
  fx.setOnline(true);
  EXPECT_EQ(fx.retries, 2);
}

TEST(NavigationViewPresenterTest, RetryTapsOnThePanelAreDebouncedIntoOneRetry) {
  PresenterFixture fx;
  // Kept offline so that attaching fires no retry of its own and the count comes from taps alone.
  fx.setOnline(false);
  fx.presenter.attach(fx.nav);
  fx.presenter.show(NavigationViewState::connectError());
  fx.nav->layoutIfNeeded();
  ASSERT_EQ(fx.presenter.errorPresenter().object(), fx.nav->errorView());

  // The taps fall at 0, 0.1 and 0.2 s. Each comes within 200 ms of the one before and so restarts
  // the wait; the loop ends 0.1 s after the last.
  for (int i = 0; i < 3; ++i) {
    fx.tapRetry();
    fx.advance(0.1);
  }
  EXPECT_EQ(fx.retries, 0);
  fx.advance(0.11);  // 210 ms after the last tap
  EXPECT_EQ(fx.retries, 1);

  // Once a hide removed the panel, the error presenter lets go of it.
  fx.presenter.show(NavigationViewState::hide());
  fx.advance(0.3);
  // The finished hide announces null, which the navigation presenter passes on as a detach.
  EXPECT_EQ(fx.presenter.errorPresenter().object(), nullptr);
}

TEST(NavigationViewPresenterTest, DoesNothingOnceTheViewIsGone) {
  PresenterFixture fx;
  fx.presenter.attach(fx.nav);
  fx.nav->removeFromSuperview();
  // The window and the fixture were the view's owners here. Once both let go it is destroyed,
  // which proves that the presenter does not keep it alive.
  fx.nav.reset();
  fx.presenter.show(NavigationViewState::connectError());
  fx.presenter.setNavigationBar(WBNavigationBar::make());
  EXPECT_EQ(fx.presenter.object(), nullptr);
}

TEST(LoadingViewTest, TheSpinnerIsATurningThreeQuarterRingThatTakesThePanelsTint) {
  navtest::ChromeFixture fx;
  auto loading = LoadingView::make({0, 0, 100, 200});
  const auto& progress = *loading->progressView()->progress();
  EXPECT_EQ(progress.strokeColor(), ui::Color::black());
  EXPECT_EQ(progress.lineWidth(), 2);
  EXPECT_EQ(progress.lineCap(), ui::LineCap::round);
  EXPECT_FALSE(progress.fillColor());
  // The arc runs from 0 to 270 degrees. Half of the 2-point line lies outside the radius of 21.5,
  // so the stroke's outer edge is 22.5 from the centre.
  EXPECT_EQ(progress.path(), ui::Path::arc({22.5, 22.5}, 21.5, 0, 3 * std::numbers::pi / 2, true));
  const ui::LayerAnimation* spin = progress.animation("transform.rotation");
  ASSERT_TRUE(spin);
  EXPECT_TRUE(spin->repeatsForever());
  EXPECT_EQ(spin->duration, 1);

  loading->layoutIfNeeded();
  // Centred in the 100 by 200 frame given to `make`.
  EXPECT_EQ(loading->progressView()->center(), (ui::Point{50, 100}));
  loading->setTintColor(ui::Color::green());
  EXPECT_EQ(progress.strokeColor(), ui::Color::green());
}

TEST(OverlayViewTest, ATapIsToldOnTapAction) {
  navtest::ChromeFixture fx;
  auto overlay = OverlayView::make();
  overlay->setFrame({0, 0, 375, 812});
  fx.window->addSubview(overlay);
  EXPECT_EQ(overlay->backgroundColor(), ui::Color::white());
  int taps = 0;
  auto subscription = overlay->tapAction().asObservable().subscribe([&](const rx::Unit&) { ++taps; });
  ui::tap(fx.window, {100, 100});
  // Time passes before the count is read, so the test makes no claim about how soon a tap is told.
  fx.advance(0.5);
  EXPECT_EQ(taps, 1);
  subscription.dispose();
}

}  // namespace
}  // namespace wombat
