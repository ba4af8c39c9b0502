// A GTK 3 application that shows the library's chat in its own window: the floating chat button
// over its content, the chat over the window when the button is clicked. GTK's loop runs
// everything; the library needs no `runFor`.
//
// Built against the installed package it talks to the service it is given:
//   gtk_host --api-url URL --wss-url URL --api-key KEY --user-id ID --user-auth-key KEY [--bundle DIR]
// Built in the tree, without --api-url it starts the loopback stand-in of the service in-process,
// and `--drive` walks through the chat with real X input (see drive_steps.h).
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "host_window.h"
#include "wombat/public/wombat_gtk.h"
#include "wombat/public/wombat_sdk.h"

#ifdef GTK_HOST_IN_TREE
#include "examples/console_host/virtual_display.h"
#include "examples/gtk_host/api_walk.h"
#include "examples/gtk_host/drive_steps.h"
#include "examples/gtk_host/fake_browser.h"
#include "tools/local_service/local_service.h"
#endif

namespace {

struct Options {
  std::string apiUrl;
  std::string wssUrl;
  std::string widgetUrl;
  std::string apiKey;
  std::string userId = "gtk-host-user";
  std::string userAuthKey;
  std::string bundle;
  bool drive = false;
  bool apiWalk = false;
  std::string pictures;
};

[[noreturn]] void usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--api-url URL --wss-url URL --api-key KEY] [--user-id ID] [--user-auth-key KEY]\n"
               "          [--widget-url URL] [--bundle DIR]"
#ifdef GTK_HOST_IN_TREE
               " [--drive [--pictures DIR] | --api-walk]\n"
               "Without --api-url the loopback stand-in of the service starts in this process. With --drive\n"
               "(or without a DISPLAY) the program starts its own Xvfb when DISPLAY is unset, clicks and\n"
               "types through the chat with XTest (xdotool) and writes screenshots into DIR. --api-walk opens and\n"
               "closes the chat through the API on the display GDK is given (X11 or Wayland), without input.\n"
#else
               "\n"
#endif
               ,
               program);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(argv[0]);
      return argv[++i];
    };
    if (arg == "--api-url")
      options.apiUrl = value();
    else if (arg == "--wss-url")
      options.wssUrl = value();
    else if (arg == "--widget-url")
      options.widgetUrl = value();
    else if (arg == "--api-key")
      options.apiKey = value();
    else if (arg == "--user-id")
      options.userId = value();
    else if (arg == "--user-auth-key")
      options.userAuthKey = value();
    else if (arg == "--bundle")
      options.bundle = value();
#ifdef GTK_HOST_IN_TREE
    else if (arg == "--drive")
      options.drive = true;
    else if (arg == "--pictures")
      options.pictures = value();
    else if (arg == "--api-walk")
      options.apiWalk = true;
#endif
    else
      usage(argv[0]);
  }
#ifndef GTK_HOST_IN_TREE
  if (options.apiUrl.empty() || options.wssUrl.empty() || options.apiKey.empty()) usage(argv[0]);
#endif
  return options;
}

std::filesystem::path programFolder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::current_path() : self.parent_path();
}

// The shipped library bundle (texts and images): the one given, else the one beside the program
// (the build tree's), else the installed package's.
std::filesystem::path shippedBundle(const Options& options) {
  if (!options.bundle.empty()) return options.bundle;
  std::error_code error;
  const std::filesystem::path beside = programFolder() / "WombatSDK.bundle";
#ifdef GTK_HOST_BUNDLE
  if (!std::filesystem::is_directory(beside, error)) return GTK_HOST_BUNDLE;
#endif
  return beside;
}

// The library's bundle with the service's addresses in its Info.plist: a copy of the shipped one
// (its images and texts) when there is one.
void writeLibraryBundle(const std::filesystem::path& target, const Options& options) {
  std::error_code error;
  const std::filesystem::path shipped = shippedBundle(options);
  std::string info = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict></dict></plist>\n";
  if (std::filesystem::is_directory(shipped, error)) {
    // A recursive copy makes only the last folder of its target.
    std::filesystem::create_directories(target.parent_path(), error);
    std::filesystem::copy(shipped, target, std::filesystem::copy_options::recursive, error);
    if (error) std::printf("the library bundle %s cannot be copied: %s\n", shipped.c_str(), error.message().c_str());
    std::ifstream in(shipped / "Info.plist");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.rfind("</dict>") != std::string::npos) info = text;
  }
  std::filesystem::create_directories(target, error);
  std::string keys = "<key>apiUrl</key><string>" + options.apiUrl + "</string><key>wssUrl</key><string>" +
                     options.wssUrl + "</string>";
  if (!options.widgetUrl.empty()) keys += "<key>widgetUrl</key><string>" + options.widgetUrl + "</string>";
  info.insert(info.rfind("</dict>"), keys);
  std::ofstream(target / "Info.plist", std::ios::trunc) << info;
}

std::filesystem::path scratch;
int exitStatus = 0;

// What the program leaves behind: its scratch folder (and, in the tree, its own Xvfb).
void cleanUp() {
  std::fflush(stdout);
#ifdef GTK_HOST_IN_TREE
  // WebKit's processes write the pages' storage into the scratch folder until they end.
  console_host::VirtualDisplay::stopWebProcesses();
#endif
  std::error_code ignored;
  if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
#ifdef GTK_HOST_IN_TREE
  console_host::VirtualDisplay::stop();
#endif
}

// An interrupt (Ctrl+C, SIGTERM) closes the window, so the program ends as it does when the window
// is closed: the loop quits and the scratch folder is removed.
GtkWidget* windowToClose = nullptr;  // null once destroyed (a weak pointer)

gboolean closeOnSignal(gpointer) {
  exitStatus = 1;
  if (windowToClose) gtk_widget_destroy(windowToClose);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = parse(argc, argv);
  scratch = std::filesystem::temp_directory_path() / ("gtk-host-" + std::to_string(::getpid()));
  // Everything the library and WebKit keep under the user's data and cache folders (the app-group
  // suite, WebKit's cache) goes into the scratch folder too, so the demo leaves nothing in the
  // home folder. Set before any thread starts, as every later reader of the environment expects.
  ::setenv("XDG_DATA_HOME", (scratch / "xdg-data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (scratch / "xdg-cache").c_str(), 1);
#ifdef GTK_HOST_IN_TREE
  const bool hadDisplay = std::getenv("DISPLAY") && *std::getenv("DISPLAY");
  if (!hadDisplay && !options.apiWalk) options.drive = true;
  // The API walk runs on the display GDK finds (a Wayland compositor's too); the others need X.
  if (auto error = options.apiWalk ? std::nullopt : console_host::VirtualDisplay::prepare(std::chrono::seconds(10))) {
    std::printf("FAILED: display: %s\n", error->c_str());
    cleanUp();
    return 1;
  }
  std::optional<wombat::local_service::LocalService> service;
  if (options.apiUrl.empty()) {
    service.emplace();
    service->start();
    options.apiUrl = service->baseUrl();
    options.wssUrl = service->socketUrl();
    options.widgetUrl = service->widgetBaseUrl();
    if (options.apiKey.empty()) options.apiKey = service->config().apiKey;
    if (options.userAuthKey.empty()) options.userAuthKey = service->config().userAuthKey;
    std::printf("the stand-in messaging service runs at %s\n", options.apiUrl.c_str());
  }
  if ((options.drive || options.apiWalk) && !service) {
    std::printf("FAILED: the walk through the chat needs the stand-in (no --api-url)\n");
    cleanUp();
    return 1;
  }
#endif
#ifdef GTK_HOST_IN_TREE
  std::string browserLog;
  if (service) {
    // The stand-in's operator answers every message, as a live operator would.
    service->world().setOperatorAnswer("Thanks! Let me look into it.");
  }
  if (options.drive) {
    // Links clicked in the walk go to a fake browser that writes them down; GIO reads where the
    // default applications are when it starts, so this comes before GTK.
    browserLog = gtk_host::useFakeBrowser(scratch / "desktop");
    if (browserLog.empty()) {
      std::printf("FAILED: the fake browser cannot be set up\n");
      cleanUp();
      return 1;
    }
  }
#endif
  if (!gtk_init_check(&argc, &argv)) {
    std::printf("FAILED: GTK cannot open a display\n");
    cleanUp();
    return 1;
  }
  writeLibraryBundle(scratch / "WombatSDK.bundle", options);
  wombat::WombatSdkPaths paths;
  paths.libraryBundle = scratch / "WombatSDK.bundle";
  paths.mainBundle = scratch / "WombatSDK.bundle";
  paths.dataDirectory = scratch / "data";
  wombat::WombatSdk::configure(paths);

  auto* host = gtk_host::makeHostWindow(480, 800);
  // A host focuses its own widget first and attaches the library after: the focus stays.
  gtk_widget_grab_focus(host->entry);
  auto buttonView = wombat::WombatGtk::attach(GTK_WINDOW(host->window));
  if (!buttonView) {
    std::printf("FAILED: the library cannot attach to the window\n");
    cleanUp();
    return 1;
  }
  auto& sdk = wombat::WombatSdk::shared();
  const std::string userId = options.userId, userAuthKey = options.userAuthKey;
  sdk.setup(
      options.apiKey,
      [host, buttonView, userId, userAuthKey] {
        wombat::WombatSdk::shared().auth(
            userId, userAuthKey,
            [host, buttonView] {
              gtk_host::setStatus(*host, "Signed in. The chat button is in the corner.");
              wombat::WombatSdk::shared().showButton(buttonView);
            },
            [host](const std::string& reason) { gtk_host::setStatus(*host, "Sign-in failed: " + reason); });
      },
      [host](const std::string& reason) { gtk_host::setStatus(*host, "Setup failed: " + reason); });

  // As in any GTK program: closing the window destroys it, which ends the loop. The library
  // detaches itself from a destroyed window.
  g_signal_connect(host->window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  windowToClose = host->window;
  g_object_add_weak_pointer(G_OBJECT(windowToClose), reinterpret_cast<gpointer*>(&windowToClose));
  g_unix_signal_add(SIGINT, &closeOnSignal, nullptr);
  g_unix_signal_add(SIGTERM, &closeOnSignal, nullptr);
  gtk_widget_show_all(host->window);
#ifdef GTK_HOST_IN_TREE
  if (options.drive) {
    gtk_host::startDriving(*host, buttonView, *service, {options.pictures, browserLog, options.userId},
                           [host](bool passed) {
                             exitStatus = passed ? 0 : 1;
                             gtk_widget_destroy(host->window);
                           });
  } else if (options.apiWalk) {
    gtk_host::startApiWalk(buttonView, [](bool passed) {
      exitStatus = passed ? 0 : 1;
      wombat::WombatGtk::detach();
      gtk_main_quit();
    });
  } else {
    std::printf("the window is open; close it to end the program\n");
  }
#endif
  std::fflush(stdout);
  gtk_main();
  delete host;
  cleanUp();
  return exitStatus;
}
