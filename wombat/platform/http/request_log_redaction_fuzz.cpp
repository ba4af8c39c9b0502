// Feeds arbitrary bytes to the request log's redaction, which reads every logged URL, form and
// answer body: as text of its own, and around a secret planted where the redaction must find it
// (a query, a form, a JSON member beside a fuzzed one, a JSON member under a fuzzed name). It must
// not crash or hang, and a planted secret never reaches the log, whatever stands beside it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wombat/platform/http/request_logger.h"

namespace {

using wombat::http::RequestLogger;

// The planted secret's value: a byte that `without` takes out of the fuzzed text, so any of it
// in the log is the secret.
constexpr char kSecret = '\x01';

void fail(const char* what, const std::string& text, const std::string& logged) {
  std::fprintf(stderr, "%s\n  text:   %s\n  logged: %s\n", what, text.c_str(), logged.c_str());
  std::abort();
}

std::string without(std::string_view text, std::string_view bytes) {
  std::string out;
  for (char c : text) {
    if (bytes.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

/// `text` as the content of a JSON string: quotes, backslashes and control bytes escaped.
std::string jsonEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(c);
    } else if (byte < 0x20) {
      out.append("\\u00").push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void expectRedacted(const char* where, const std::string& text) {
  const std::string logged = RequestLogger::redact(text);
  if (logged.find(kSecret) != std::string::npos) fail(where, text, logged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)RequestLogger::redact(text);
  (void)RequestLogger::isSecretName(text);

  const std::string secret(1, kSecret);
  // A pair of its own in a URL's query (a fragment is never sent, so '#' stays out).
  expectRedacted("a secret query parameter was logged",
                 "https://api.example.com/v1/x?" + without(text, "#\x01") + "&auth_token=" + secret);
  // A pair of its own in a form body (forms are sent with ':' percent-encoded, so no "://").
  expectRedacted("a secret form field was logged", "a=" + without(text, ":\x01") + "&user_auth_key=" + secret);
  // A member of its own beside a fuzzed string member in a JSON body.
  expectRedacted("a secret JSON member beside another was logged",
                 R"({"a":")" + jsonEscaped(text) + R"(","api_key":")" + secret + R"("})");

  // A member under a fuzzed name: its value is logged exactly when the name is no secret's. A name
  // with "[", "]" or "." is judged by each of its parts, which isSecretName does not do.
  if (text.find_first_of("[].") == std::string::npos) {
    const std::string body = R"({")" + jsonEscaped(text) + R"(":")" + secret + R"("})";
    const std::string logged = RequestLogger::redact(body);
    const bool shown = logged.find(kSecret) != std::string::npos;
    if (shown == RequestLogger::isSecretName(text)) fail("a member's value was judged unlike its name", body, logged);
  }
  return 0;
}
