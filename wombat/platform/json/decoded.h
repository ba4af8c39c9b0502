#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace wombat {

/// Why a JSON text or value could not be read as the wanted type; a value, never thrown.
struct DecodeError {
  enum class Kind {
    invalidJson,    // the text is not well-formed JSON (or nests too deeply)
    typeMismatch,   // a member holds another JSON type than the record expects
    keyNotFound,    // a required member is missing
    valueNotFound,  // a required member is JSON null
    dataCorrupted,  // the value has the right type but an unusable content
  };

  Kind kind = Kind::dataCorrupted;
  std::string path;     // dotted path of the member that failed ("data.part_last.body"); empty for the root
  std::string message;  // what went wrong, for logs and error texts

  static DecodeError invalidJson(std::string message) { return {Kind::invalidJson, {}, std::move(message)}; }
  static DecodeError typeMismatch(std::string expected) {
    return {Kind::typeMismatch, {}, "expected " + std::move(expected)};
  }
  static DecodeError keyNotFound() { return {Kind::keyNotFound, {}, "no value for the key"}; }
  static DecodeError valueNotFound(std::string expected) {
    return {Kind::valueNotFound, {}, "expected " + std::move(expected) + " but found null"};
  }
  static DecodeError dataCorrupted(std::string message) { return {Kind::dataCorrupted, {}, std::move(message)}; }

  /// Puts `segment` (a key, or an index in brackets) in front of the path.
  DecodeError& prefixed(std::string_view segment) {
    std::string joined;
    joined.reserve(segment.size() + 1 + path.size());
    joined.append(segment);
    if (!path.empty() && path.front() != '[') joined.push_back('.');
    joined.append(path);
    path = std::move(joined);
    return *this;
  }

  /// One line for logs and error texts: "path: message" (or the message alone at the root).
  std::string describe() const { return path.empty() ? message : path + ": " + message; }

  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

/// The outcome of a decoding: a value of `T`, or the `DecodeError` that stopped it.
template <class T>
class Decoded {
 public:
  Decoded(T value) : state_(std::in_place_index<0>, std::move(value)) {}            // NOLINT: implicit by design
  Decoded(DecodeError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The decoded value; only valid when `ok()`.
  const T& value() const& {
    assert(ok());
    return std::get<0>(state_);
  }
  T& value() & {
    assert(ok());
    return std::get<0>(state_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(state_));
  }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }

  /// The error; only valid when `!ok()`.
  const DecodeError& error() const {
    assert(!ok());
    return std::get<1>(state_);
  }

  /// The value, or `fallback` when decoding failed.
  T valueOr(T fallback) const& { return ok() ? std::get<0>(state_) : std::move(fallback); }
  T valueOr(T fallback) && { return ok() ? std::get<0>(std::move(state_)) : std::move(fallback); }

 private:
  std::variant<T, DecodeError> state_;
};

}  // namespace wombat
