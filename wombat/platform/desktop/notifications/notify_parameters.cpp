#include "wombat/platform/desktop/notifications/notify_parameters.h"

#include <glib.h>

namespace wombat::desktop {
namespace {

// D-Bus strings must be UTF-8; a broken sequence from outside becomes U+FFFD instead of a refusal.
std::string validUtf8(const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

}  // namespace

GVariant* notifyParameters(const notifications::NotificationRequest& request, const std::string& applicationName,
                           std::uint32_t replacesId, bool bodyMarkup) {
  const auto& content = request.content;
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_add(&actions, "s", kDefaultActionKey);
  g_variant_builder_add(&actions, "s", "Open");  // most services show no label for the default action

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!content.sound) {
    g_variant_builder_add(&hints, "{sv}", "suppress-sound", g_variant_new_boolean(TRUE));
  } else {
    const std::string name = content.sound->isDefault() ? kDefaultSoundName : validUtf8(content.sound->name);
    g_variant_builder_add(&hints, "{sv}", "sound-name", g_variant_new_string(name.c_str()));
  }
  if (!content.threadIdentifier.empty()) {
    g_variant_builder_add(&hints, "{sv}", kThreadIdentifierHint,
                          g_variant_new_string(validUtf8(content.threadIdentifier).c_str()));
  }

  std::string body = validUtf8(content.body);
  if (bodyMarkup) {
    // A service that reads markup would take "<" or "&" in a message for a tag.
    char* escaped = g_markup_escape_text(body.c_str(), -1);
    body = escaped;
    g_free(escaped);
  }
  return g_variant_new("(susssasa{sv}i)", validUtf8(applicationName).c_str(), replacesId, "",
                       validUtf8(content.title).c_str(), body.c_str(), &actions, &hints, -1);
}

}  // namespace wombat::desktop
