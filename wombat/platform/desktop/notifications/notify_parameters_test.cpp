/*
 * Runs `notifyParameters` over a table of requests and compares what a service would receive. Each
 * row sets the sound, thread, body and markup flag; the title and application name stay the same.
 * `decode` takes over the variant, copies the fields under test into a `Sent` and releases it, so
 * the checks never touch GVariant memory.
 */
#include "wombat/platform/desktop/notifications/notify_parameters.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <map>

using namespace wombat::notifications;
using wombat::desktop::notifyParameters;

namespace {

/// The hints of Notify's arguments, a text hint as it is and others printed, and the body.
struct Sent {
  std::map<std::string, std::string> hints;
  std::string body;
  std::string summary;
  std::string appName;
};

Sent decode(GVariant* parameters) {
  // The variant arrives as a floating reference; sinking it makes it this function's own, so the
  // unref at the end frees it.
  g_variant_ref_sink(parameters);
  Sent sent;
  EXPECT_TRUE(g_variant_is_of_type(parameters, G_VARIANT_TYPE("(susssasa{sv}i)")));
  // Children count from 0: name 0, replaced id 1, icon 2, title 3, body 4, actions 5, hints 6,
  // expiry 7.
  GVariant* hints = g_variant_get_child_value(parameters, 6);
  GVariantIter iter;
  g_variant_iter_init(&iter, hints);
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // "&s" lends the key, while "v" hands out a new reference to the value, which each round must
  // release.
  while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)) {
      sent.hints[key] = g_variant_get_string(value, nullptr);
    } else {
      gchar* printed = g_variant_print(value, FALSE);
      sent.hints[key] = printed;
      g_free(printed);
    }
    g_variant_unref(value);
  }
  g_variant_unref(hints);
  const gchar *appName, *summary, *body;
  // These pointers borrow from `parameters`, so the strings are copied before the final unref.
  g_variant_get_child(parameters, 0, "&s", &appName);
  g_variant_get_child(parameters, 3, "&s", &summary);
  g_variant_get_child(parameters, 4, "&s", &body);
  sent.appName = appName;
  sent.summary = summary;
  sent.body = body;
  g_variant_unref(parameters);
  return sent;
}

TEST(NotifyParametersTest, SoundThreadAndBodyBecomeWhatTheServiceReads) {
  struct Case {
    const char* name;
    std::optional<NotificationSound> sound;
    std::string thread;
    std::string body;
    bool markup;
    std::map<std::string, std::string> hints;
    std::string sentBody;
  };
  const Case cases[] = {
      {"default sound, a thread",
       NotificationSound::defaultSound(),
       "9",
       "Hi",
       false,
       {{"sound-name", "message-new-instant"}, {"x-wombat-thread-identifier", "9"}},
       "Hi"},
      {"a named sound, no thread", NotificationSound{"bell"}, "", "Hi", false, {{"sound-name", "bell"}}, "Hi"},
      {"no sound", std::nullopt, "", "Hi", false, {{"suppress-sound", "true"}}, "Hi"},
      {"markup read: escaped", std::nullopt, "", "a<b & c", true, {{"suppress-sound", "true"}}, "a&lt;b &amp; c"},
      {"markup not read: as it is", std::nullopt, "", "a<b & c", false, {{"suppress-sound", "true"}}, "a<b & c"},
      {"broken UTF-8 is mended",
       std::nullopt,
       "",
       "ok \xff end",
       true,
       {{"suppress-sound", "true"}},
       "ok \xef\xbf\xbd end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NotificationRequest request;
    request.identifier = "r";
    request.content.title = "Anna";
    request.content.body = c.body;
    request.content.sound = c.sound;
    request.content.threadIdentifier = c.thread;
    const Sent sent = decode(notifyParameters(request, "Host \xc3\xa9", 0, c.markup));
    // Comparing whole maps also fails on an extra hint, such as a thread hint for an empty thread.
    EXPECT_EQ(sent.hints, c.hints);
    EXPECT_EQ(sent.body, c.sentBody);
    EXPECT_EQ(sent.summary, "Anna");
    EXPECT_EQ(sent.appName, "Host \xc3\xa9");
  }
}

}  // namespace
