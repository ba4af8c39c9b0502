#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace wombat::rx {

/// One event of a stream as a value: a next value, an error or the completion.
template <class T>
class Event {
 public:
  enum class Kind { next, error, completed };

  static Event next(T value) { return Event(Kind::next, std::move(value), nullptr); }
  static Event error(std::exception_ptr error) { return Event(Kind::error, std::nullopt, error); }
  static Event completed() { return Event(Kind::completed, std::nullopt, nullptr); }

  Kind kind() const { return kind_; }
  bool isNext() const { return kind_ == Kind::next; }
  bool isError() const { return kind_ == Kind::error; }
  bool isCompleted() const { return kind_ == Kind::completed; }
  /// The value of a next event, none otherwise.
  const std::optional<T>& element() const { return element_; }
  /// The error of an error event, null otherwise.
  std::exception_ptr errorValue() const { return error_; }

 private:
  Event(Kind kind, std::optional<T> element, std::exception_ptr error)
      : kind_(kind), element_(std::move(element)), error_(error) {}

  Kind kind_;
  std::optional<T> element_;
  std::exception_ptr error_;
};

}  // namespace wombat::rx
