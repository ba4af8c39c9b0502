#pragma once

#include <string>

namespace gtk_host {

/// Gives the X keyboard the letters of `letters` (UTF-8) on unused key codes, as a layout that
/// has them would. Without them xdotool maps a key for each letter only for the moment of its
/// press, and GTK may read the key map after it was taken back.
void addKeysFor(const std::string& letters);

}  // namespace gtk_host
