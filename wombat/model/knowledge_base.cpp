/*
 * Builds the settings, category and article structs of the knowledge base from parsed JSON. Each
 * decode puts an ObjectReader over the value and reads the required members first: one that is
 * missing or mistyped fails the record. Lenient members never fail it. The closing finish call
 * gives either the filled struct or the error.
 */
#include "wombat/model/knowledge_base.h"

#include "wombat/model/coding_keys.h"
#include "wombat/model/text_helpers.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

Decoded<KnowledgeBaseSettings> KnowledgeBaseSettings::decode(const JsonValue& value) {
  KnowledgeBaseSettings settings;
  ObjectReader reader(value);
  reader.required(rawValue(DataCodingKeys::domain), settings.domain)
      .required(rawValue(DataCodingKeys::appId), settings.appId)
      .lenient(rawValue(DataCodingKeys::fullDomain), settings.fullDomain);
  return reader.finish(std::move(settings));
}

Decoded<KnowledgeBaseCategory> KnowledgeBaseCategory::decode(const JsonValue& value) {
  KnowledgeBaseCategory category;
  ObjectReader reader(value);
  reader.required(CodingKeys::id, category.id)
      .required(CodingKeys::name, category.name)
      .required(CodingKeys::icon, category.icon);
  // Converted only once the required reads have succeeded. "&#128179;" becomes "💳"; an icon that
  // gives no text becomes empty and the category still decodes.
  if (reader.ok()) category.icon = htmlToPlainText(category.icon).value_or("");
  reader.lenient(CodingKeys::articlesCounter, category.count);
  return reader.finish(std::move(category));
}

Decoded<KnowledgeBaseArticle> KnowledgeBaseArticle::decode(const JsonValue& value) {
  KnowledgeBaseArticle article;
  ObjectReader reader(value);
  reader.required(CodingKeys::id, article.id).required(CodingKeys::name, article.name);
  if (reader.ok()) {
    std::string description;
    // The || stops at the first key that holds a string, so quote is not consulted when
    // short_description was read.
    if (reader.tryRead(CodingKeys::shortDescription, description) || reader.tryRead(CodingKeys::quote, description)) {
      article.description = std::move(description);
    }
  }
  reader.lenient(CodingKeys::content, article.content).lenient(CodingKeys::categoryId, article.categoryId, "");
  return reader.finish(std::move(article));
}

}  // namespace wombat
