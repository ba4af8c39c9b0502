#include "wombat/state/message_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "wombat/state/state_test_support.h"

namespace wombat {
namespace {

using testsupport::makeMessage;
using testsupport::messageIds;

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
  // Another object with the id marked as changed, at the same place and stamp.
  void replace(std::size_t index) {
    expected[index] += "'";
    list = list.replacedAt(stamps[index], makeMessage(expected[index]));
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
  EXPECT_FALSE(model.list.positionOf(1));           // erased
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
  // Deeper than one inner node: the first and the last leaf get a replacement.
  const auto count = MessageList::kChunkSize * MessageList::kFanout + 10;
  model.append(static_cast<int>(count));
  const MessageList kept = model.list;
  const std::string lastId = std::to_string(count - 1);
  // Stamps are 1, 2, ...: the message "2" has stamp 2, the last but one stamp count - 1.
  const MessageList changed =
      model.list.replacedAt(2, makeMessage("2-new")).replacedAt(count - 1, makeMessage(lastId + "-new"));
  ASSERT_EQ(changed.size(), kept.size());
  EXPECT_EQ(changed[1]->id, "2-new");
  EXPECT_EQ(changed[count - 2]->id, lastId + "-new");
  EXPECT_EQ(changed[64], kept[64]) << "a message without a replacement stays the same object";
  for (std::size_t i = 0; i < kept.size(); ++i) ASSERT_EQ(changed.stampAt(i), kept.stampAt(i)) << i;
  EXPECT_EQ(messageIds(kept), model.expected);
  EXPECT_TRUE(MessageList().replacedAt(1, makeMessage("1")).empty());

  // One message by its stamp: the changes since the list before name it as replaced, nothing else.
  const MessageList one = kept.replacedAt(kept.stampAt(70), makeMessage("71-new"));
  EXPECT_EQ(one[70]->id, "71-new");
  EXPECT_EQ(one[69], kept[69]);
  EXPECT_EQ(kept[70]->id, "71");
  const auto changes = one.changesSince(kept);
  ASSERT_TRUE(changes);
  EXPECT_TRUE(changes->removed.empty());
  EXPECT_TRUE(changes->added.empty());
  ASSERT_EQ(changes->replaced.size(), 1u);
  EXPECT_EQ(changes->replaced[0].first, kept[70]);
  EXPECT_EQ(changes->replaced[0].second, one[70]);
  EXPECT_TRUE(kept.replacedAt(count + 100, makeMessage("x")) == kept) << "an unknown stamp changes nothing";
}

std::vector<std::string> idsOf(const std::vector<MessageList::value_type>& messages) {
  std::vector<std::string> ids;
  for (const auto& message : messages) ids.push_back(message->id);
  return ids;
}

// The changes between two lists, worked out the slow way: by the ids of a plain vector each.
MessageList::Changes expectedChanges(const std::vector<std::string>& before, const std::vector<std::string>& after,
                                     const std::vector<MessageList::Stamp>& beforeStamps,
                                     const std::vector<MessageList::Stamp>& afterStamps) {
  MessageList::Changes changes;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (std::find(afterStamps.begin(), afterStamps.end(), beforeStamps[i]) == afterStamps.end()) {
      changes.removed.push_back(makeMessage(before[i]));
    }
  }
  const auto last = beforeStamps.empty() ? 0 : beforeStamps.back();
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (afterStamps[i] > last) changes.added.push_back(makeMessage(after[i]));
    const auto earlier = std::find(beforeStamps.begin(), beforeStamps.end(), afterStamps[i]);
    if (earlier != beforeStamps.end() && before[static_cast<std::size_t>(earlier - beforeStamps.begin())] != after[i]) {
      changes.replaced.emplace_back(makeMessage(before[static_cast<std::size_t>(earlier - beforeStamps.begin())]),
                                    makeMessage(after[i]));
    }
  }
  return changes;
}

TEST(MessageListTest, DeepTreesMatchAPlainVectorAndReportTheirChanges) {
  std::mt19937 random(11);
  Model model;
  // Beyond one level of full inner nodes, so the tree is three levels deep.
  model.append(static_cast<int>(MessageList::kChunkSize * MessageList::kFanout * 2 + 5));
  model.check();
  for (int round = 0; round < 200; ++round) {
    const Model before = model;
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < edits; ++i) {
      const auto choice = random() % 5;
      if (model.expected.empty() || choice == 0) {
        model.append(1 + static_cast<int>(random() % 70));
      } else if (choice == 4) {
        model.replace(random() % model.expected.size());
      } else if (choice == 1) {
        model.erase(model.expected.size() - 1 - random() % std::min<std::size_t>(model.expected.size(), 3));
      } else {
        model.erase(random() % model.expected.size());
      }
    }
    const auto changes = model.list.changesSince(before.list);
    ASSERT_TRUE(changes) << round;
    const auto expected = expectedChanges(before.expected, model.expected, before.stamps, model.stamps);
    EXPECT_EQ(idsOf(changes->removed), idsOf(expected.removed)) << round;
    EXPECT_EQ(idsOf(changes->added), idsOf(expected.added)) << round;
    std::vector<std::string> replacedIds, expectedReplacedIds;
    for (const auto& [earlier, later] : changes->replaced) replacedIds.push_back(earlier->id + ">" + later->id);
    for (const auto& [earlier, later] : expected.replaced) expectedReplacedIds.push_back(earlier->id + ">" + later->id);
    EXPECT_EQ(replacedIds, expectedReplacedIds) << round;
  }
  model.check();
  // Each message of `removed` and `added` is the listed object itself, not a copy.
  const MessageList earlier = model.list;
  model.erase(3);
  const auto changes = model.list.changesSince(earlier);
  ASSERT_TRUE(changes);
  ASSERT_EQ(changes->removed.size(), 1u);
  EXPECT_EQ(changes->removed[0], earlier[3]);
}

TEST(MessageListTest, ChangesSinceAnUnrelatedListAreAbsent) {
  Model model;
  model.append(10);
  EXPECT_TRUE(model.list.changesSince(model.list)->added.empty());
  const auto fromEmpty = model.list.changesSince(MessageList());
  ASSERT_TRUE(fromEmpty);
  EXPECT_EQ(fromEmpty->added.size(), 10u);
  const auto toEmpty = MessageList().changesSince(model.list);
  ASSERT_TRUE(toEmpty);
  EXPECT_EQ(toEmpty->removed.size(), 10u);
  // Another dialog's list, stamped from 1 again: its stamps say nothing about this one.
  Model other;
  other.append(3);
  EXPECT_FALSE(other.list.changesSince(model.list));
}

}  // namespace
}  // namespace wombat
