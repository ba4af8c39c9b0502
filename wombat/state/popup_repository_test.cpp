/*
 * Checks the order of storing and announcing, the separation of two arrivals under one id, and
 * that a dismissal request leaves the stored cells alone.
 */
#include "wombat/state/popup_repository.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

std::shared_ptr<Popup> makePopup(std::string id, std::string json) {
  auto popup = std::make_shared<Popup>();
  popup->id = std::move(id);
  popup->json = std::move(json);
  return popup;
}

TEST(PopupRepositoryTest, EntityIsStoredBeforeTheAnnouncement) {
  PopupRepository repo;
  std::vector<double> heightsSeen;
  // These checks run inside `add`, at the moment of the announcement, so they fail if the entity
  // is stored later.
  auto subscription = repo.incomingPopup().subscribe([&](const std::shared_ptr<Popup>& popup) {
    auto cell = repo.activePopup(popup->id);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->value()->bodyJson(), R"({"a":1})");
    heightsSeen.push_back(cell->value()->height);
  });
  repo.add(makePopup("p1", R"({"a":1})"));
  EXPECT_EQ(heightsSeen, std::vector<double>{0.0});
  subscription.dispose();
}

TEST(PopupRepositoryTest, SameIdTwiceGetsAFreshCell) {
  PopupRepository repo;
  int announced = 0;
  auto subscription = repo.incomingPopup().subscribe([&](const std::shared_ptr<Popup>&) { ++announced; });
  repo.add(makePopup("p1", "{}"));
  // Taken before the second arrival, so it keeps viewing the first cell, whose height stays 240
  // while the new one starts at 0.
  auto first = *repo.activePopup("p1");
  repo.updateHeight("p1", 240);
  repo.updateHeight("unknown", 1);
  int oldCellEvents = 0;
  // Counts one event for the replay at subscription; the second arrival goes to another cell and
  // adds none.
  auto old = first.subscribe([&](const std::shared_ptr<PopupEntity>&) { ++oldCellEvents; });
  repo.add(makePopup("p1", "{}"));
  EXPECT_EQ(repo.activePopup("p1")->value()->height, 0);
  EXPECT_EQ(first.value()->height, 240);
  EXPECT_EQ(oldCellEvents, 1);
  EXPECT_EQ(announced, 2);
  EXPECT_EQ(repo.activePopups().size(), 1u);
  subscription.dispose();
  old.dispose();
}

TEST(PopupRepositoryTest, DismissalForAnUnknownIdChangesNothing) {
  PopupRepository repo;
  repo.add(makePopup("p1", "{}"));
  // A request only announces the id, without looking it up among the stored pop-ups.
  repo.requestDismissal("p2");
  EXPECT_EQ(repo.activePopups().size(), 1u);
}

}  // namespace
}  // namespace wombat
