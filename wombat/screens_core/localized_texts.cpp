#include "wombat/screens_core/localized_texts.h"

#include "wombat/model/info_plist.h"

namespace wombat {

std::string lookUpNoInternetText() { return localize("wb_lib.no_internet", AppType::sdk); }

const std::string& localizedNoInternetText() {
  static const std::string text = lookUpNoInternetText();
  return text;
}

}  // namespace wombat
