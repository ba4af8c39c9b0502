#include "tools/local_service/host_settings.h"

namespace wombat::local_service {
namespace {

std::string escapedForXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void appendEntry(std::string& out, const char* key, const std::string& value) {
  out += "  <key>";
  out += key;
  out += "</key>\n  <string>";
  out += escapedForXml(value);
  out += "</string>\n";
}

}  // namespace

std::string infoPlistEntries(const HostSettings& settings) {
  std::string entries;
  appendEntry(entries, "apiUrl", settings.apiUrl);
  appendEntry(entries, "wssUrl", settings.wssUrl);
  if (!settings.widgetUrl.empty()) appendEntry(entries, "widgetUrl", settings.widgetUrl);
  return entries;
}

std::string infoPlist(const HostSettings& settings) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + infoPlistEntries(settings) +
         "</dict>\n</plist>\n";
}

std::string withHostSettings(const std::string& shippedInfoPlist, const HostSettings& settings) {
  const auto end = shippedInfoPlist.rfind("</dict>");
  if (end == std::string::npos) return infoPlist(settings);
  std::string text = shippedInfoPlist;
  text.insert(end, infoPlistEntries(settings));
  return text;
}

}  // namespace wombat::local_service
