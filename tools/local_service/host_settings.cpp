/*
 * Produces the Info.plist text that names a service's addresses and writes a copy of a library
 * bundle carrying it. Both the standalone plist and the extended one take their entries from the
 * same function, so keys and escaping agree. Writing a bundle reads the shipped plist, copies the
 * folder, then replaces the copied plist with the extended text.
 */
#include "tools/local_service/host_settings.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace wombat::local_service {
namespace {

std::string escapedForXml(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input keeps the "&" of an inserted "&amp;" from being escaped again.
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
  // The last "</dict>" closes the top dictionary, so the entries land there even when nested
  // dictionaries come before it.
  const auto end = shippedInfoPlist.rfind("</dict>");
  if (end == std::string::npos) return infoPlist(settings);
  std::string text = shippedInfoPlist;
  text.insert(end, infoPlistEntries(settings));
  return text;
}

std::optional<std::string> writeHostBundle(const std::filesystem::path& shipped, const std::filesystem::path& target,
                                           const HostSettings& settings) {
  namespace fs = std::filesystem;
  std::error_code error;
  // A folder without the plist is no library bundle: a copy of it would give a chat without texts.
  if (!fs::is_regular_file(shipped / "Info.plist", error)) {
    return "no library bundle at " + shipped.string() + " (a folder with an Info.plist, texts and images)";
  }
  std::string shippedInfo;
  {
    std::ifstream in(shipped / "Info.plist", std::ios::binary);
    shippedInfo.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return "cannot read " + (shipped / "Info.plist").string();
  }
  fs::create_directories(target, error);
  // Skipped when the folder could not be made, so the message below reports that first error.
  // Files found only in `target` stay.
  if (!error) fs::copy(shipped, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
  if (error) return "cannot copy " + shipped.string() + " to " + target.string() + ": " + error.message();
  // Must come after the copy, which would otherwise put the shipped plist back over this one.
  std::ofstream out(target / "Info.plist", std::ios::binary | std::ios::trunc);
  out << withHostSettings(shippedInfo, settings);
  // Closing flushes the buffered text, so a late write failure shows in the check that follows.
  out.close();
  if (!out) return "cannot write " + (target / "Info.plist").string();
  return std::nullopt;
}

}  // namespace wombat::local_service
