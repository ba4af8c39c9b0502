/*
 * Supplies the titles and descriptions of state panels. A zero-data state answers from its own
 * strings; the other kinds read four texts shared by the whole process, filled together on first
 * need and dropped when the look-up is replaced.
 */
#include "wombat/screens_core/navigation_view_state.h"

#include <mutex>
#include <optional>

#include "wombat/model/info_plist.h"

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
  // The mutex stays held while the look-up runs, so a custom look-up must not call getTitle,
  // getDesc or setTextLookup, which would lock it again.
  std::lock_guard lock(c.mutex);
  if (!c.texts) {
    auto text = [&](std::string_view key) {
      return c.lookup ? c.lookup(key) : localize(std::string(key), AppType::sdk);
    };
    c.texts = PanelTexts{text("wb_lib.no_internet"), text("wb_lib.no_internet_details"), text("wb_lib.server_error"),
                         text("wb_lib.server_error_details")};
  }
  // Returns a copy, so no caller reads the cache after the lock is released.
  return *c.texts;
}

}  // namespace

void NavigationViewState::setTextLookup(std::function<std::string(std::string_view key)> lookup) {
  TextCache& c = cache();
  std::lock_guard lock(c.mutex);
  c.lookup = std::move(lookup);
  // Without this reset, texts from the previous look-up would stay in use.
  c.texts.reset();
}

std::string NavigationViewState::getTitle() const {
  if (kind_ == Kind::zeroData) return title_;
  return kind_ == Kind::connectError ? panelTexts().noInternet : panelTexts().serverError;
}

std::string NavigationViewState::getDesc() const {
  if (kind_ == Kind::zeroData) return description_;
  return kind_ == Kind::connectError ? panelTexts().noInternetDetails : panelTexts().serverErrorDetails;
}

}  // namespace wombat
