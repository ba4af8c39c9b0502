/*
 * Describes read-only knowledge-base requests as values and offers a service that sends them. A
 * request is one alternative of a variant, from which the target derives path and parameters; the
 * service wraps it and returns a stream typed by the expected payload. All calls of one service
 * share the provider made in its constructor.
 */
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/api/record_payload_names.h"
#include "wombat/api/wombat_provider.h"
#include "wombat/model/knowledge_base.h"
#include "wombat/model/wb_response.h"
#include "wombat/model/wb_result.h"
#include "wombat/platform/rx/observable.h"

namespace wombat {

/// The endpoints of the application's knowledge base.
struct KnowledgeBaseTarget {
  static constexpr bool kIsWombatTarget = true;

  struct GetArticles {
    std::string categoryId;
  };
  struct Search {
    std::string text;
  };
  struct GetArticle {
    std::string articleId;
  };
  struct GetSettings {};
  struct GetCategories {};
  // Exactly one request is active; path() and task() visit the same value, which keeps route and
  // parameters in step.
  std::variant<GetArticles, Search, GetArticle, GetSettings, GetCategories> value;

  std::string baseURL() const;
  std::string path() const;
  // GET holds for all the alternatives, and it is what sends their parameters as a query.
  http::HttpMethod method() const { return http::HttpMethod::get; }
  http::RequestTask task() const;
  http::HttpHeaders headers() const { return {}; }
};

/// Read access to the knowledge base: settings, categories, articles and search. Works without
/// network settings, and always writes its requests to the verbose request log.
class KnowledgeBaseService {
 public:
  explicit KnowledgeBaseService(std::shared_ptr<NetworkSettings> networkSettings,
                                http::HttpClient& client = http::HttpClient::shared());

  rx::Observable<WBResult<WBResponse<KnowledgeBaseSettings>>> getSettings() const;
  rx::Observable<WBResult<WBResponse<std::vector<KnowledgeBaseCategory>>>> getCategories() const;
  rx::Observable<WBResult<WBResponse<std::vector<KnowledgeBaseArticle>>>> getArticles(std::string withCatgoryId) const;
  rx::Observable<WBResult<WBResponse<KnowledgeBaseArticle>>> getArticle(std::string withId) const;
  rx::Observable<WBResult<WBResponse<std::vector<KnowledgeBaseArticle>>>> search(std::string withText) const;

  // Returns a reference to the member, so copy the pointer to keep the provider beyond the
  // service's life.
  const std::shared_ptr<WombatProvider<KnowledgeBaseTarget>>& provider() const { return provider_; }

 private:
  std::shared_ptr<WombatProvider<KnowledgeBaseTarget>> provider_;
};

}  // namespace wombat
