#include "wombat/platform/http/request_logger.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <algorithm>

#include "wombat/platform/http/url.h"
#include "wombat/platform/text/utf8.h"

namespace wombat::http {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// Redacts "key=value" pairs of a query or form text.
std::string redactPairs(std::string_view pairs) {
  std::string out;
  std::size_t start = 0;
  while (start <= pairs.size()) {
    std::size_t end = pairs.find('&', start);
    if (end == std::string_view::npos) end = pairs.size();
    const std::string_view pair = pairs.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    std::string_view key = pair.substr(0, equals);
    const std::string decodedKey = percentDecode(key).value_or(std::string(key));
    // "key[]" and "key[member]" are judged by "key" and by the innermost member name.
    std::string_view base = decodedKey;
    std::string_view inner = base;
    if (const auto bracket = base.find('['); bracket != std::string_view::npos) {
      inner = base.substr(base.rfind('[') + 1);
      if (!inner.empty() && inner.back() == ']') inner.remove_suffix(1);
      base = base.substr(0, bracket);
    }
    if (!out.empty() || start > 0) out.push_back('&');
    if (equals != std::string_view::npos &&
        (RequestLogger::isSecretName(base) || RequestLogger::isSecretName(inner))) {
      out.append(key);
      out.append("=***");
    } else {
      out.append(pair);
    }
    start = end + 1;
  }
  return out;
}

/// The end of the JSON string that begins at `start` (one past its closing quote).
std::size_t stringEnd(std::string_view text, std::size_t start) {
  std::size_t i = start + 1;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  return std::min(i + 1, text.size());
}

/// Replaces the scalar value of every member with a secret name by "***".
std::string redactJson(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  auto skipSpace = [&](std::size_t at) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    return at;
  };
  while (i < text.size()) {
    if (text[i] != '"') {
      out.push_back(text[i++]);
      continue;
    }
    const std::size_t end = stringEnd(text, i);
    const std::string_view name = text.substr(i + 1, end - i - 2 < text.size() ? end - i - 2 : 0);
    out.append(text.substr(i, end - i));
    i = end;
    const std::size_t colon = skipSpace(i);
    if (colon >= text.size() || text[colon] != ':' || !RequestLogger::isSecretName(name)) continue;
    const std::size_t value = skipSpace(colon + 1);
    if (value >= text.size() || text[value] == '{' || text[value] == '[') continue;
    out.append(text.substr(i, value - i));
    std::size_t valueEnd = value;
    if (text[value] == '"') {
      valueEnd = stringEnd(text, value);
    } else {
      while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}' &&
             text[valueEnd] != ']' && !std::isspace(static_cast<unsigned char>(text[valueEnd]))) {
        ++valueEnd;
      }
    }
    out.append("\"***\"");
    i = valueEnd;
  }
  return out;
}

std::string underscored(std::string text) {
  for (auto& c : text) {
    if (c == '-') c = '_';
  }
  return text;
}

bool isSecretHeader(std::string_view name) {
  const std::string lower = lowered(name);
  return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" ||
         lower == "set-cookie" || RequestLogger::isSecretName(lower) ||
         RequestLogger::isSecretName(underscored(lower));
}

std::string headerLines(const HttpHeaders& headers) {
  std::string out;
  for (const auto& [name, value] : headers) {
    out += "  " + name + ": " + (isSecretHeader(name) ? std::string("***") : value) + "\n";
  }
  return out;
}

std::string bodyText(std::string_view body) {
  if (body.empty()) return "(empty)";
  // Appended rather than "(" + text: GCC 12 misreports an overlap when it inlines copying a one-character
  // literal into a string (GCC bug 105329).
  if (!text::isValidUtf8(body)) return std::string("(").append(std::to_string(body.size())).append(" bytes)");
  return RequestLogger::redact(body);
}

}  // namespace

RequestLogger::RequestLogger(Sink sink) : sink_(std::move(sink)) {
  if (!sink_) {
    sink_ = [](const std::string& text) {
      std::fputs(text.c_str(), stdout);
      std::fflush(stdout);
    };
  }
}

bool RequestLogger::isSecretName(std::string_view name) {
  static constexpr std::array<std::string_view, 13> names = {
      "auth_token", "api_key",  "hash",          "token",         "access_token",
      "refresh_token", "password", "secret",     "user_auth_key", "apikey",
      "x_api_key",  "client_secret", "session_token"};
  // Integrations add keys of their own ("calendly_api_key"); any name ending like a secret is one.
  static constexpr std::array<std::string_view, 5> endings = {"_api_key", "_apikey", "_token", "_secret", "_password"};
  const std::string lower = lowered(name);
  for (auto n : names) {
    if (lower == n) return true;
  }
  for (auto ending : endings) {
    if (lower.size() > ending.size() && lower.compare(lower.size() - ending.size(), ending.size(), ending) == 0) {
      return true;
    }
  }
  return false;
}

std::string RequestLogger::redact(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (text[first] == '{' || text[first] == '[')) {
    return redactJson(text);
  }
  // A URL: only its query holds parameters.
  if (text.find("://") != std::string_view::npos) {
    const std::size_t question = text.find('?');
    if (question == std::string_view::npos) return std::string(text);
    const std::size_t hash = text.find('#', question);
    std::string out(text.substr(0, question + 1));
    out += redactPairs(text.substr(question + 1, hash == std::string_view::npos ? std::string_view::npos
                                                                                : hash - question - 1));
    if (hash != std::string_view::npos) out.append(text.substr(hash));
    return out;
  }
  return redactPairs(text);
}

void RequestLogger::willSend(const HttpRequest& request) {
  std::string out = "Request: " + std::string(methodName(request.method)) + " " + redact(request.url) + "\n";
  out += "Request headers:\n" + headerLines(request.headers);
  if (!request.multipart.empty()) {
    out += "Request body: multipart/form-data\n";
    for (const auto& part : request.multipart) {
      out += "  part \"" + part.name + "\"";
      if (part.fileName) out += " file \"" + *part.fileName + "\"";
      if (const auto* bytes = std::get_if<std::string>(&part.content)) {
        out += isSecretName(part.name) ? std::string(" ***")
                                       : " (" + std::to_string(bytes->size()) + " bytes)";
      }
      out += "\n";
    }
  } else {
    out += "Request body: " + bodyText(request.body.value_or("")) + "\n";
  }
  sink_(out);
}

void RequestLogger::didReceive(const HttpResult& result, const HttpRequest& request) {
  std::string out;
  if (const auto* response = std::get_if<HttpResponse>(&result)) {
    out = "Response: " + std::to_string(response->statusCode) + " " + redact(request.url) + "\n";
    out += "Response headers:\n" + headerLines(response->headers);
    out += "Response body: " +
           (response->downloadedFile ? "written to " + response->downloadedFile->string()
                                     : bodyText(response->body)) +
           "\n";
  } else {
    const auto& error = std::get<HttpError>(result);
    out = "Response: failed " + redact(request.url) + ": " + kindName(error.kind()) + " (" +
          redact(error.what()) + ")\n";
  }
  sink_(out);
}

}  // namespace wombat::http
