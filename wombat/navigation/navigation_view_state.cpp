/*
 * Gives panels their wording, either from the texts a state carries or from a process-wide cache.
 * The first request fills all four cached texts together, and a mutex guards both filling and
 * replacing them.
 */
#include "wombat/navigation/navigation_view_state.h"

#include <mutex>
#include <optional>

namespace wombat {
namespace {

struct PanelTexts {
  std::string noInternet;
  std::string noInternetDetails;
  std::string serverError;
  std::string serverErrorDetails;
};

struct TextCache {
  std::mutex mutex;
  std::function<std::string(std::string_view)> lookup;
  std::optional<PanelTexts> texts;
};

TextCache& cache() {
  static TextCache instance;
  return instance;
}

PanelTexts panelTexts() {
  TextCache& c = cache();
  std::lock_guard lock(c.mutex);
  if (!c.texts) {
    // Runs with the mutex held, so a lookup must not itself request a cached text or install
    // another lookup: `std::mutex` is not recursive.
    auto text = [&](std::string_view key) { return c.lookup ? c.lookup(key) : std::string(); };
    c.texts = PanelTexts{text("wb_lib.no_internet"), text("wb_lib.no_internet_details"), text("wb_lib.server_error"),
                         text("wb_lib.server_error_details")};
  }
  // Copied out before the lock is released, so a later reset cannot touch the caller's texts.
  return *c.texts;
}

}  // namespace

void NavigationViewState::setTextLookup(std::function<std::string(std::string_view key)> lookup) {
  TextCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.lookup = std::move(lookup);
  c.texts.reset();
}

std::string NavigationViewState::getTitle() const {
  if (const Texts* texts = std::get_if<Texts>(&payload_)) return texts->title;
  return kind_ == Kind::connectError ? panelTexts().noInternet : panelTexts().serverError;
}

std::string NavigationViewState::getDesc() const {
  if (const Texts* texts = std::get_if<Texts>(&payload_)) return texts->description;
  return kind_ == Kind::connectError ? panelTexts().noInternetDetails : panelTexts().serverErrorDetails;
}

}  // namespace wombat
