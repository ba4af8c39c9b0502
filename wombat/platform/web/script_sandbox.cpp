#include "wombat/platform/web/script_sandbox.h"

#include <duktape.h>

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

constexpr const char* kRunsKey =
    "\xFF"
    "runs";

void fatal(void*, const char* message) {
  std::fprintf(stderr, "script sandbox: fatal interpreter error: %s\n", message ? message : "");
  std::abort();
}

SandboxRun* currentRun(duk_context* context) {
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, kRunsKey);
  auto* run = static_cast<SandboxRun*>(duk_get_pointer(context, -1));
  duk_pop_2(context);
  return run;
}

duk_ret_t record(duk_context* context) {
  SandboxRun* run = currentRun(context);
  if (!run) return 0;
  ScriptCall call;
  call.function = duk_safe_to_string(context, 0);
  // Each argument as JSON text, as JSON.stringify writes an array's elements: a value without a
  // JSON form (undefined, a function) is null.
  const duk_size_t count = duk_get_length(context, 1);
  call.arguments.reserve(count);
  for (duk_size_t i = 0; i < count; ++i) {
    duk_get_prop_index(context, 1, static_cast<duk_uarridx_t>(i));
    const char* json = duk_json_encode(context, -1);
    call.arguments.push_back(json ? cesu8ToUtf8(json) : std::string("null"));
    duk_pop(context);
  }
  run->calls.push_back(std::move(call));
  return 0;
}

}  // namespace

struct ScriptSandbox::Heap {
  duk_context* context = nullptr;
};

ScriptSandbox::ScriptSandbox() : heap_(std::make_unique<Heap>()) {
  heap_->context = duk_create_heap(nullptr, nullptr, nullptr, nullptr, fatal);
  duk_context* context = heap_->context;
  duk_push_c_function(context, record, 2);
  duk_put_global_string(context, "__record");
  if (duk_peval_string(context, kStubPage) != 0) {
    std::fprintf(stderr, "script sandbox: stub page failed: %s\n", duk_safe_to_string(context, -1));
    std::abort();
  }
  duk_pop(context);
}

ScriptSandbox::~ScriptSandbox() {
  if (heap_->context) duk_destroy_heap(heap_->context);
}

SandboxRun ScriptSandbox::run(const std::string& script) {
  duk_context* context = heap_->context;
  SandboxRun result;
  duk_push_global_stash(context);
  duk_push_pointer(context, &result);
  duk_put_prop_string(context, -2, kRunsKey);
  duk_pop(context);

  duk_push_lstring(context, script.data(), script.size());
  duk_push_string(context, "page script");
  if (duk_pcompile(context, DUK_COMPILE_EVAL) != 0 || duk_pcall(context, 0) != 0) {
    result.error = cesu8ToUtf8(duk_safe_to_string(context, -1));
  } else if (!duk_is_undefined(context, -1)) {
    const char* json = duk_json_encode(context, -1);
    if (json) result.valueJson = cesu8ToUtf8(json);
  }
  duk_pop(context);

  duk_push_global_stash(context);
  duk_push_pointer(context, nullptr);
  duk_put_prop_string(context, -2, kRunsKey);
  duk_pop(context);
  return result;
}

std::string cesu8ToUtf8(std::string_view text) {
  // Most text holds no surrogate pair at all.
  if (text.find('\xED') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    // A high surrogate ED A0..AF xx followed by a low surrogate ED B0..BF xx.
    if (i + 6 <= text.size() && byte(i) == 0xED && (byte(i + 1) & 0xF0) == 0xA0 && byte(i + 3) == 0xED &&
        (byte(i + 4) & 0xF0) == 0xB0) {
      const unsigned high = 0xD000u | ((byte(i + 1) & 0x3Fu) << 6) | (byte(i + 2) & 0x3Fu);
      const unsigned low = 0xD000u | ((byte(i + 4) & 0x3Fu) << 6) | (byte(i + 5) & 0x3Fu);
      const unsigned code = 0x10000u + ((high - 0xD800u) << 10) + (low - 0xDC00u);
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
      i += 6;
    } else {
      out += text[i];
      ++i;
    }
  }
  return out;
}

}  // namespace wombat::web
