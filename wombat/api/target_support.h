#pragma once

#include <string>
#include <string_view>

namespace wombat::target_support {

/// Lets one `std::visit` take a lambda per case of a target's variant.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

/// Compact JSON text of an object with the one string member `key` = `value`.
std::string singleMemberJson(std::string_view key, std::string_view value);

}  // namespace wombat::target_support
