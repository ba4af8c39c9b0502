#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "wombat/platform/flow/step.h"

namespace wombat {

/// A step of the base flow: share a local file, or show pictures full screen.
class WBStep {
 public:
  enum class Kind { openFile, openImage };

  /// The pictures to show and the one to start at.
  struct Images {
    std::vector<std::string> urls;
    int index = 0;
  };

  /// Offers the local file at `fileUrl` in the share sheet.
  static WBStep openFile(std::string fileUrl) { return WBStep(Kind::openFile, std::move(fileUrl)); }
  /// Shows `urls` full screen, starting at `index`.
  static WBStep openImage(std::vector<std::string> urls, int index) {
    return WBStep(Kind::openImage, Images{std::move(urls), index});
  }

  Kind kind() const { return kind_; }
  /// The file of `openFile`; null for `openImage`.
  const std::string* fileUrl() const { return std::get_if<std::string>(&payload_); }
  /// The pictures of `openImage`; null for `openFile`.
  const Images* images() const { return std::get_if<Images>(&payload_); }

 private:
  using Payload = std::variant<std::string, Images>;
  WBStep(Kind kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}

  Kind kind_;
  Payload payload_;
};

/// What an edge swipe on the chat's navigation controller does: emit a step, or pop the top screen.
class WBSwipeAction {
 public:
  enum class Kind { step, pop };

  /// The controller emits `step` on its own stream.
  static WBSwipeAction step(flow::Step step) { return WBSwipeAction(Kind::step, std::move(step)); }
  /// The controller pops its top screen, animated.
  static WBSwipeAction pop() { return WBSwipeAction(Kind::pop, flow::Step()); }

  Kind kind() const { return kind_; }
  /// The step of `step`; null for `pop`.
  const flow::Step* stepValue() const { return kind_ == Kind::step ? &step_ : nullptr; }

 private:
  WBSwipeAction(Kind kind, flow::Step step) : kind_(kind), step_(std::move(step)) {}

  Kind kind_;
  flow::Step step_;
};

}  // namespace wombat
