#pragma once

#include <memory>

namespace wombat::ui {

class View;

/// The attribute a stored constraint speaks of.
enum class LayoutAttribute {
  notAnAttribute,
  width,
  height,
  left,
  right,
  top,
  bottom,
  leading,
  trailing,
  centerX,
  centerY
};
enum class LayoutRelation { lessThanOrEqual, equal, greaterThanOrEqual };

/// A layout constraint kept as a record (there is no solver): code that owns constraints finds them
/// by item and attribute and rewrites their constants. Owned by the view it is added to.
struct LayoutConstraint {
  std::weak_ptr<View> firstItem;
  LayoutAttribute firstAttribute = LayoutAttribute::notAnAttribute;
  LayoutRelation relation = LayoutRelation::equal;
  std::weak_ptr<View> secondItem;
  LayoutAttribute secondAttribute = LayoutAttribute::notAnAttribute;
  double multiplier = 1;
  double constant = 0;
  bool isActive = true;

  static std::shared_ptr<LayoutConstraint> make(const std::shared_ptr<View>& item, LayoutAttribute attribute,
                                                double constant) {
    auto c = std::make_shared<LayoutConstraint>();
    c->firstItem = item;
    c->firstAttribute = attribute;
    c->constant = constant;
    return c;
  }
};

}  // namespace wombat::ui
