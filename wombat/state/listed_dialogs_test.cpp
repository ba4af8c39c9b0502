#include "wombat/state/listed_dialogs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace wombat {
namespace {

using DialogEntry = ListedDialogs::Entry;

DialogEntry makeEntry(const std::string& id) {
  auto dialog = std::make_shared<Dialog>();
  dialog->id = id;
  return dialog;
}

std::vector<std::string> listedIds(const ListedDialogs& list) {
  std::vector<std::string> out;
  for (const Dialog& dialog : list) out.push_back(dialog.id);
  return out;
}

std::vector<std::string> listedIds(const std::vector<DialogEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry->id);
  return out;
}

/// A list and a plain vector changed in step, with the stamps the list gave out.
struct ListedModel {
  ListedDialogs list;
  std::vector<std::string> expected;
  std::vector<ListedDialogs::Stamp> stamps;
  int made = 0;

  void append(int count) {
    std::vector<DialogEntry> added;
    for (int i = 0; i < count; ++i) {
      added.push_back(makeEntry("d" + std::to_string(made)));
      expected.push_back("d" + std::to_string(made++));
    }
    const auto before = list.size();
    list = list.appended(added);
    for (auto i = before; i < list.size(); ++i) stamps.push_back(list.stampAt(i));
  }
  void erase(std::size_t index) {
    list = list.erased(index);
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
    stamps.erase(stamps.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void check() const {
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_EQ(listedIds(list), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(list[i].id, expected[i]) << i;
      ASSERT_EQ(list.stampAt(i), stamps[i]) << i;
      ASSERT_EQ(list.positionOf(stamps[i]), i) << i;
    }
  }
};

TEST(ListedDialogs, RandomAppendsAndErasuresMatchAPlainVectorAndLeaveEarlierListsAsTheyWere) {
  std::mt19937 random(7);
  ListedModel model;
  model.append(100);
  model.check();
  for (int round = 0; round < 600; ++round) {
    const ListedDialogs before = model.list;
    const auto beforeIds = model.expected;
    switch (random() % 4) {
      case 0:  // a dialog moves to the end, as an update does
        if (!model.list.empty()) {
          const auto at = random() % model.list.size();
          model.erase(at);
          model.append(1);
        }
        break;
      case 1:  // from the front, which empties and joins chunks
        if (!model.list.empty()) model.erase(0);
        break;
      case 2:
        model.append(static_cast<int>(random() % 40));
        break;
      default:
        if (!model.list.empty()) model.erase(random() % model.list.size());
        break;
    }
    ASSERT_NO_FATAL_FAILURE(model.check()) << "round " << round;
    ASSERT_EQ(listedIds(before), beforeIds) << "round " << round;
  }
  // Erasing everything, then appending again, keeps stamps growing.
  const auto lastStamp = model.stamps.empty() ? 0 : model.stamps.back();
  while (!model.list.empty()) model.erase(model.list.size() / 2);
  model.append(3);
  model.check();
  EXPECT_GT(model.list.stampAt(0), lastStamp);
}

TEST(ListedDialogs, StampsThatAreNotListedHaveNoPosition) {
  ListedModel model;
  EXPECT_FALSE(model.list.positionOf(1));
  model.append(70);
  const auto gone = model.stamps[40];
  model.erase(40);
  EXPECT_FALSE(model.list.positionOf(gone));
  EXPECT_FALSE(model.list.positionOf(0));
  EXPECT_FALSE(model.list.positionOf(model.stamps.back() + 1));
  EXPECT_EQ(ListedDialogs().begin(), ListedDialogs().end());
}

TEST(ListedDialogs, ChangesNameTheRecordsThatLeftAndEntered) {
  ListedModel base;
  base.append(200);  // several chunks
  const ListedDialogs& earlier = base.list;
  const DialogEntry moved = earlier.entryAt(5);
  const DialogEntry changed = makeEntry(moved->id);

  const struct {
    const char* what;
    ListedDialogs later;
    std::vector<std::string> left;
    std::vector<std::string> entered;
  } cases[] = {
      {"the same list", earlier, {}, {}},
      {"one dialog changed and moved to the end", earlier.erased(5).appended({changed}), {"d5"}, {"d5"}},
      {"two appended", earlier.appended({makeEntry("x"), makeEntry("y")}), {}, {"x", "y"}},
      {"one erased in the middle", earlier.erased(100), {"d100"}, {}},
      {"the first erased", earlier.erased(0), {"d0"}, {}},
      {"a record moved as it is", earlier.erased(5).appended({moved}), {}, {}},
      {"everything erased", ListedDialogs().appended({}), listedIds(earlier), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto changes = c.later.changesSince(earlier);
    EXPECT_EQ(listedIds(changes.left), c.left);
    EXPECT_EQ(listedIds(changes.entered), c.entered);
  }
  // A change of one dialog names that record, not the neighbours sharing its chunk.
  const auto changes = earlier.erased(5).appended({changed}).changesSince(earlier);
  ASSERT_EQ(changes.left.size(), 1u);
  EXPECT_EQ(changes.left[0], moved);
  ASSERT_EQ(changes.entered.size(), 1u);
  EXPECT_EQ(changes.entered[0], changed);
}

TEST(ListedDialogs, ListsMadeApartAreComparedWhole) {
  const ListedDialogs first({Dialog(), Dialog()});
  std::vector<Dialog> plain(3);
  plain[0].id = "a";
  plain[1].id = "b";
  plain[2].id = "a";
  const ListedDialogs second(plain);
  EXPECT_EQ(listedIds(second), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(second.toVector().size(), 3u);
  const auto changes = second.changesSince(first);
  EXPECT_EQ(changes.left.size(), 2u);
  EXPECT_EQ(listedIds(changes.entered), (std::vector<std::string>{"a", "b", "a"}));
}

}  // namespace
}  // namespace wombat
