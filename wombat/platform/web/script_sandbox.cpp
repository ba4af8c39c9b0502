#include "wombat/platform/web/script_sandbox.h"

#include <JavaScriptCore/JavaScript.h>
#include <simdjson.h>

#include <cstdio>
#include <cstdlib>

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

constexpr char16_t kReplacementCharacter = 0xFFFD;

// UTF-8 to the engine's UTF-16, each malformed byte as U+FFFD: the engine's own conversion
// turns a text with one bad byte into an empty script, and stops at the first NUL.
std::u16string toUtf16(std::string_view text) {
  // Never longer than the text: every sequence of n bytes becomes at most n units.
  std::u16string out(text.size(), u'\0');
  std::size_t written = 0;
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const auto continuation = [&](std::size_t k) { return k < text.size() && (byte(k) & 0xC0) == 0x80; };
  for (std::size_t i = 0; i < text.size();) {
    const unsigned c = byte(i);
    if (c < 0x80) {
      out[written++] = static_cast<char16_t>(c);
      ++i;
      continue;
    }
    unsigned code = 0;
    std::size_t length = 0;
    unsigned least = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      code = c & 0x1F, length = 2, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      code = c & 0x0F, length = 3, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      code = c & 0x07, length = 4, least = 0x10000;
    }
    bool valid = length > 0;
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = continuation(i + k);
      if (valid) code = (code << 6) | (byte(i + k) & 0x3F);
    }
    if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      out[written++] = kReplacementCharacter;
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      out[written++] = static_cast<char16_t>(0xD800 + (code >> 10));
      out[written++] = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out[written++] = static_cast<char16_t>(code);
    }
    i += length;
  }
  out.resize(written);
  return out;
}

// The engine's UTF-16 to UTF-8, a lone surrogate as U+FFFD.
std::string toUtf8(const JSChar* text, std::size_t length) {
  // The exact size first, so a long text is stored without spare room.
  std::size_t size = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned unit = text[i];
    if (unit < 0x80) {
      size += 1;
    } else if (unit < 0x800) {
      size += 2;
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      size += 4;
      ++i;
    } else {
      size += 3;
    }
  }
  std::string out(size, '\0');
  std::size_t written = 0;
  const auto put = [&](unsigned code) {
    if (code < 0x800) {
      out[written++] = static_cast<char>(0xC0 | (code >> 6));
    } else if (code < 0x10000) {
      out[written++] = static_cast<char>(0xE0 | (code >> 12));
      out[written++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    } else {
      out[written++] = static_cast<char>(0xF0 | (code >> 18));
      out[written++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out[written++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    }
    out[written++] = static_cast<char>(0x80 | (code & 0x3F));
  };
  // A lone surrogate (three bytes either way) is written as U+FFFD.
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned unit = text[i];
    if (unit < 0x80) {
      out[written++] = static_cast<char>(unit);
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      put(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      put(kReplacementCharacter);
    } else {
      put(unit);
    }
  }
  return out;
}

// Takes ownership of an engine string, releasing it after the copy.
std::string takeUtf8(JSStringRef string) {
  std::string out = toUtf8(JSStringGetCharactersPtr(string), JSStringGetLength(string));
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
    const std::u16string characters = toUtf16(script);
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
  if (heap_->context) JSGlobalContextRelease(heap_->context);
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
