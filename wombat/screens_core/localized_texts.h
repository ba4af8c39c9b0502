#pragma once

#include <string>

namespace wombat {

/// The library bundle's text for "wb_lib.no_internet", looked up once on first use; the empty
/// text when the library's bundle cannot be found.
const std::string& localizedNoInternetText();

/// The same lookup done afresh on every call.
std::string lookUpNoInternetText();

}  // namespace wombat
