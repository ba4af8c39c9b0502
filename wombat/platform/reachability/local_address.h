#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat::reachability {

/// Whether `address` (a numeric IPv4 or IPv6 address) lies in a loopback, link-local or private
/// range: a host there is reached without a public default route.
bool isLocalAddress(std::string_view address);

/// The numeric address to watch for a URL host that is local: the host itself when it is a
/// local numeric address (IPv6 brackets removed), 127.0.0.1 for "localhost"; none otherwise,
/// names included, since resolving one would need the network being judged.
std::optional<std::string> localAddressToWatch(std::string_view host);

}  // namespace wombat::reachability
