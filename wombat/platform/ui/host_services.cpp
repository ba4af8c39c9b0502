/*
 * Holds the installed services in one function-local static, filled with absent services on first
 * use. Null passed to install becomes absent services too, so current always has an object to
 * return.
 */
#include "wombat/platform/ui/host_services.h"

#include "wombat/platform/ui/absent_host_services.h"

namespace wombat::ui {

namespace {

std::shared_ptr<HostServices>& installed() {
  static std::shared_ptr<HostServices> services = std::make_shared<AbsentHostServices>();
  return services;
}

}  // namespace

// The reference outlives a later install only if someone keeps the services that were replaced.
HostServices& HostServices::current() { return *installed(); }

std::shared_ptr<HostServices> HostServices::install(std::shared_ptr<HostServices> services) {
  auto previous = installed();
  installed() = services ? std::move(services) : std::make_shared<AbsentHostServices>();
  return previous;
}

}  // namespace wombat::ui
