#pragma once

#include <any>
#include <concepts>
#include <type_traits>

namespace wombat::flow {

/// The empty step: a step that no flow recognises, so it leads nowhere.
struct NoneStep {
  friend bool operator==(NoneStep, NoneStep) { return true; }
};

/// A navigation step of any step type (an enumeration of a flow's steps, with payloads). A flow
/// asks which type it holds with `as<S>()`. A default step is the empty step.
class Step {
 public:
  Step() : value_(NoneStep{}) {}
  template <class S>
  requires(!std::same_as<std::decay_t<S>, Step>) Step(S step)
      : value_(std::move(step)) {}  // NOLINT: any step type converts to a Step

  /// The step as `S`, or null when it is of another type.
  template <class S>
  const S* as() const {
    return std::any_cast<S>(&value_);
  }
  template <class S>
  bool is() const {
    return as<S>() != nullptr;
  }
  bool isNone() const { return is<NoneStep>(); }

 private:
  std::any value_;
};

}  // namespace wombat::flow
