#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "tools/local_service/service_world.h"

namespace wombat::local_service {

// An operator who floods one dialog: once started, writes `rate` messages a second into it for
// `duration`, each sent over the socket as any operator message is. Every body reads
// "load <n> <due µs> <written µs>": its number from 0, the moment it was due (the start plus n
// over the rate) and the moment it was written, on the steady clock (the system's monotonic clock,
// which every process on the machine shares), so that a client in another process can tell each
// message's latency from when it was due, and whether the load kept its rate. Runs on a thread of
// its own.
class OperatorLoad {
 public:
  OperatorLoad(ServiceWorld& world, std::string dialogId, double rate, std::chrono::duration<double> duration);
  ~OperatorLoad();
  OperatorLoad(const OperatorLoad&) = delete;
  OperatorLoad& operator=(const OperatorLoad&) = delete;

  // Begins the load; later calls do nothing. Safe from any thread.
  void start();
  const std::string& dialogId() const { return dialogId_; }

 private:
  void run();

  ServiceWorld& world_;
  const std::string dialogId_;
  const double rate_;
  const std::chrono::duration<double> duration_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool started_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace wombat::local_service
