#pragma once

#include <functional>
#include <string>

#include "tools/local_service/route_table.h"
#include "tools/local_service/service_config.h"
#include "tools/local_service/service_world.h"

namespace wombat::local_service {

// Registers the messaging service's JSON API on `table`, answering from `world`.
// `baseUrl` gives the API base URL (known once the server listens) for links in answers.
void installServiceRoutes(RouteTable& table, ServiceWorld& world, const ServiceConfig& config,
                          std::function<std::string()> baseUrl);

}  // namespace wombat::local_service
