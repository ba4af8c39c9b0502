#pragma once

#include "wombat/platform/ui/label.h"

namespace wombat {

/// The red unread badge the floating chat button puts on its icon: a 20-pt disc with a white count.
/// Its user sets the text and the visibility.
class MessageCounter : public ui::Label {
 public:
  MessageCounter();

  double marginRight = 17;
  double marginBottom = 17;
  double paddingRight = 0;

  /// Font, colours and the round red background; the text starts as "1".
  virtual void setup();
};

}  // namespace wombat
