/*
 * Runs the avatar against a local HTTP service with a real downloader and judges by single pixels
 * what it shows before and after a load. The fixture builds the queue, service, client and
 * downloader afresh for each test. A test calls setup, then runs the queue until a condition holds
 * or a fixed time has passed. The screen's scale is shared state, so the tests that change it put
 * it back.
 */
#include "wombat/navigation/avatar.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "tools/local_service/local_service.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/image_codec.h"
#include "wombat/platform/ui/screen.h"

namespace wombat {
namespace {

using namespace std::chrono_literals;
using local_service::Fault;
using local_service::LocalService;
using local_service::RecordedRequest;
using local_service::Response;

// Makes a square PNG in one opaque colour, so a single pixel tells which picture is shown: red is
// 200 for ann.png and 90 for late.png.
Response picture(int side, std::uint8_t red) {
  ui::Bitmap bitmap(side, side);
  for (std::size_t i = 0; i < bitmap.rgba.size(); i += 4) {
    bitmap.rgba[i] = red;
    bitmap.rgba[i + 3] = 255;
  }
  Response response;
  response.body = *ui::encodePng(bitmap);
  response.contentType = "image/png";
  return response;
}

Person personWith(std::optional<std::string> avatar) {
  return Person(std::string("7"), "admin", "Ann", std::move(avatar));
}

// The colour of the pixel at the centre, and the alpha of the top-left pixel.
const std::uint8_t* centre(const ui::Image& image) {
  // The pointer leads into the bitmap, so use it only while that bitmap lives.
  return image.bitmap->pixel(image.bitmap->width / 2, image.bitmap->height / 2);
}
int cornerAlpha(const ui::Image& image) { return image.bitmap->pixel(0, 0)[3]; }

class AvatarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    service.start();
    service.setRoute("GET", "avatars/ann.png", [](const RecordedRequest&) { return picture(36, 200); });
    service.setRoute("GET", "avatars/late.png", [](const RecordedRequest&) { return picture(36, 90); });
    // The delay leaves time to change the person while the first picture is still on its way.
    service.setFault("GET", "avatars/late.png", Fault::delayed(300ms));
  }
  void TearDown() override { ui::Screen::main().setScale(previousScale); }

  std::string url(const std::string& name) const { return service.baseUrl() + "avatars/" + name; }
  std::shared_ptr<Avatar> makeAvatar(std::optional<ui::Color> color = ui::Color::blue()) {
    auto avatar = std::make_shared<Avatar>(ui::Rect{0, 0, 36, 36}, color.value_or(ui::Color::clear()), downloader);
    // The constructor needs a colour, so an avatar without a background is made with clear and has
    // it removed afterwards.
    if (!color) avatar->setBackgroundColor(std::nullopt);
    return avatar;
  }
  // Ten seconds is the limit, so a picture that never comes fails the test instead of hanging it.
  bool runUntil(const std::function<bool()>& done) { return scope.queue().runUntil(done, 10s); }
  void runFor(std::chrono::milliseconds time) { scope.queue().runFor(time); }

  // Whether `image` is the avatar's disc: 36 points, a circle, `rgb` inside.
  static void expectDisc(const std::optional<ui::Image>& image, ui::Color rgb, double scale) {
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(image && image->bitmap);
    EXPECT_EQ(image->size, (ui::Size{36, 36}));
    EXPECT_EQ(image->bitmap->width, static_cast<int>(36 * scale)) << "cut in pixels at scale " << scale;
    // A transparent corner together with the opaque centre checked below tells a disc from a
    // filled square.
    EXPECT_EQ(cornerAlpha(*image), 0);
    EXPECT_EQ(centre(*image)[0], rgb.red8());
    EXPECT_EQ(centre(*image)[2], rgb.blue8());
    EXPECT_EQ(centre(*image)[3], 255);
  }

  // Members are destroyed in reverse order: the downloader goes before the client it was given,
  // and the queue goes last.
  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  LocalService service;
  http::HttpClient client;
  ui::ImageDownloader downloader{client};
  // Read while the fixture is constructed, before a test body can change the scale.
  const double previousScale = ui::Screen::main().scale();
};

TEST_F(AvatarTest, IsACircleOfItsColour) {
  auto avatar = makeAvatar();
  EXPECT_EQ(avatar->backgroundColor(), ui::Color::blue());
  EXPECT_EQ(avatar->layer()->cornerRadius(), 18);
  EXPECT_TRUE(avatar->clipsToBounds());
  // A shared pointer owns the avatar by now, so avatarNode() can attach the image view before
  // returning it.
  EXPECT_EQ(avatar->avatarNode()->superview(), avatar);
  EXPECT_EQ(avatar->avatarNode()->frame(), (ui::Rect{0, 0, 36, 36}));
}

TEST_F(AvatarTest, ShowsTheColourDiscThenTheRoundedPictureAtEachScale) {
  for (double scale : {2.0, 3.0}) {
    SCOPED_TRACE(scale);
    ui::Screen::main().setScale(scale);
    // Both passes use the same address; a picture cached at scale 2 could otherwise replace the
    // disc expected at scale 3.
    downloader.clearCache();
    auto avatar = makeAvatar();
    avatar->setup(personWith(url("ann.png")));
    // The queue has not run since setup, so this is the image that setup itself put up.
    expectDisc(avatar->getAvatarImage(), ui::Color::blue(), scale);

    // Red 200 marks ann.png. The point is inside the circle even in an image 108 pixels wide:
    // about 51 from the centre, against a radius of 54.
    ASSERT_TRUE(runUntil([&] { return avatar->getAvatarImage()->bitmap->pixel(18, 18)[0] == 200; }));
    EXPECT_EQ(cornerAlpha(*avatar->getAvatarImage()), 0) << "the picture is rounded to the circle";
  }
}

TEST_F(AvatarTest, APersonWithoutPictureShowsTheDisc) {
  auto avatar = makeAvatar();
  const ui::Image shown = ui::Image::ofSize({36, 36});
  avatar->setAvatarImage(shown);
  EXPECT_EQ(avatar->getAvatarImage(), shown);

  avatar->setup(personWith(std::nullopt));
  expectDisc(avatar->getAvatarImage(), ui::Color::blue(), ui::Screen::main().scale());
}

TEST_F(AvatarTest, ALateDownloadNeverShowsThePreviousPersonsPicture) {
  auto avatar = makeAvatar();
  avatar->setup(personWith(url("late.png")));
  // Waits until the service has seen the request, so the next setup cancels a load that is really
  // under way.
  ASSERT_TRUE(runUntil([&] { return service.requests("GET", "avatars/late.png").size() == 1; }));
  avatar->setup(personWith(std::nullopt));
  EXPECT_EQ(downloader.pendingCount(), 0u);
  // Outlasts the 300 ms delay, so a picture that slipped past the cancel would have arrived by the
  // check below.
  runFor(500ms);
  expectDisc(avatar->getAvatarImage(), ui::Color::blue(), ui::Screen::main().scale());
}

TEST_F(AvatarTest, KeepsTheDiscForTextsThatAreNoPictureAddress) {
  auto avatar = makeAvatar();
  // The text counts as a picture, so setup takes the download path and the disc is there as the
  // downloader's placeholder.
  avatar->setup(personWith("not a url"));
  runFor(50ms);
  expectDisc(avatar->getAvatarImage(), ui::Color::blue(), ui::Screen::main().scale());
}

TEST_F(AvatarTest, WithoutABackgroundColourTheDiscIsRed) {
  auto avatar = makeAvatar(std::nullopt);
  avatar->setup(personWith(std::nullopt));
  // Red is the fallback in circlePlaceholder for an absent background; a clear background would
  // count as a colour.
  expectDisc(avatar->getAvatarImage(), ui::Color::red(), ui::Screen::main().scale());
}

TEST(WBPlaceholderTest, FillsItsSizeAtTheScreenScaleAndNeedsPixels) {
  const double previous = ui::Screen::main().scale();
  ui::Screen::main().setScale(2);
  auto placeholder = WBPlaceholder::make(ui::Color::green(), {10, 4});
  ASSERT_TRUE(placeholder.has_value());
  EXPECT_EQ(placeholder->size, (ui::Size{10, 4}));
  EXPECT_EQ(placeholder->bitmap->width, 20);
  // 10 by 4 points at scale 2 are 20 by 8 pixels, so (19, 7) is the last one: the fill reaches the
  // far corner.
  EXPECT_EQ(placeholder->bitmap->pixel(19, 7)[1], 255);
  EXPECT_FALSE(WBPlaceholder::make(ui::Color::green(), {0, 0}).has_value());
  ui::Screen::main().setScale(previous);
}

}  // namespace
}  // namespace wombat
