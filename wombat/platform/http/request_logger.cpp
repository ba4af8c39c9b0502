#include "wombat/platform/http/request_logger.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "wombat/platform/http/url.h"
#include "wombat/platform/log/system_log.h"
#include "wombat/platform/text/utf8.h"

namespace wombat::http {

namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

/// Whether any part of a parameter name is a secret's: "key", "key[]", "key[member]" and
/// "key.member" are judged by each of their names, and the whole name too, since "." also joins
/// the words of one name ("user.auth.key").
bool isSecretPath(std::string_view name) {
  if (RequestLogger::isSecretName(name)) return true;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find_first_of("[].", start);
    if (end == std::string_view::npos) end = name.size();
    if (end > start && RequestLogger::isSecretName(name.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

// How many layers of encoding (percent-encoding, JSON string escapes) a parameter's value is
// searched through for secrets of its own; past that, a value is taken as it reads.
constexpr int kMaxValueLayers = 4;

std::string redactText(std::string_view text, int layers);

/// `text` with every "%XX" decoded and "+" read as a blank, whatever bytes that gives: a value
/// that is not UTF-8 once decoded must not escape the search.
std::string looselyDecoded(std::string_view text) {
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i] == '+' ? ' ' : text[i]);
    }
  }
  return out;
}

/// `text` without the backslashes of JSON string escapes, so JSON kept inside a JSON string
/// reads as JSON.
std::string withoutEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

/// Whether a parameter's value carries secrets of its own: JSON, a form or a URL inside it,
/// as it stands or under layers of encoding ("settings=%7B%22calendly_api_key%22%3A...%7D").
bool holdsSecret(std::string_view value, int layers) {
  std::string text(value);
  for (int layer = 0; layer < layers; ++layer) {
    if (redactText(text, layers - 1) != text) return true;
    std::string next = looselyDecoded(withoutEscapes(text));
    if (next == text) return false;
    text = std::move(next);
  }
  return false;
}

/// Redacts "key=value" pairs of a query or form text: the value of a secret's name, and a value
/// that holds a secret inside, are written as "***" whole.
std::string redactPairs(std::string_view pairs, int layers) {
  std::string out;
  std::size_t start = 0;
  while (start <= pairs.size()) {
    std::size_t end = pairs.find('&', start);
    if (end == std::string_view::npos) end = pairs.size();
    const std::string_view pair = pairs.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    std::string_view key = pair.substr(0, equals);
    const std::string decodedKey = percentDecode(key).value_or(std::string(key));
    if (!out.empty() || start > 0) out.push_back('&');
    if (equals != std::string_view::npos &&
        (isSecretPath(decodedKey) || holdsSecret(pair.substr(equals + 1), layers))) {
      out.append(key);
      out.append("=***");
    } else {
      out.append(pair);
    }
    start = end + 1;
  }
  return out;
}

/// The text of a JSON string's content `raw` (between its quotes) with its escapes decoded, so a
/// name written "auth\u005ftoken" is judged as "auth_token". A broken escape is kept as written.
std::string decodedJsonString(std::string_view raw) {
  const auto hexCode = [&](std::size_t at) -> long {
    if (at + 4 > raw.size()) return -1;
    long code = 0;
    for (std::size_t k = at; k < at + 4; ++k) {
      const char c = raw[k];
      const int digit = c >= '0' && c <= '9'   ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                               : -1;
      if (digit < 0) return -1;
      code = code * 16 + digit;
    }
    return code;
  };
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 >= raw.size()) {
      out.push_back(raw[i]);
      continue;
    }
    const char kind = raw[++i];
    switch (kind) {
      case 'b':
        out.push_back('\b');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'u': {
        long code = hexCode(i + 1);
        if (code < 0) {
          out.append("\\u");
          break;
        }
        i += 4;
        // A surrogate pair stands for one character beyond the basic plane.
        if (code >= 0xD800 && code <= 0xDBFF && i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
          const long low = hexCode(i + 3);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            i += 6;
          }
        }
        text::appendUtf8(out, static_cast<char32_t>(code));
        break;
      }
      default:
        out.push_back(kind);
        break;  // '"', '\\', '/' and anything else stand for themselves
    }
  }
  return out;
}

/// The end of the JSON string that begins at `start` (one past its closing quote).
std::size_t stringEnd(std::string_view text, std::size_t start) {
  std::size_t i = start + 1;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  return std::min(i + 1, text.size());
}

/// The end of the JSON object or array that begins at `start` (one past its closing bracket, or
/// the end of the text when it is cut short).
std::size_t containerEnd(std::string_view text, std::size_t start) {
  std::size_t depth = 0;
  std::size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      i = stringEnd(text, i);
      continue;
    }
    if (c == '{' || c == '[') ++depth;
    if ((c == '}' || c == ']') && --depth == 0) return i + 1;
    ++i;
  }
  return text.size();
}

/// Replaces the value of every member with a secret name by "***", at any depth, and so the
/// value of a string that holds a secret inside (escaped JSON, a form, a URL).
std::string redactJson(std::string_view text, int layers) {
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
    if (colon >= text.size() || text[colon] != ':') continue;
    const std::size_t value = skipSpace(colon + 1);
    if (value >= text.size()) continue;
    if (!isSecretPath(decodedJsonString(name))) {
      if (text[value] != '"') continue;
      const std::size_t valueEnd = stringEnd(text, value);
      const std::string_view inner = text.substr(value + 1, valueEnd - value >= 2 ? valueEnd - value - 2 : 0);
      if (inner.find_first_of("\\%=@") == std::string_view::npos || !holdsSecret(inner, layers)) continue;
      out.append(text.substr(i, value - i));
      out.append("\"***\"");
      i = valueEnd;
      continue;
    }
    out.append(text.substr(i, value - i));
    std::size_t valueEnd = value;
    if (text[value] == '"') {
      valueEnd = stringEnd(text, value);
    } else if (text[value] == '{' || text[value] == '[') {
      // Everything a secret's object or array holds is the secret ("token": {"value": ...}).
      valueEnd = containerEnd(text, value);
    } else {
      while (valueEnd < text.size() && text[valueEnd] != ',' && text[valueEnd] != '}' && text[valueEnd] != ']' &&
             !std::isspace(static_cast<unsigned char>(text[valueEnd]))) {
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
  return lower == "authorization" || lower == "proxy-authorization" || lower == "cookie" || lower == "set-cookie" ||
         RequestLogger::isSecretName(lower) || RequestLogger::isSecretName(underscored(lower));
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

/// The scheme and authority of a URL, `head`, with the password of its user part
/// ("https://user:PASS@host") written as "***"; `authority` is where the authority begins.
std::string withoutPassword(std::string_view head, std::size_t authority) {
  const std::size_t at = head.rfind('@');
  if (at == std::string_view::npos || at < authority) return std::string(head);
  const std::size_t colon = head.substr(0, at).find(':', authority);
  if (colon == std::string_view::npos) return std::string(head);
  return std::string(head.substr(0, colon + 1)).append("***").append(head.substr(at));
}

std::string redactText(std::string_view text, int layers) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first != std::string_view::npos && (text[first] == '{' || text[first] == '[')) {
    return redactJson(text, layers);
  }
  // A URL: a password in its user part, and the parameters of its query.
  if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) {
    const std::size_t authorityEnd = std::min(text.find_first_of("/?#", scheme + 3), text.size());
    std::string out = withoutPassword(text.substr(0, authorityEnd), scheme + 3);
    const std::size_t question = text.find('?', authorityEnd);
    if (question == std::string_view::npos) return out.append(text.substr(authorityEnd));
    const std::size_t hash = text.find('#', question);
    out.append(text.substr(authorityEnd, question + 1 - authorityEnd));
    out += redactPairs(
        text.substr(question + 1, hash == std::string_view::npos ? std::string_view::npos : hash - question - 1),
        layers);
    if (hash != std::string_view::npos) out.append(text.substr(hash));
    return out;
  }
  return redactPairs(text, layers);
}

}  // namespace

RequestLogger::RequestLogger(Sink sink) : sink_(std::move(sink)) {
  if (!sink_) {
    sink_ = [](const std::string& text) { log::SystemLog::write("WombatSDK", "Network", log::Level::debug, text); };
  }
}

std::string RequestLogger::normalizedName(std::string_view name) {
  std::string out;
  out.reserve(name.size() + 4);
  const auto isLower = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  const auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c == '_' || c == '-' || c == '.' || c == ' ') {
      if (!out.empty() && out.back() != '_') out.push_back('_');
      continue;
    }
    if (isUpper(c) && i > 0 && !out.empty() && out.back() != '_') {
      // "userAuthKey" breaks before each capital, "APIKey" before the capital that starts a word.
      const bool afterLower = isLower(name[i - 1]);
      const bool endsAcronym = isUpper(name[i - 1]) && i + 1 < name.size() && name[i + 1] >= 'a' && name[i + 1] <= 'z';
      if (afterLower || endsAcronym) out.push_back('_');
    }
    out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out;
}

bool RequestLogger::isSecretName(std::string_view name) {
  static constexpr std::array<std::string_view, 15> names = {
      "auth_token",    "api_key",       "hash",          "token",         "access_token",
      "refresh_token", "password",      "secret",        "user_auth_key", "apikey",
      "x_api_key",     "client_secret", "session_token", "auth_key",      "private_key"};
  // Integrations add keys of their own ("calendly_api_key"); any name ending like a secret is one.
  static constexpr std::array<std::string_view, 8> endings = {"_api_key",  "_apikey",   "_token",       "_secret",
                                                              "_password", "_auth_key", "_private_key", "_hash"};
  // One spelling for "userAuthKey", "user-auth-key", "USER_AUTH_KEY" and "user.auth.key".
  const std::string normal = normalizedName(name);
  for (auto n : names) {
    if (normal == n) return true;
  }
  for (auto ending : endings) {
    if (normal.size() > ending.size() && normal.compare(normal.size() - ending.size(), ending.size(), ending) == 0) {
      return true;
    }
  }
  return false;
}

std::string RequestLogger::redact(std::string_view text) { return redactText(text, kMaxValueLayers); }

void RequestLogger::willSend(const HttpRequest& request) {
  std::string out = "Request: " + std::string(methodName(request.method)) + " " + redact(request.url) + "\n";
  out += "Request headers:\n" + headerLines(request.headers);
  if (!request.multipart.empty()) {
    out += "Request body: multipart/form-data\n";
    for (const auto& part : request.multipart) {
      out += "  part \"" + part.name + "\"";
      if (part.fileName) out += " file \"" + *part.fileName + "\"";
      if (const auto* bytes = std::get_if<std::string>(&part.content)) {
        out += isSecretName(part.name) ? std::string(" ***") : " (" + std::to_string(bytes->size()) + " bytes)";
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
           (response->downloadedFile ? "written to " + response->downloadedFile->string() : bodyText(response->body)) +
           "\n";
  } else {
    const auto& error = std::get<HttpError>(result);
    out =
        "Response: failed " + redact(request.url) + ": " + kindName(error.kind()) + " (" + redact(error.what()) + ")\n";
  }
  sink_(out);
}

}  // namespace wombat::http
