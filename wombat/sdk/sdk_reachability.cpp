/*
 * Keeps one online flag for the whole process, fed by a watcher of network routes that is created
 * on the first subscription. Where watching cannot start, the flag is set to online, so that
 * callers are not held back by a missing platform feature.
 */
#include "wombat/sdk/sdk_reachability.h"

#include <arpa/inet.h>

#include <memory>
#include <mutex>

#include "wombat/api/api_base_url.h"
#include "wombat/model/system_console.h"
#include "wombat/platform/http/url.h"
#include "wombat/platform/reachability/reachability_source.h"
#include "wombat/platform/rx/cell.h"

namespace wombat {
namespace {

// Tells a literal address from a host name without any lookup. A URL puts IPv6 in brackets, which
// `inet_pton` rejects, so "[::1]" is tested as "::1"; the 16 bytes hold either kind.
bool isAddress(const std::string& host) {
  unsigned char buffer[16];
  std::string bare = host;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  return inet_pton(AF_INET, bare.c_str(), buffer) == 1 || inet_pton(AF_INET6, bare.c_str(), buffer) == 1;
}

bool isUsable(reachability::NetworkState state) {
  return state == reachability::NetworkState::reachableViaWiredOrWiFi ||
         state == reachability::NetworkState::reachableViaCellular;
}

struct Watcher {
  rx::Cell<bool> online{false};
  std::unique_ptr<reachability::ReachabilitySource> source;
};

Watcher& watcher() {
  // The instance is never deleted, so the pointer held by the listening callback stays valid until
  // the process ends.
  static Watcher* instance = [] {
    auto* made = new Watcher();
    std::vector<std::string> addresses = reachability::NetlinkReachabilitySource::defaultAddresses();
    // A host name leaves the default addresses in place.
    if (auto url = http::Url::parse(apiBaseUrl()); url && isAddress(url->host())) addresses = {url->host()};
    std::string why;
    made->source = reachability::NetlinkReachabilitySource::create(addresses, &why);
    if (!made->source || !made->source->startListening([made](reachability::NetworkState state) {
          made->online.accept(isUsable(state));
        })) {
      SystemConsole::shared().write("reachability cannot be watched (" + why + "); counting as online", "Wombat");
      made->online.accept(true);
    }
    return made;
  }();
  return *instance;
}

}  // namespace

rx::Observable<bool> sdkOnline() {
  // Deferred, so that calling `sdkOnline` starts no watching until somebody subscribes.
  return rx::Observable<bool>::deferred([] { return watcher().online.asObservable(); });
}

}  // namespace wombat
