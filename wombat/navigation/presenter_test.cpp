/*
 * Follows one shared screen through both kinds of presenter: bound to each, left bound by
 * `dettach`, then released owner by owner.
 */
#include "wombat/navigation/presenter.h"

#include <gtest/gtest.h>

#include <string>

namespace wombat {
namespace {

struct Screen {
  std::string name;
};

// Presenters that only record their binding, one holding its screen weakly, one strongly.
template <class Base>
class Binding : public Base {
 public:
  // `this->` is required: `setObject` comes from a base that depends on the template parameter,
  // where plain name lookup does not search.
  void attach(std::shared_ptr<Screen> object) override { this->setObject(std::move(object)); }
};

TEST(PresenterTest, WeakAndStrongHoldingAndTheDefaultDettach) {
  Binding<WeakObjectPresenter<Screen>> weak;
  Binding<StrongObjectPresenter<Screen>> strong;
  EXPECT_EQ(weak.object(), nullptr);
  auto screen = std::make_shared<Screen>(Screen{"chat"});
  weak.attach(screen);
  strong.attach(screen);

  weak.dettach();
  strong.dettach();
  EXPECT_EQ(weak.object(), screen) << "the default dettach leaves the object attached";
  EXPECT_EQ(strong.object(), screen);

  // Leaves the strong presenter as the sole owner, so clearing it below must also empty the weak
  // one.
  screen.reset();
  ASSERT_NE(strong.object(), nullptr) << "the strong presenter keeps its screen";
  EXPECT_EQ(strong.object()->name, "chat");
  EXPECT_NE(weak.object(), nullptr) << "still alive through the strong presenter";
  strong.setObject(nullptr);
  EXPECT_EQ(weak.object(), nullptr) << "a weakly held screen is gone with its last owner";
}

}  // namespace
}  // namespace wombat
