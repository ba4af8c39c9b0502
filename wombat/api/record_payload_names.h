/*
 * Maps model types to fixed strings by specializing PayloadName, one static function per type. The
 * strings are written out by hand, so renaming a type does not change its text. A specialization
 * has to be declared before the first use that would instantiate the template for that type, so
 * include this header ahead of such uses.
 */
#pragma once

#include "wombat/api/payload_name.h"
#include "wombat/model/calendly_event.h"
#include "wombat/model/dialog.h"
#include "wombat/model/integrations.h"
#include "wombat/model/knowledge_base.h"
#include "wombat/model/meeting.h"
#include "wombat/model/message.h"

namespace wombat {

// The names of the records of the API areas in decoding-failure texts.
template <>
struct PayloadName<Dialog> {
  // Only the bare name belongs here. The failure texts add the .Type ending and wrappers such as
  // Array<> around it.
  static std::string get() { return "Dialog"; }
};
template <>
struct PayloadName<Message> {
  static std::string get() { return "Message"; }
};
template <>
struct PayloadName<SimpleId> {
  static std::string get() { return "SimpleId"; }
};

template <>
struct PayloadName<Integrations> {
  static std::string get() { return "Integrations"; }
};
template <>
struct PayloadName<AppIntegrationsContainer> {
  static std::string get() { return "AppIntegrationsContainer"; }
};
template <>
struct PayloadName<DjangoUserIntegration> {
  static std::string get() { return "DjangoUserIntegration"; }
};
template <>
struct PayloadName<Signature> {
  static std::string get() { return "Signature"; }
};
template <>
struct PayloadName<EventsContainer> {
  static std::string get() { return "EventsContainer"; }
};
template <>
struct PayloadName<Meeting> {
  static std::string get() { return "Meeting"; }
};
template <>
struct PayloadName<KnowledgeBaseSettings> {
  static std::string get() { return "KnowledgeBaseSettings"; }
};
template <>
struct PayloadName<KnowledgeBaseCategory> {
  static std::string get() { return "KnowledgeBaseCategory"; }
};
template <>
struct PayloadName<KnowledgeBaseArticle> {
  static std::string get() { return "KnowledgeBaseArticle"; }
};

}  // namespace wombat
