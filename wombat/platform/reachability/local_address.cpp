/*
 * Decides from the parsed bytes of an address, not from its text, whether it is local, and turns a
 * URL host into the address to watch. Names other than localhost fail to parse and so count as not
 * local.
 */
#include "wombat/platform/reachability/local_address.h"

#include <arpa/inet.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>

namespace wombat::reachability {

namespace {

bool isLocalIpv4(const std::array<std::uint8_t, 4>& a) {
  // The mask keeps the upper four bits of the second byte: 31 & 0xF0 is 16, so 172.31.x.x matches,
  // while 32 & 0xF0 is 32 and does not.
  return a[0] == 127                              // loopback
         || a[0] == 10                            // private
         || (a[0] == 172 && (a[1] & 0xF0) == 16)  // private 172.16.0.0/12
         || (a[0] == 192 && a[1] == 168)          // private
         || (a[0] == 169 && a[1] == 254);         // link-local
}

}  // namespace

bool isLocalAddress(std::string_view address) {
  // inet_pton needs a terminated string, which a view does not promise.
  const std::string text(address);
  std::array<std::uint8_t, 4> v4{};
  if (::inet_pton(AF_INET, text.c_str(), v4.data()) == 1) return isLocalIpv4(v4);
  std::array<std::uint8_t, 16> v6{};
  if (::inet_pton(AF_INET6, text.c_str(), v6.data()) != 1) return false;
  const std::array<std::uint8_t, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  if (v6 == loopback) return true;
  if (v6[0] == 0xFE && (v6[1] & 0xC0) == 0x80) return true;  // link-local fe80::/10
  if ((v6[0] & 0xFE) == 0xFC) return true;                   // unique local fc00::/7
  const bool mapped = v6[10] == 0xFF && v6[11] == 0xFF &&
                      std::all_of(v6.begin(), v6.begin() + 10, [](std::uint8_t b) { return b == 0; });
  return mapped && isLocalIpv4({v6[12], v6[13], v6[14], v6[15]});
}

std::optional<std::string> localAddressToWatch(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (host.size() == 9 && ::strncasecmp(host.data(), "localhost", 9) == 0) return std::string("127.0.0.1");
  if (isLocalAddress(host)) return std::string(host);
  return std::nullopt;
}

}  // namespace wombat::reachability
