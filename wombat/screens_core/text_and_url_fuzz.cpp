// Feeds arbitrary bytes to the readers of texts that come from the network or the host: HTML to
// plain text, markup-tag removal, URL parsing, percent-decoding and query parsing, socket URLs and
// colour texts. None may crash, hang or throw.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wombat/model/color.h"
#include "wombat/model/encoding_url.h"
#include "wombat/model/text_helpers.h"
#include "wombat/model/url_helpers.h"
#include "wombat/platform/http/url.h"
#include "wombat/screens_core/notification_preview.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wombat;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)htmlToPlainText(text);
  (void)removingMarkupTags(text);
  (void)queryDictionary(text);
  (void)percentDecode(text);
  (void)http::percentDecode(text);
  (void)isValidUrl(text);
  (void)isWellFormedUrl(text);
  if (auto url = http::Url::parse(text)) {
    (void)url->appendingPath(text);
    (void)url->appendingQuery(text);
  }
  if (auto color = Color::fromHex(text)) (void)color->resolved(true);
  return 0;
}
