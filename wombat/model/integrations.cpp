/*
 * Decodes integration records and two small replies from JSON. Each object decoder fills a local
 * record through an ObjectReader, which remembers a failed read, so calls can be chained and the
 * outcome checked once at the end. The container decoder instead hands the whole array to
 * decodeValue and passes its error on.
 */
#include "wombat/model/integrations.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {
namespace {

// A member of any JSON type, null included, as a value; absent only when missing.
void readAnyMember(ObjectReader& reader, JsonKey key, std::optional<JsonValue>& out) {
  // A null member yields a value holding JSON null, so callers can tell "sent as null" from "not
  // sent".
  auto member = reader.member(key);
  if (!member) {
    out.reset();
  } else {
    out.emplace(member->toValue());
  }
}

}  // namespace

Decoded<AppIntegration> AppIntegration::decode(const JsonValue& value) {
  AppIntegration integration;
  ObjectReader reader(value);
  reader.required(wombat::CodingKeys::id, integration.id)
      .required(wombat::CodingKeys::type, integration.type)
      .lenient(wombat::CodingKeys::created, integration.created)
      .required(wombat::CodingKeys::name, integration.name)
      .required(wombat::CodingKeys::active, integration.active);
  // The two free-form members below cannot fail, so the outcome is settled here.
  if (!reader.ok()) return reader.error();
  readAnyMember(reader, wombat::CodingKeys::settings, integration.settings);
  readAnyMember(reader, wombat::CodingKeys::jsonSettings, integration.jsonSettings);
  return integration;
}

Decoded<AppIntegrationsContainer> AppIntegrationsContainer::decode(const JsonValue& value) {
  auto items = decodeValue<std::vector<AppIntegration>>(value);
  if (!items) return items.error();
  return AppIntegrationsContainer{std::move(items).value()};
}

Decoded<DjangoUserIntegration> DjangoUserIntegration::decode(const JsonValue& value) {
  DjangoUserIntegration integration;
  ObjectReader reader(value);
  reader.required(wombat::CodingKeys::id, integration.id)
      .required(wombat::CodingKeys::type, integration.type)
      .required(wombat::CodingKeys::created, integration.created);
  // Tries text first, then an integer: 17 is stored as "17". The ok() test skips this step after
  // an earlier failure. If both forms fail, the required read records the error, and finish
  // returns it in place of the record.
  if (reader.ok() && !reader.tryRead(wombat::CodingKeys::djangoUser, integration.djangoUserId)) {
    std::int64_t number = 0;
    reader.required(wombat::CodingKeys::djangoUser, number);
    integration.djangoUserId = std::to_string(number);
  }
  return reader.finish(std::move(integration));
}

Decoded<Integrations> Integrations::decode(const JsonValue& value) {
  Integrations integrations;
  ObjectReader reader(value);
  reader.required(wombat::CodingKeys::djangoUserIntegrations, integrations.djangoUserIntegrations)
      .required(wombat::CodingKeys::appActiveIntegrations, integrations.appActiveIntegrations);
  return reader.finish(std::move(integrations));
}

Decoded<Signature> Signature::decode(const JsonValue& value) {
  Signature signature;
  ObjectReader reader(value);
  reader.required(wombat::CodingKeys::userSignature, signature.userSignature);
  return reader.finish(std::move(signature));
}

Decoded<SimpleId> SimpleId::decode(const JsonValue& value) {
  SimpleId simpleId;
  ObjectReader reader(value);
  // Inside SimpleId the name CodingKeys means its own nested enum, which hides the
  // wombat::CodingKeys used by the other decoders.
  reader.required(rawValue(CodingKeys::id), simpleId.id);
  // Unlike readAnyMember, this treats a null as absent.
  if (auto attachment = reader.value(rawValue(CodingKeys::attachment))) {
    simpleId.attachment.emplace(attachment->toValue());
  }
  return reader.finish(std::move(simpleId));
}

}  // namespace wombat
