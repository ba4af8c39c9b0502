#include "wombat/state/message_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using testing::makeMessage;
using testing::messageIds;

/// A list and a plain vector changed in step, with the stamps the list was given.
struct Model {
  MessageList list;
  std::vector<std::string> expected;
  std::vector<MessageList::Stamp> stamps;
  MessageList::Stamp next = 1;

  void append(int count) {
    std::vector<std::pair<MessageList::Stamp, MessageList::value_type>> added;
    for (int i = 0; i < count; ++i) {
      const auto stamp = next++;
      added.emplace_back(stamp, makeMessage(std::to_string(stamp)));
      expected.push_back(std::to_string(stamp));
      stamps.push_back(stamp);
    }
    list = list.appended(added);
  }
  void erase(std::size_t index) {
    list = list.erased(index);
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(index));
    stamps.erase(stamps.begin() + static_cast<std::ptrdiff_t>(index));
  }
  void check() const {
    ASSERT_EQ(list.size(), expected.size());
    EXPECT_EQ(messageIds(list), expected);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      ASSERT_EQ(list[i]->id, expected[i]) << i;
      ASSERT_EQ(list.stampAt(i), stamps[i]) << i;
      ASSERT_EQ(list.positionOf(stamps[i]), i) << i;
    }
    std::vector<std::string> backwards;
    for (auto it = list.rbegin(); it != list.rend(); ++it) backwards.push_back((*it)->id);
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, expected);
  }
};

TEST(MessageListTest, AppendsAndErasesAcrossChunkBoundaries) {
  Model model;
  model.check();
  EXPECT_TRUE(model.list.empty());
  EXPECT_EQ(model.list.begin(), model.list.end());
  model.append(1);
  model.check();
  model.append(MessageList::kChunkSize * 3);  // fills the open chunk, then new ones
  model.check();
  for (std::size_t index : {std::size_t{0}, MessageList::kChunkSize - 1, MessageList::kChunkSize, std::size_t{5}}) {
    model.erase(index);
    model.check();
  }
  model.erase(model.expected.size() - 1);
  model.check();
  EXPECT_FALSE(model.list.positionOf(1));  // erased
  EXPECT_FALSE(model.list.positionOf(model.next));  // never given
  EXPECT_THROW((void)model.list.at(model.list.size()), std::out_of_range);
}

TEST(MessageListTest, RandomEditsMatchAPlainVectorAndSmallChunksJoin) {
  std::mt19937 random(7);
  Model model;
  model.append(500);
  for (int step = 0; step < 2000; ++step) {
    if (model.expected.empty() || random() % 3 == 0) {
      model.append(1 + static_cast<int>(random() % 3));
    } else {
      model.erase(random() % model.expected.size());
    }
  }
  model.check();
  // Erasing all but every 50th message leaves a list that still reads right, whose chunks joined.
  for (std::size_t i = model.expected.size(); i-- > 0;) {
    if (i % 50 != 0) model.erase(i);
  }
  model.check();
  while (!model.expected.empty()) model.erase(0);
  model.check();
}

TEST(MessageListTest, AChangeLeavesEveryEarlierListAsItWas) {
  Model model;
  model.append(100);
  const MessageList kept = model.list;
  const std::vector<std::string> keptIds = model.expected;
  model.erase(70);
  model.append(10);
  model.erase(0);
  EXPECT_EQ(messageIds(kept), keptIds);
  EXPECT_FALSE(kept == model.list);
  EXPECT_TRUE(kept == MessageList(kept.toVector()));  // equal: the same messages in the same order
  model.check();
}

TEST(MessageListTest, ReplacingKeepsPositionsAndStampsAndLeavesTheOldListAsItWas) {
  Model model;
  model.append(130);  // three chunks: the first and the last get a replacement
  const MessageList kept = model.list;
  auto replacedIds = [](const MessageList::value_type& message) -> MessageList::value_type {
    if (message->id != "2" && message->id != "129") return nullptr;
    return makeMessage(message->id + "-new");
  };
  const MessageList changed = model.list.replaced(replacedIds);
  ASSERT_EQ(changed.size(), kept.size());
  EXPECT_EQ(changed[1]->id, "2-new");
  EXPECT_EQ(changed[128]->id, "129-new");
  EXPECT_EQ(changed[64], kept[64]) << "a message without a replacement stays the same object";
  for (std::size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(changed.stampAt(i), kept.stampAt(i)) << i;
  EXPECT_EQ(messageIds(kept), model.expected);
  EXPECT_TRUE(model.list.replaced([](const MessageList::value_type&) { return nullptr; }) == kept);
  EXPECT_TRUE(MessageList().replaced(replacedIds).empty());
}

}  // namespace
}  // namespace wombat
