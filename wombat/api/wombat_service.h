#pragma once

#include <memory>
#include <vector>

#include "wombat/api/network_settings.h"
#include "wombat/api/wombat_provider.h"
#include "wombat/platform/http/plugin.h"

namespace wombat {

class InfoPlist;

/// The plugins of a service's provider: the verbose request logger when the request-logging
/// setting of `infoPlist` is exactly "1", none otherwise.
std::vector<std::shared_ptr<http::Plugin>> servicePlugins(const InfoPlist& infoPlist);
/// The plugins as the process's own property list asks for them.
std::vector<std::shared_ptr<http::Plugin>> servicePlugins();

/// The base of the services of the API areas: owns one provider made with its settings.
template <WombatTarget T>
class WombatService {
 public:
  explicit WombatService(std::shared_ptr<NetworkSettings> networkSettings,
                         http::HttpClient& client = http::HttpClient::shared())
      : provider_(std::make_shared<WombatProvider<T>>(networkSettings, servicePlugins(), client)),
        networkSettings_(std::move(networkSettings)) {}
  /// A service of a runtime: its requests go through `client`, logged as `infoPlist` asks (not
  /// at all without one).
  WombatService(std::shared_ptr<NetworkSettings> networkSettings, http::HttpClient& client, const InfoPlist* infoPlist)
      : provider_(std::make_shared<WombatProvider<T>>(
            networkSettings, infoPlist ? servicePlugins(*infoPlist) : std::vector<std::shared_ptr<http::Plugin>>{},
            client)),
        networkSettings_(std::move(networkSettings)) {}
  virtual ~WombatService() = default;
  WombatService(const WombatService&) = delete;
  WombatService& operator=(const WombatService&) = delete;

  const std::shared_ptr<WombatProvider<T>>& provider() const { return provider_; }
  const std::shared_ptr<NetworkSettings>& networkSettings() const { return networkSettings_; }

 protected:
  std::shared_ptr<WombatProvider<T>> provider_;
  std::shared_ptr<NetworkSettings> networkSettings_;
};

}  // namespace wombat
