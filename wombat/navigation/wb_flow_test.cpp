/*
 * Drives a real flow through its steps and looks at what ends up presented and what the host
 * services were asked to do. `FlowFixture` shows the flow's navigation controller in a window with
 * one screen on its stack, so presentations have somewhere to go. Cases that present something
 * build a new fixture for each round, since a viewer or sheet left over from an earlier round
 * would hide a failure.
 */
#include "wombat/navigation/wb_flow.h"

#include <gtest/gtest.h>

#include "wombat/navigation/navigation_test_support.h"
#include "wombat/navigation/navigation_view.h"
#include "wombat/navigation/wb_navigation_controller.h"
#include "wombat/navigation/wb_step.h"
#include "wombat/platform/ui/activity_view_controller.h"
#include "wombat/platform/ui/image_viewer_controller.h"
#include "wombat/platform/ui/scoped_screen.h"
#include "wombat/screens_core/sdk_step.h"

using namespace wombat;
using namespace wombat::ui;

namespace {

struct FlowFixture {
  // Declared before `flow`, because members are built in order and the flow is given the address
  // of this fixture's `reachability`. It is also destroyed after the flow, so that pointer stays
  // valid for the flow's lifetime.
  navtest::ChromeFixture ui;
  std::shared_ptr<WBFlow> flow;
  explicit FlowFixture(std::optional<ui::Color> color = std::nullopt)
      : flow(std::make_shared<WBFlow>(color, &ui.reachability)) {
    flow->navigationController->pushViewController(std::make_shared<ViewController>(), false);
    ui.show(flow->navigationController);
  }
  // Null both when nothing is presented and when something other than an image viewer is, so one
  // check covers both.
  std::shared_ptr<ImageViewerController> viewer() const {
    return std::dynamic_pointer_cast<ImageViewerController>(flow->navigationController->presentedViewController());
  }
};

}  // namespace

TEST(WBFlowTest, EveryStepClearsBothSwipeActionsAndOnlyBaseStepsNavigate) {
  // The three steps are a base step, a step of another type and an empty step. They must agree on
  // clearing the swipes and differ only in whether a viewer appears.
  for (const flow::Step& step :
       {flow::Step(WBStep::openImage({}, 0)), flow::Step(SdkStep::dialogList()), flow::Step()}) {
    FlowFixture f;
    auto& navigation = *f.flow->navigationController;
    // Both actions are set to different kinds beforehand, so finding them empty later proves that
    // `navigate` cleared them.
    navigation.initLeftSwipe(WBSwipeAction::pop());
    navigation.initRightSwipe(WBSwipeAction::step(SdkStep::closeChat()));
    auto contributors = f.flow->navigate(step);
    EXPECT_EQ(contributors.kind(), flow::FlowContributors::Kind::none);
    EXPECT_FALSE(navigation.leftSwipeAction.has_value());
    EXPECT_FALSE(navigation.rightSwipeAction.has_value());
    // The image step carries an empty list and still presents a viewer, so its presence tells the
    // handled step from the other two.
    EXPECT_EQ(f.viewer() != nullptr, step.is<WBStep>());
  }
}

TEST(WBFlowTest, RootIsTheNavigationControllerTintedWithTheGivenColour) {
  FlowFixture plain;
  // The cast passes through `ViewController`, as in `root()`, so both sides compare as the same
  // `Presentable` pointer.
  EXPECT_EQ(plain.flow->root(), std::static_pointer_cast<flow::Presentable>(
                                    std::static_pointer_cast<ViewController>(plain.flow->navigationController)));
  EXPECT_EQ(plain.flow->navigationController->navigationView->tintColor(), ui::Color::black());
  // A colour other than the default shows that the argument reaches the navigation view and that
  // black is only the fallback.
  FlowFixture coloured(ui::Color::rgb255(10, 20, 30));
  EXPECT_EQ(coloured.flow->navigationController->navigationView->tintColor(), ui::Color::rgb255(10, 20, 30));
}

TEST(WBFlowTest, ImageViewerShowsTheWebPicturesWithEncodedFileNames) {
  struct Case {
    const char* name;
    std::vector<std::string> images;
    int index;
    std::vector<std::string> shown;
    std::size_t start;
  };
  // The third case traces the index shift: two of four entries are dropped before index 3, so the
  // viewer starts at 3 - 2 = 1, still on the last picture. The cases after it push the start past
  // either end: 7 becomes 1 in a list of two, and -3 becomes 0.
  const std::vector<Case> cases = {
      {"space in the file name only",
       {"https://cdn.example.com/files/photo 1.png", "http://cdn.example.com/x.jpg"},
       1,
       {"https://cdn.example.com/files/photo%201.png", "http://cdn.example.com/x.jpg"},
       1},
      {"no image", {}, 0, {}, 0},
      {"entries without web URL dropped, start follows its picture",
       {"file:///etc/passwd", "javascript:alert(1)", "https://e.com/1.png", "https://e.com/2.png"},
       3,
       {"https://e.com/1.png", "https://e.com/2.png"},
       1},
      {"start beyond the list clamped",
       {"https://e.com/1.png", "https://e.com/2.png"},
       7,
       {"https://e.com/1.png", "https://e.com/2.png"},
       1},
      {"negative start clamped", {"https://e.com/1.png"}, -3, {"https://e.com/1.png"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FlowFixture f;
    // The button text outlives a single viewer, so a different value is put in first; otherwise
    // the check below could pass on what an earlier case left behind.
    ImageViewerController::closeButtonText() = "x";
    f.flow->navigate(WBStep::openImage(c.images, c.index));
    auto viewer = f.viewer();
    // An assertion and not an expectation, because the loop below dereferences the viewer. It
    // holds for the empty list as well.
    ASSERT_NE(viewer, nullptr);
    std::vector<std::string> shown;
    for (const auto& item : viewer->images()) {
      // An item without a picture address would appear as an empty string and fail the comparison
      // with `shown` instead of being read while unset.
      shown.push_back(item.imageURL.value_or(""));
      EXPECT_EQ(item.text, "");
      EXPECT_EQ(item.videoURL, std::nullopt);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(viewer->startIndex(), c.start);
    EXPECT_EQ(viewer->modalPresentationStyle(), ModalPresentationStyle::fullScreen);
    EXPECT_TRUE(viewer->dynamicBackground);
    EXPECT_EQ(ImageViewerController::closeButtonText(), "\u2716\uFE0F");
    // The last request is the one looked at, so requests made while the fixture was being set up
    // do not matter.
    EXPECT_EQ(f.ui.services->requests().back().kind, HostRequestKind::showImageViewer);
  }
}

TEST(WBFlowTest, ShareSheetOffersTheFileAndAnchorsItsPopoverOnTheNavigationView) {
  for (auto idiom : {UserInterfaceIdiom::phone, UserInterfaceIdiom::pad}) {
    // Set before the fixture is built, so the flow and its sheet see this device kind from the
    // start; leaving the scope ends the override before the next round.
    ScopedUserInterfaceIdiom device(idiom);
    FlowFixture f;
    f.flow->navigate(WBStep::openFile("file:///tmp/report.pdf"));
    auto sheet =
        std::dynamic_pointer_cast<ActivityViewController>(f.flow->navigationController->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->activityItems(), std::vector<std::string>{"file:///tmp/report.pdf"});
    EXPECT_EQ(f.ui.services->requests().back().kind, HostRequestKind::showShareSheet);
    // Both branches check the device kind, so a popover on a phone fails just as a missing one on
    // a pad does.
    if (auto popover = sheet->popoverPresentationController()) {
      EXPECT_EQ(idiom, UserInterfaceIdiom::pad);
      EXPECT_EQ(popover->sourceView(), f.flow->navigationController->view());
      EXPECT_EQ(popover->sourceRect(), (Rect{150, 150, 0, 0}));
      EXPECT_EQ(popover->permittedArrowDirections(), PopoverArrowDirection{PopoverArrowDirection::unknown});
    } else {
      EXPECT_EQ(idiom, UserInterfaceIdiom::phone);
    }
  }
}

// A host that previews a file with the flow as delegate gets the preview from the chat's
// navigation controller, opened by the host services; without a delegate there is no preview.
TEST(WBFlowTest, FilePreviewsArePresentedFromTheNavigationControllerAndOpenedByTheHost) {
  FlowFixture f;
  // Asked directly with an unrelated file first, to show that the answer does not depend on the
  // document.
  EXPECT_EQ(f.flow->documentInteractionControllerViewControllerForPreview(
                *std::make_shared<DocumentInteractionController>("file:///tmp/any.txt")),
            f.flow->navigationController);
  const struct {
    const char* why;
    bool withDelegate;
    std::vector<std::string> opened;
  } cases[] = {
      {"the flow as delegate", true, {"file:///tmp/report.pdf"}},
      {"no delegate", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // One fixture serves both cases, so the record is emptied; otherwise the file opened in the
    // first case would still be listed in the second, which expects none.
    f.ui.services->clear();
    DocumentInteractionController preview("file:///tmp/report.pdf");
    if (c.withDelegate) preview.setDelegate(f.flow);
    // The return value and the list of opened files are checked together: a refused preview must
    // report false and also leave the host untouched.
    EXPECT_EQ(preview.presentPreview(true), c.withDelegate);
    EXPECT_EQ(f.ui.services->openedURLs(), c.opened);
  }
}
