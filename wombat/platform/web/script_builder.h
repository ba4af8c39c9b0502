#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "wombat/platform/json/json_value.h"

namespace wombat::web {

/// One argument of a script call: a text (written as a JSON string literal), JSON text passed
/// through as a value, a number, a truth value, or an object of named arguments. Pages get
/// values only in these forms, so no text can end a literal and run as code; JSON values and
/// objects arrive as `JSON.parse("<their JSON as a string literal>")`, so every member the page
/// reads is an own property ("__proto__" included) and none can replace a prototype.
class ScriptArgument {
 public:
  /// A text, written as a JSON string literal with every character a script must not see raw
  /// escaped (quotes, backslashes, control characters, U+2028, U+2029).
  static ScriptArgument string(std::string_view text);
  /// JSON text passed as the value it denotes; the call is not built when it is not valid JSON.
  static ScriptArgument json(std::string_view jsonText);
  /// A JSON value as the library's JSON writer writes it, which needs no check; the call is not
  /// built when the value cannot be written (a number without a JSON form, too deep a nesting).
  static ScriptArgument value(const JsonValue& value);
  static ScriptArgument number(std::int64_t value);
  static ScriptArgument boolean(bool value);
  /// An object literal whose members, in this order, are the given arguments.
  static ScriptArgument object(std::vector<std::pair<std::string, ScriptArgument>> members);

  /// Appends the argument's script text; false when it holds JSON text that is not valid.
  bool appendTo(std::string& out) const;
  /// Appends the argument as JSON text; false when it holds JSON text that is not valid.
  bool appendJsonTo(std::string& out) const;

 private:
  enum class Kind { string, json, literal, object };
  Kind kind_ = Kind::literal;
  std::string text_;
  // JSON text that the library's writer made, valid by construction.
  bool written_ = false;
  std::vector<std::pair<std::string, ScriptArgument>> members_;
};

/// The script `function(argument, ...)`, arguments separated by "," without blanks; absent when
/// a JSON argument is not valid JSON (such a script is not sent at all).
std::optional<std::string> buildScript(std::string_view function, const std::vector<ScriptArgument>& arguments = {});

/// Appends `text` as a JSON string literal that is also a valid JavaScript string literal:
/// quotes, backslashes and control characters escaped, U+2028 and U+2029 written as escapes,
/// and bytes that are not UTF-8 replaced by U+FFFD.
void appendScriptString(std::string& out, std::string_view text);

/// JSON text made safe to paste into a script: absent when it is not valid JSON; otherwise the
/// same text with raw U+2028 and U+2029 (which older engines end a line at) escaped.
std::optional<std::string> scriptSafeJson(std::string_view jsonText);

}  // namespace wombat::web
