#include "wombat/platform/http/redirect_policy.h"

#include <gtest/gtest.h>

namespace wombat::http {
namespace {

TEST(RedirectPolicyTest, FollowsOnlyWhatTheRuleAllows) {
  using Rule = RedirectRule;
  using M = HttpMethod;
  const std::string api = "https://api.example.com/v1/users";
  struct Case {
    Rule rule;
    std::string current;
    long status;
    std::string location;
    M method;
    bool follows;
    M nextMethod = M::get;
    bool keepsBody = false;
    bool keepsCredentials = false;
  };
  const Case cases[] = {
      // API calls stay on their origin, body and all for 307/308.
      {Rule::sameOrigin, api, 307, "https://api.example.com/v2/users", M::post, true, M::post, true, true},
      {Rule::sameOrigin, api, 308, "https://API.example.com:443/v2", M::put, true, M::put, true, true},
      {Rule::sameOrigin, api, 303, "https://api.example.com/done", M::post, true, M::get, false, true},
      {Rule::sameOrigin, api, 302, "https://api.example.com/moved", M::post, true, M::get, false, true},
      {Rule::sameOrigin, api, 301, "https://api.example.com/moved", M::delete_, true, M::delete_, false, true},
      {Rule::sameOrigin, api, 303, "https://api.example.com/done", M::head, true, M::head, false, true},
      {Rule::sameOrigin, api, 307, "https://evil.example.net/v1/users", M::post, false},
      {Rule::sameOrigin, api, 307, "https://api.example.com:8443/v1/users", M::post, false},
      {Rule::sameOrigin, api, 301, "http://api.example.com/v1/users", M::get, false},
      {Rule::sameOrigin, "http://127.0.0.1:8080/a", 307, "http://127.0.0.1:8081/a", M::post, false},
      {Rule::sameOrigin, "http://127.0.0.1:8080/a", 307, "https://127.0.0.1:8080/a", M::post, false},
      // Not a redirect, or nowhere usable to go.
      {Rule::sameOrigin, api, 200, "https://api.example.com/x", M::get, false},
      {Rule::sameOrigin, api, 304, "https://api.example.com/x", M::get, false},
      {Rule::sameOrigin, api, 302, "", M::get, false},
      {Rule::sameOrigin, api, 302, "ftp://api.example.com/x", M::get, false},
      // Downloads go anywhere, but without the request's own header fields and body off origin,
      // and never down to plain http.
      {Rule::anyOriginWithoutCredentials, api, 302, "https://files.example.org/f.png", M::get, true, M::get, false,
       false},
      {Rule::anyOriginWithoutCredentials, api, 307, "https://files.example.org/f", M::post, true, M::post, false,
       false},
      {Rule::anyOriginWithoutCredentials, api, 307, "https://api.example.com/f", M::post, true, M::post, true, true},
      {Rule::anyOriginWithoutCredentials, api, 302, "http://files.example.org/f.png", M::get, false},
      {Rule::anyOriginWithoutCredentials, "http://127.0.0.1:1/a", 302, "http://127.0.0.1:2/b", M::get, true, M::get,
       false, false},
  };
  const Url first = *Url::parse(api);
  for (const auto& c : cases) {
    const Url current = *Url::parse(c.current);
    const Url& origin = c.current == api ? first : current;
    const auto hop = nextRedirect(c.rule, origin, current, c.status, c.location, c.method);
    const std::string label = c.current + " -" + std::to_string(c.status) + "-> " + c.location;
    ASSERT_EQ(hop.has_value(), c.follows) << label;
    if (!hop) continue;
    EXPECT_EQ(hop->method, c.nextMethod) << label;
    EXPECT_EQ(hop->keepsBody, c.keepsBody) << label;
    EXPECT_EQ(hop->keepsCredentials, c.keepsCredentials) << label;
  }
}

TEST(RedirectPolicyTest, CredentialsFollowTheFirstOriginNotTheLastHop) {
  // A chain that left the origin and comes back to it may carry credentials again only to the
  // first origin; a chain that started on https never steps down to http on a later hop.
  const Url first = *Url::parse("https://api.example.com/file");
  const Url elsewhere = *Url::parse("https://cdn.example.org/file");
  const auto back = nextRedirect(RedirectRule::anyOriginWithoutCredentials, first, elsewhere, 302,
                                 "https://api.example.com/file2", HttpMethod::get);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->keepsCredentials);
  const auto onward = nextRedirect(RedirectRule::anyOriginWithoutCredentials, first, elsewhere, 302,
                                   "https://other.example.net/file", HttpMethod::get);
  ASSERT_TRUE(onward);
  EXPECT_FALSE(onward->keepsCredentials);
  EXPECT_FALSE(nextRedirect(RedirectRule::anyOriginWithoutCredentials, first, elsewhere, 302,
                            "http://other.example.net/file", HttpMethod::get));
}

}  // namespace
}  // namespace wombat::http
