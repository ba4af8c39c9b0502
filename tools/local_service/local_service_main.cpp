// Runs the stand-in of the messaging service until interrupted and prints where it listens.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "tools/local_service/local_service.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onSignal(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  wombat::local_service::ServiceConfig config;
  std::string operatorAnswer = "Thanks for writing! An operator will be with you shortly.";
  if (argc % 2 == 0) {
    std::fprintf(stderr, "usage: %s [--api-key K] [--app-id A] [--user-auth-key U] [--operator-answer TEXT]\n", argv[0]);
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--api-key") config.apiKey = argv[i + 1];
    else if (option == "--app-id") config.appId = argv[i + 1];
    else if (option == "--user-auth-key") config.userAuthKey = argv[i + 1];
    else if (option == "--operator-answer") operatorAnswer = argv[i + 1];
    else {
      std::fprintf(stderr, "usage: %s [--api-key K] [--app-id A] [--user-auth-key U] [--operator-answer TEXT]\n", argv[0]);
      return 2;
    }
  }
  wombat::local_service::LocalService service(config);
  // The program plays an operator who answers every message; an empty text turns that off.
  if (!operatorAnswer.empty()) service.world().setOperatorAnswer(operatorAnswer);
  try {
    service.start();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("apiUrl %s\n", service.baseUrl().c_str());
  std::printf("wssUrl %s\n", service.socketUrl().c_str());
  std::printf("apiKey %s\n", config.apiKey.c_str());
  std::printf("userAuthKey %s\n", config.userAuthKey.c_str());
  std::fflush(stdout);
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  while (!stopRequested) pause();
  service.stop();
  return 0;
}
