// A GTK host that ends in one of the ways a host's window and loop can end, for the exit tests
// (webkit_gtk_exit_test.cpp). It signs in against the service the library's bundle names, shows
// the chat button (and the chat, where the way asks for it), ends its window as told and returns
// from main. A clean end is exit status 0 with nothing on stderr.
//   gtk_exit_helper_main WAY BUNDLE DATA API_KEY USER_AUTH_KEY
// WAY: destroy-with-chat-open, destroy-with-chat-closed, detach-then-destroy,
//      quit-in-chat-handler, destroy-in-chat-handler, attach-again.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

#include "wombat/public/wombat_gtk.h"
#include "wombat/public/wombat_sdk.h"
#include "wombat/sdk/sdk_app.h"

namespace {

struct Run {
  std::string way;
  std::string apiKey;
  std::string userAuthKey;
  GtkWidget* window = nullptr;
  // Windows attached to so far.
  int windows = 0;
  int status = 0;
};

Run run;

void fail(const std::string& why) {
  std::printf("FAILED: %s\n", why.c_str());
  run.status = 1;
  gtk_main_quit();
}

// The host's window: an entry and a button of its own; its destruction quits the loop, as in
// every GTK program.
GtkWidget* makeWindow() {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 480, 640);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  gtk_box_pack_start(GTK_BOX(box), gtk_entry_new(), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), gtk_button_new_with_label("Host"), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  return window;
}

void quitWhenDestroyed(GtkWidget*, gpointer) { gtk_main_quit(); }

bool chatIsOpen() { return wombat::SdkApp::shared().windowChat() != nullptr; }

// Calls `then` once `done` holds, polling the loop; fails after 30 s.
void whenTrue(bool (*done)(), void (*then)()) {
  struct Wait {
    bool (*done)();
    void (*then)();
    int polls = 0;
  };
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* wait = static_cast<Wait*>(data);
        if (wait->done()) {
          auto then = wait->then;
          delete wait;
          then();
          return G_SOURCE_REMOVE;
        }
        if (++wait->polls > 600) {
          delete wait;
          fail("timed out");
          return G_SOURCE_REMOVE;
        }
        return G_SOURCE_CONTINUE;
      },
      new Wait{done, then});
}

void endWindow() {
  GtkWidget* window = run.window;
  run.window = nullptr;
  gtk_widget_destroy(window);
}

void chatOpened() {
  if (run.way == "destroy-with-chat-open") {
    endWindow();
  } else if (run.way == "detach-then-destroy") {
    wombat::WombatGtk::detach();
    if (wombat::WombatGtk::isAttached()) return fail("still attached after detach");
    endWindow();
  } else if (run.way == "quit-in-chat-handler" || run.way == "destroy-in-chat-handler") {
    // The handler runs on the library's queue, inside the loop's dispatch of it. A quit leaves the
    // window (and the library in it) to the process's exit.
    wombat::WombatSdk::shared().auth(
        "exit-user", run.userAuthKey,
        [] {
          if (run.way == "quit-in-chat-handler") {
            gtk_main_quit();
          } else {
            endWindow();
          }
        },
        [](const std::string& reason) { fail("second sign-in: " + reason); });
  } else if (run.way == "attach-again") {
    if (run.windows == 1) {
      wombat::WombatGtk::detach();
      endWindow();
    } else {
      endWindow();
    }
  }
}

void attachAndSignIn();

void signedIn(const std::shared_ptr<wombat::HostView>& buttonView) {
  wombat::WombatSdk::shared().showButton(buttonView);
  if (run.way == "destroy-with-chat-closed") return endWindow();
  wombat::WombatSdk::shared().openChat();
  whenTrue(&chatIsOpen, &chatOpened);
}

void attachAndSignIn() {
  run.window = makeWindow();
  ++run.windows;
  auto buttonView = wombat::WombatGtk::attach(GTK_WINDOW(run.window));
  if (!buttonView) return fail("cannot attach");
  gtk_widget_show_all(run.window);
  if (run.way == "attach-again" && run.windows == 1) {
    // The first window ends without a loop quit: the second one is attached next.
    g_signal_connect(run.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {
                       g_idle_add(
                           [](gpointer) -> gboolean {
                             if (run.window == nullptr && wombat::WombatGtk::isAttached()) {
                               fail("still attached after the window went");
                             } else {
                               attachAndSignIn();
                             }
                             return G_SOURCE_REMOVE;
                           },
                           nullptr);
                     }),
                     nullptr);
  } else {
    g_signal_connect(run.window, "destroy", G_CALLBACK(&quitWhenDestroyed), nullptr);
  }
  wombat::WombatSdk::shared().setup(
      run.apiKey,
      [buttonView] {
        wombat::WombatSdk::shared().auth(
            "exit-user", run.userAuthKey, [buttonView] { signedIn(buttonView); },
            [](const std::string& reason) { fail("sign-in: " + reason); });
      },
      [](const std::string& reason) { fail("setup: " + reason); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s WAY BUNDLE DATA API_KEY USER_AUTH_KEY\n", argv[0]);
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::printf("FAILED: no display\n");
    return 1;
  }
  run.way = argv[1];
  run.apiKey = argv[4];
  run.userAuthKey = argv[5];
  wombat::WombatSdkPaths paths;
  paths.libraryBundle = argv[2];
  paths.mainBundle = argv[2];
  paths.dataDirectory = argv[3];
  wombat::WombatSdk::configure(paths);
  // The library's log goes to standard output here (on a machine without syslog it would go to
  // standard error, which the test keeps for what GLib, GTK and the sanitizers say).
  wombat::WombatSdk::setLogHandler([](const std::string& line) { std::printf("log: %s\n", line.c_str()); });
  attachAndSignIn();
  gtk_main();
  if (run.window == nullptr && wombat::WombatGtk::isAttached()) {
    std::printf("FAILED: still attached after the window went\n");
    return 1;
  }
  std::printf("%s\n", run.status == 0 ? "ended" : "ended with a failure");
  return run.status;
}
