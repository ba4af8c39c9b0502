#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace wombat::web {

/// One call that a script made on the stub page: the function's name ("addMessages" for
/// `window.webView.addMessages`, "document.getElementById" for the document's) and its
/// arguments as JSON text each, so tests compare values, not the bytes of the script.
struct ScriptCall {
  std::string function;
  std::vector<std::string> arguments;
  friend bool operator==(const ScriptCall&, const ScriptCall&) = default;
};

/// What running one script did: the calls in order, its value as JSON text, or its error.
struct SandboxRun {
  std::vector<ScriptCall> calls;
  std::optional<std::string> valueJson;
  /// Empty when the script ran; otherwise the syntax or runtime error.
  std::string error;
};

/// A JavaScript context of its own (JavaScriptCore, WebKit's engine, without a page) with a stub page: `window.webView`
/// answers every function name by recording the call, and `document` has the few members page scripts touch. Page state
/// (variables a script defines) lasts from one script to the next.
class ScriptSandbox {
 public:
  ScriptSandbox();
  ~ScriptSandbox();
  ScriptSandbox(const ScriptSandbox&) = delete;
  ScriptSandbox& operator=(const ScriptSandbox&) = delete;

  /// Whether a run records the calls its script makes on the stub page.
  enum class Calls { record, ignore };

  SandboxRun run(const std::string& script, Calls calls = Calls::record);

 private:
  struct Heap;
  std::unique_ptr<Heap> heap_;
};

}  // namespace wombat::web
