// Feeds arbitrary bytes, as JSON, to the record decoders of the service's answers that have no
// target of their own: users and sign-in, pop-ups, the knowledge base, scheduling, integrations,
// the answer envelope's meta and action messages. None may crash, hang or throw.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "wombat/model/action_message.h"
#include "wombat/model/calendly_event.h"
#include "wombat/model/integrations.h"
#include "wombat/model/knowledge_base.h"
#include "wombat/model/meeting.h"
#include "wombat/model/meta.h"
#include "wombat/model/popup.h"
#include "wombat/model/user.h"
#include "wombat/platform/json/json_node.h"
#include "wombat/platform/json/json_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace wombat;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)User::decode(text);
  (void)Auth::decode(text);

  if (auto value = JsonValue::parse(text); value.ok()) {
    (void)Popup::decode(*value);
    (void)KnowledgeBaseSettings::decode(*value);
    (void)KnowledgeBaseCategory::decode(*value);
    (void)KnowledgeBaseArticle::decode(*value);
    (void)EventAttributes::decode(*value);
    (void)CalendlyEvent::decode(*value);
    (void)EventsContainer::decode(*value);
    (void)Meeting::decode(*value);
    (void)AppIntegration::decode(*value);
    (void)AppIntegrationsContainer::decode(*value);
    (void)DjangoUserIntegration::decode(*value);
    (void)Integrations::decode(*value);
    (void)Signature::decode(*value);
    (void)SimpleId::decode(*value);
  }

  DecodeError error;
  JsonNode::parse(
      text,
      [](const JsonNode& root) {
        (void)Meta::decode(root);
        (void)ActionMessage::decode(root);
        (void)BotAnswers::decode(root);
      },
      error);
  return 0;
}
