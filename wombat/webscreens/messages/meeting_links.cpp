#include "wombat/webscreens/messages/meeting_links.h"

#include <regex>
#include <string>

namespace wombat {
namespace {

/// Whether `pattern` matches anywhere in `text`. The patterns are compiled once; searching
/// treats the text as bytes, so letters outside ASCII before a link do not stop the search.
bool matchesLinkPattern(std::string_view text, const std::regex& pattern) {
  return std::regex_search(text.begin(), text.end(), pattern);
}

}  // namespace

bool isLinkToSkype(std::string_view text) {
  static const std::regex pattern(R"((https?:)\/\/(join\.skype\.com)\/?((invite)?\/?([\d\w]+)?)?)");
  return matchesLinkPattern(text, pattern);
}

bool isLinkToHangouts(std::string_view text) {
  static const std::regex pattern(R"((https?:)\/\/(hangouts\.google\.com)\/(call|hangouts|)\/(_\/calendar\/)?(.+))");
  return matchesLinkPattern(text, pattern);
}

bool isLinkToWhereby(std::string_view text) {
  static const std::regex pattern(R"((https?:)\/\/(whereby\.com)\/.+)");
  return matchesLinkPattern(text, pattern);
}

bool isLinkToGoToMeeting(std::string_view text) {
  static const std::regex pattern(R"((https?:)\/\/(meet\.google\.com)\/.+)");
  return matchesLinkPattern(text, pattern);
}

bool isLinkToZoom(std::string_view text) {
  static const std::regex pattern(R"(((https?:)\/\/)?((us[0-9]{1,2}web\.)?zoom\.us)\/(\w{1})\/(\d*).*)");
  return matchesLinkPattern(text, pattern);
}

bool isLinkToCalendly(std::string_view text) {
  static const std::regex pattern(R"((https?:)\/\/(calendly\.com)\/.+)");
  return matchesLinkPattern(text, pattern);
}

}  // namespace wombat
