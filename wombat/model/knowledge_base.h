#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "wombat/platform/json/decoded.h"
#include "wombat/platform/json/json_value.h"
#include "wombat/platform/text/enum_names.h"

namespace wombat {

/// Where the application's knowledge base is published.
struct KnowledgeBaseSettings {
  enum class DataCodingKeys { domain, appId, fullDomain };
  static constexpr std::array<std::string_view, 3> kDataCodingKeys = {"domain", "app", "full_domain"};
  friend std::string_view rawValue(DataCodingKeys key) { return text::enumName(kDataCodingKeys, key); }
  static std::optional<DataCodingKeys> dataCodingKeysFromRawValue(std::string_view text) {
    return text::enumFromName<DataCodingKeys>(kDataCodingKeys, text);
  }

  std::string domain;
  std::string appId;
  /// Absent when missing, null or not a string.
  std::optional<std::string> fullDomain;

  static Decoded<KnowledgeBaseSettings> decode(const JsonValue& value);
  friend bool operator==(const KnowledgeBaseSettings&, const KnowledgeBaseSettings&) = default;
};

/// A category of help articles.
struct KnowledgeBaseCategory {
  std::string id;
  std::string name;
  /// The icon as plain text (the server may send HTML, e.g. a character reference of an emoji);
  /// empty when the HTML cannot be read.
  std::string icon;
  /// The number of articles; absent when missing or not an integer.
  std::optional<std::int64_t> count;

  static Decoded<KnowledgeBaseCategory> decode(const JsonValue& value);
  friend bool operator==(const KnowledgeBaseCategory&, const KnowledgeBaseCategory&) = default;
};

/// A help article.
struct KnowledgeBaseArticle {
  std::string id;
  std::string name;
  /// "short_description" when it is a string, else "quote" (the matching passage of a search).
  std::optional<std::string> description;
  /// The article's body as the server sends it.
  std::optional<std::string> content;
  /// Empty when missing, null or not a string.
  std::string categoryId;

  static Decoded<KnowledgeBaseArticle> decode(const JsonValue& value);
  friend bool operator==(const KnowledgeBaseArticle&, const KnowledgeBaseArticle&) = default;
};

}  // namespace wombat
