/*
 * Builds bot action buttons and bot answers from JSON objects. Each decode creates the record
 * first, lets an ObjectReader fill its fields through a chain of reads, and hands the record to
 * finish, which returns either it or the failure.
 */
#include "wombat/model/action_message.h"

#include "wombat/model/coding_keys.h"
#include "wombat/platform/json/json_coding.h"

namespace wombat {

ActionMessage::ActionMessage(std::optional<std::string> id, std::optional<std::string> body,
                             std::optional<std::string> type, std::optional<std::string> nextBranchId)
    : id(std::move(id)), body(std::move(body)), type(std::move(type)), nextBranchId(std::move(nextBranchId)) {}

Decoded<std::shared_ptr<ActionMessage>> ActionMessage::decode(const JsonNode& value) {
  auto action = std::make_shared<ActionMessage>();
  ObjectReader r(value);
  // Lenient reads suit a button whose fields may each be missing: a member of the wrong type
  // leaves its field empty and the others are still read.
  r.lenient(CodingKeys::id, action->id)
      .lenient(CodingKeys::body, action->body)
      .lenient(CodingKeys::type, action->type)
      .lenient(CodingKeys::nextBranchId, action->nextBranchId);
  return r.finish(std::move(action));
}

BotAnswers::BotAnswers(std::string body, std::int64_t time, std::string actionId)
    : body(std::move(body)), time(time), actionId(std::move(actionId)) {}

Decoded<std::shared_ptr<BotAnswers>> BotAnswers::decode(const JsonNode& value) {
  auto answer = std::make_shared<BotAnswers>();
  ObjectReader r(value);
  // The body has to be read before the action id is copied from it below; in the other order the
  // id would stay empty.
  r.required(CodingKeys::body, answer->body).required(CodingKeys::time, answer->time);
  // The service names no member of its own for the action id; it is the answer's text.
  answer->actionId = answer->body;
  return r.finish(std::move(answer));
}

}  // namespace wombat
