#pragma once

#include <memory>
#include <optional>

#include "wombat/model/color.h"
#include "wombat/model/messenger.h"
#include "wombat/platform/rx/cell.h"

namespace wombat {

/// The application's messenger-widget settings as last received at connect or authentication.
class MessengerRepository {
 public:
  static MessengerRepository& shared() { return *sharedPtr(); }
  static const std::shared_ptr<MessengerRepository>& sharedPtr();

  MessengerRepository() = default;
  MessengerRepository(const MessengerRepository&) = delete;
  MessengerRepository& operator=(const MessengerRepository&) = delete;

  /// None until the first successful connect; never emptied again.
  rx::ReadOnlyCell<std::optional<Messenger>> messenger() const { return messenger_.readOnly(); }
  /// Makes `messenger` the current settings (as a connect or an authentication received them).
  void update(std::optional<Messenger> messenger);
  /// The widget's main colour from the settings' hexadecimal text, read afresh each time; black
  /// before the first settings and for a text that is no colour.
  Color mainColor() const;

 private:
  rx::Cell<std::optional<Messenger>> messenger_{std::nullopt};
};

}  // namespace wombat
