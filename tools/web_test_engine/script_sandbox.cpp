#include "tools/web_test_engine/script_sandbox.h"

#include <JavaScriptCore/JavaScript.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>

#include "wombat/platform/text/utf16.h"

namespace wombat::web {

namespace {

// The stub page. Every function of `window.webView` records its name and arguments; the
// document offers what the widget scripts use (an element to listen on, a field to blur, the
// body's scroll position). Arguments go to the recorder as an array of values: it writes each
// as JSON text once, where a round through JSON.stringify and back cost three passes over a
// long chat's data.
constexpr const char* kStubPage = R"JS(
var window = this;
window.webView = new Proxy({}, {
  get: function (target, name) {
    return function () {
      __record(String(name), Array.prototype.slice.call(arguments));
    };
  }
});
var document = {
  body: { scrollTop: 0 },
  activeElement: { blur: function () { __record('document.activeElement.blur', []); } },
  getElementById: function (id) {
    __record('document.getElementById', [id]);
    return {
      addEventListener: function (type) {
        __record('element.addEventListener', [type]);
      }
    };
  }
};
)JS";

// Takes ownership of an engine string, releasing it after the copy.
std::string takeUtf8(JSStringRef string) {
  std::string out = text::utf16ToUtf8(std::u16string_view(
      reinterpret_cast<const char16_t*>(JSStringGetCharactersPtr(string)), JSStringGetLength(string)));
  JSStringRelease(string);
  return out;
}

std::string describe(JSContextRef context, JSValueRef value) {
  JSStringRef text = JSValueToStringCopy(context, value, nullptr);
  return text ? takeUtf8(text) : std::string("an error without a description");
}

// A value as JSON text, as JSON.stringify writes it; nothing when it has no JSON form
// (undefined, a function) or writing it threw (a cycle).
std::optional<std::string> jsonOf(JSContextRef context, JSValueRef value) {
  JSValueRef exception = nullptr;
  JSStringRef json = JSValueCreateJSONString(context, value, 0, &exception);
  if (!json) return std::nullopt;
  return takeUtf8(json);
}

JSValueRef record(JSContextRef context, JSObjectRef function, JSObjectRef, std::size_t count,
                  const JSValueRef arguments[], JSValueRef* exception) {
  auto* run = static_cast<SandboxRun*>(JSObjectGetPrivate(function));
  if (!run || count < 2) return JSValueMakeUndefined(context);
  ScriptCall call;
  call.function = describe(context, arguments[0]);
  JSObjectRef list = JSValueToObject(context, arguments[1], exception);
  if (!list) return JSValueMakeUndefined(context);
  JSStringRef lengthName = JSStringCreateWithUTF8CString("length");
  const double length = JSValueToNumber(context, JSObjectGetProperty(context, list, lengthName, nullptr), nullptr);
  JSStringRelease(lengthName);
  // An array's element without a JSON form is null, as JSON.stringify writes it.
  for (unsigned i = 0; i < length; ++i) {
    call.arguments.push_back(
        jsonOf(context, JSObjectGetPropertyAtIndex(context, list, i, nullptr)).value_or(std::string("null")));
  }
  run->calls.push_back(std::move(call));
  return JSValueMakeUndefined(context);
}

JSValueRef evaluate(JSContextRef context, const std::string& script, JSValueRef* exception) {
  // The engine reads valid UTF-8 itself and keeps an ASCII script in one byte a character, half
  // of what it keeps of a UTF-16 one (it holds recent scripts in its code cache); other text goes
  // through our conversion.
  JSStringRef source = nullptr;
  if (script.find('\0') == std::string::npos && simdjson::validate_utf8(script.data(), script.size())) {
    source = JSStringCreateWithUTF8CString(script.c_str());
  } else {
    const std::u16string characters = text::utf8ToUtf16(script);
    source = JSStringCreateWithCharacters(reinterpret_cast<const JSChar*>(characters.data()), characters.size());
  }
  JSStringRef name = JSStringCreateWithUTF8CString("page script");
  JSValueRef value = JSEvaluateScript(context, source, nullptr, name, 1, exception);
  JSStringRelease(name);
  JSStringRelease(source);
  return value;
}

}  // namespace

struct ScriptSandbox::Heap {
  JSGlobalContextRef context = nullptr;
  // The recorder; its private pointer names the run in progress, null between runs and in runs
  // that record nothing.
  JSObjectRef recorder = nullptr;
};

ScriptSandbox::ScriptSandbox() : heap_(std::make_unique<Heap>()) {
  heap_->context = JSGlobalContextCreate(nullptr);
  JSContextRef context = heap_->context;
  JSClassDefinition definition = kJSClassDefinitionEmpty;
  definition.className = "Recorder";
  definition.callAsFunction = record;
  JSClassRef recorderClass = JSClassCreate(&definition);
  heap_->recorder = JSObjectMake(context, recorderClass, nullptr);
  // Kept alive by the sandbox itself: a script may drop the global that refers to it.
  JSValueProtect(context, heap_->recorder);
  JSClassRelease(recorderClass);
  JSStringRef name = JSStringCreateWithUTF8CString("__record");
  JSObjectSetProperty(context, JSContextGetGlobalObject(context), name, heap_->recorder, kJSPropertyAttributeNone,
                      nullptr);
  JSStringRelease(name);
  JSValueRef exception = nullptr;
  evaluate(context, kStubPage, &exception);
  if (exception) {
    std::fprintf(stderr, "script sandbox: stub page failed: %s\n", describe(context, exception).c_str());
    std::abort();
  }
}

ScriptSandbox::~ScriptSandbox() {
  if (!heap_->context) return;
  JSValueUnprotect(heap_->context, heap_->recorder);
  JSGlobalContextRelease(heap_->context);
}

SandboxRun ScriptSandbox::run(const std::string& script, Calls calls) {
  JSContextRef context = heap_->context;
  SandboxRun result;
  // Older engines end a line at a raw U+2028 or U+2029, even inside a string literal; the sandbox
  // holds scripts to what they take.
  if (script.find("\xE2\x80\xA8") != std::string::npos || script.find("\xE2\x80\xA9") != std::string::npos) {
    result.error = "SyntaxError: a raw U+2028 or U+2029 ends a line in older engines";
    return result;
  }
  JSObjectSetPrivate(heap_->recorder, calls == Calls::record ? &result : nullptr);
  JSValueRef exception = nullptr;
  JSValueRef value = evaluate(context, script, &exception);
  if (exception) {
    result.error = describe(context, exception);
    // An error whose text is empty still has to read as an error.
    if (result.error.empty()) result.error = "Error";
  } else if (value && !JSValueIsUndefined(context, value)) {
    result.valueJson = jsonOf(context, value);
  }
  JSObjectSetPrivate(heap_->recorder, nullptr);
  return result;
}

}  // namespace wombat::web
