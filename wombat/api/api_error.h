#pragma once

#include <exception>
#include <optional>
#include <string>

namespace wombat {

/// The error with which the single-value service calls fail.
class ApiError : public std::exception {
 public:
  enum class Kind {
    apiError,         // the server refused the request (status 400 to 499)
    invalidResponse,  // the server failed (status 500 and above)
    decodeError,      // a successful answer could not be decoded
    invalidEndpoint,
    noData,
  };

  static ApiError apiError(std::string text) { return {Kind::apiError, std::move(text)}; }
  static ApiError invalidResponse(std::string text) { return {Kind::invalidResponse, std::move(text)}; }
  static ApiError decodeError(std::string text) { return {Kind::decodeError, std::move(text)}; }
  static ApiError invalidEndpoint() { return {Kind::invalidEndpoint, std::nullopt}; }
  static ApiError noData() { return {Kind::noData, std::nullopt}; }

  Kind kind() const { return kind_; }
  /// The case's text; absent for `invalidEndpoint` and `noData`.
  const std::optional<std::string>& text() const { return text_; }
  /// What to show: the application's translation of the text (the text itself when it has
  /// none), or "The operation couldn’t be completed." for the cases without text.
  std::optional<std::string> errorDescription() const;
  const char* what() const noexcept override;

  friend bool operator==(const ApiError& a, const ApiError& b) { return a.kind_ == b.kind_ && a.text_ == b.text_; }

 private:
  ApiError(Kind kind, std::optional<std::string> text) : kind_(kind), text_(std::move(text)) {}
  Kind kind_;
  std::optional<std::string> text_;
};

}  // namespace wombat
