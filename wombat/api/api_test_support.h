#pragma once

// Shared fixture of the API tests: a fresh main queue on the system clock, the stand-in of the
// messaging service on loopback, and the library's property list pointing "apiUrl" at it.

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

#include "tools/local_service/local_service.h"
#include "wombat/platform/bundle/bundle.h"
#include "wombat/platform/bundle/temporary_bundle.h"
#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/single.h"

namespace wombat::testsupport {

/// Everything one subscription produced.
template <class T>
struct Events {
  std::vector<T> values;
  std::exception_ptr error;
  bool completed = false;
  bool finished() const { return completed || error != nullptr; }
};

class ApiTest : public ::testing::Test {
 protected:
  ApiTest() {
    service.start();
    writeSettings("");
    bundle::setLibraryBundleDirectory(sdk.directory());
  }
  ~ApiTest() override { bundle::setLibraryBundleDirectory(std::nullopt); }

  /// Writes the library's property list: "apiUrl" of the stand-in plus `extra` entries.
  void writeSettings(const std::string& extra) {
    sdk.writeInfoPlist("<key>apiUrl</key><string>" + service.baseUrl() + "</string>" + extra);
  }

  /// Subscribes and runs the main queue until the stream terminates (or 10 s pass).
  template <class T>
  Events<T> run(const rx::Observable<T>& stream) {
    auto events = std::make_shared<Events<T>>();
    auto subscription =
        stream.subscribe([events](const T& v) { events->values.push_back(v); },
                         [events](std::exception_ptr e) { events->error = e; }, [events] { events->completed = true; });
    EXPECT_TRUE(scope.queue().runUntil([&] { return events->finished(); }, std::chrono::seconds(10)));
    return *events;
  }
  template <class T>
  Events<T> run(const rx::Single<T>& single) {
    return run(single.asObservable());
  }

  /// Runs the main queue until `count` requests reached the stand-in.
  void waitForRequests(std::size_t count) {
    EXPECT_TRUE(scope.queue().runUntil([&] { return service.requestCount() >= count; }, std::chrono::seconds(10)));
  }

  /// The error a stream ended with, rethrown as `E`; none when it is another type.
  template <class E>
  static std::optional<E> errorAs(std::exception_ptr error) {
    if (!error) return std::nullopt;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return e;
    } catch (...) {
    }
    return std::nullopt;
  }

  runloop::ScopedMainQueue scope{std::make_shared<runloop::SystemClock>()};
  local_service::LocalService service;
  bundle::TemporaryBundle sdk;
};

}  // namespace wombat::testsupport
