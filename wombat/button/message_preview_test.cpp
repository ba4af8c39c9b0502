#include "wombat/button/message_preview.h"

#include <gtest/gtest.h>

namespace wombat {
namespace {

Message message(std::string body, std::string type = "text", std::optional<JsonValue> bodyJson = std::nullopt) {
  Message m;
  m.body = std::move(body);
  m.type = std::move(type);
  m.bodyJson = std::move(bodyJson);
  return m;
}

TEST(MessagePreviewTest, PreviewTable) {
  const JsonValue named = JsonValue::object({{"name", JsonValue::string("Returns policy")}});
  const JsonValue nullName = JsonValue::object({{"name", std::nullopt}});
  const JsonValue emptyName = JsonValue::object({{"name", JsonValue::string("")}});
  struct Case {
    const char* name;
    Message message;
    std::string feedback;
    std::string expected;
  };
  const Case cases[] = {
      {"plain", message("Hello there"), "", "Hello there"},
      {"empty body", message(""), "", "..."},
      {"vote shows the feedback text", message("ignored", "vote"), "Rate us", "Rate us"},
      {"vote without a feedback text", message("ignored", "vote"), "", "..."},
      {"article name", message("body", "article", named), "", "Returns policy"},
      {"article with an empty body", message("", "article", named), "", "..."},
      {"article without a name", message("body", "article", JsonValue::object({})), "", "..."},
      {"article with a null name", message("body", "article", nullName), "", "..."},
      {"article with an empty name", message("body", "article", emptyName), "", "..."},
      {"article with a non-object", message("body", "article", JsonValue::string("x")), "", "..."},
      {"tags removed", message("<b>Hi</b> <i>you</i>"), "", "Hi you"},
      {"only tags", message("<p></p><br/>"), "", "..."},
      {"short codes before tags", message("<b>:smile:</b>"), "", "\xF0\x9F\x98\x84"},
      {"empty brackets stay", message("1 <> 2 > 0"), "", "1 <> 2 > 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(messagePreviewText(c.message, c.feedback), c.expected);
  }
}

}  // namespace
}  // namespace wombat
