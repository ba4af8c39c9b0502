/*
 * Turns each knowledge-base call into a KnowledgeBaseTarget and sends it through the provider made
 * in the constructor. A service method picks the alternative and the result type; path() and
 * task() then derive the route and the parameters from that alternative. Text given by the caller
 * is moved into the target, so the request does not depend on the caller's strings.
 */
#include "wombat/api/knowledge_base_service.h"

#include "wombat/api/api_base_url.h"
#include "wombat/api/path_segment.h"
#include "wombat/api/target_support.h"
#include "wombat/platform/http/request_logger.h"

namespace wombat {

using target_support::Overloaded;

std::string KnowledgeBaseTarget::baseURL() const { return apiBaseUrl(); }

std::string KnowledgeBaseTarget::path() const {
  // The placeholder is filled from the settings later: app "7" gives knowledgebase/7. With null
  // settings it stays and is sent percent-encoded.
  const std::string root = "knowledgebase/{app_id}";
  // There is no default branch, so a new alternative fails to compile until it is given a path.
  // The article id is encoded because it is data inside a path: "a/b" stays one segment, a%2Fb.
  return std::visit(Overloaded{
                        [&](const GetArticles&) { return root + "/articles"; },
                        [&](const Search&) { return root + "/search"; },
                        [&](const GetArticle& c) { return root + "/articles/" + encodedPathSegment(c.articleId); },
                        [&](const GetSettings&) { return root; },
                        [&](const GetCategories&) { return root + "/categories"; },
                    },
                    value);
}

http::RequestTask KnowledgeBaseTarget::task() const {
  using http::FormEncoding;
  using http::Parameters;
  using http::RequestTask;
  // The lambdas must all return the same type, as std::visit requires. The requests are GETs, so
  // the parameters go into the query, where true is written as 1.
  return std::visit(
      Overloaded{
          [](const GetArticles& c) {
            // An empty id is still passed on as the category; it is not left out here.
            return RequestTask::withParameters(Parameters{{"category", c.categoryId}}, FormEncoding::byMethod());
          },
          [](const Search& c) {
            return RequestTask::withParameters(
                Parameters{{"pattern", c.text}, {"include_quote", true}, {"include_category", true}},
                FormEncoding::byMethod());
          },
          [](const GetArticle&) { return RequestTask::plain(); },
          [](const GetSettings&) { return RequestTask::plain(); },
          [](const GetCategories&) {
            return RequestTask::withParameters(Parameters{{"include_articles_counter", true}},
                                               FormEncoding::byMethod());
          },
      },
      value);
}

// Null settings are accepted, and requests then go out without auth_token. The request logger is
// the only plugin passed in, and each instance gets its own.
KnowledgeBaseService::KnowledgeBaseService(std::shared_ptr<NetworkSettings> networkSettings, http::HttpClient& client)
    : provider_(std::make_shared<WombatProvider<KnowledgeBaseTarget>>(
          std::move(networkSettings),
          std::vector<std::shared_ptr<http::Plugin>>{std::make_shared<http::RequestLogger>()}, client)) {}

rx::Observable<WBResult<WBResponse<KnowledgeBaseSettings>>> KnowledgeBaseService::getSettings() const {
  return provider_->request<KnowledgeBaseSettings>(KnowledgeBaseTarget{KnowledgeBaseTarget::GetSettings{}});
}

rx::Observable<WBResult<WBResponse<std::vector<KnowledgeBaseCategory>>>> KnowledgeBaseService::getCategories() const {
  return provider_->request<std::vector<KnowledgeBaseCategory>>(
      KnowledgeBaseTarget{KnowledgeBaseTarget::GetCategories{}});
}

rx::Observable<WBResult<WBResponse<std::vector<KnowledgeBaseArticle>>>> KnowledgeBaseService::getArticles(
    std::string withCatgoryId) const {
  return provider_->request<std::vector<KnowledgeBaseArticle>>(
      KnowledgeBaseTarget{KnowledgeBaseTarget::GetArticles{std::move(withCatgoryId)}});
}

rx::Observable<WBResult<WBResponse<KnowledgeBaseArticle>>> KnowledgeBaseService::getArticle(std::string withId) const {
  return provider_->request<KnowledgeBaseArticle>(
      KnowledgeBaseTarget{KnowledgeBaseTarget::GetArticle{std::move(withId)}});
}

rx::Observable<WBResult<WBResponse<std::vector<KnowledgeBaseArticle>>>> KnowledgeBaseService::search(
    std::string withText) const {
  return provider_->request<std::vector<KnowledgeBaseArticle>>(
      KnowledgeBaseTarget{KnowledgeBaseTarget::Search{std::move(withText)}});
}

}  // namespace wombat
