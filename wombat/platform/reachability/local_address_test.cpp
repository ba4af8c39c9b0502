/*
 * Checks localAddressToWatch against a table of hosts and the address expected for each, or none.
 */
#include "wombat/platform/reachability/local_address.h"

#include <gtest/gtest.h>

namespace wombat::reachability {
namespace {

TEST(LocalAddress, RangesThatNeedNoPublicRoute) {
  struct Case {
    const char* host;
    std::optional<std::string> watched;
  };
  // The rows sit on both sides of the range edges: 172.16 and 172.31 are local, 172.15 and 172.32
  // are not. Others cover letter case, brackets, mapped addresses, the empty host and a name that
  // merely begins like a loopback address.
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1"},
      {"127.8.9.10", "127.8.9.10"},
      {"localhost", "127.0.0.1"},
      {"LocalHost", "127.0.0.1"},
      {"10.1.2.3", "10.1.2.3"},
      {"172.16.0.1", "172.16.0.1"},
      {"172.31.255.255", "172.31.255.255"},
      {"172.32.0.1", std::nullopt},
      {"172.15.0.1", std::nullopt},
      {"192.168.1.20", "192.168.1.20"},
      {"169.254.3.4", "169.254.3.4"},
      {"[::1]", "::1"},
      {"::1", "::1"},
      {"[fe80::1]", "fe80::1"},
      {"[fd12:3456::1]", "fd12:3456::1"},
      {"[::ffff:192.168.0.1]", "::ffff:192.168.0.1"},
      {"[::ffff:8.8.8.8]", std::nullopt},
      {"8.8.8.8", std::nullopt},
      {"[2001:db8::1]", std::nullopt},
      {"api.wombat.example", std::nullopt},
      {"service.lan", std::nullopt},
      {"", std::nullopt},
      {"127.0.0.1.evil.example", std::nullopt},
  };
  // Printing the host tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(localAddressToWatch(c.host), c.watched) << c.host;
}

}  // namespace
}  // namespace wombat::reachability
