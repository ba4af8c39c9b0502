#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wombat/platform/runloop/main_queue.h"
#include "wombat/platform/ui/color.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/image.h"
#include "wombat/platform/ui/layer_animation.h"
#include "wombat/platform/ui/path.h"

namespace wombat::ui {

class View;

/// A node of the layer tree: what a view or a free-standing layer would draw (background, corners,
/// border, shadow, transform, contents) stored as values; the renderer draws them, tests read them.
/// A view's layer holds its subviews' layers among its sublayers, so free layers and subviews share
/// one front-to-back order. Geometry is a frame origin plus bounds, turned about the centre by the
/// transform; the frame is exact when the transform is the identity.
class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }
  Layer() = default;
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Geometry, in the superlayer's coordinates.
  /// The transformed bounding box; exactly the set frame when the transform is the identity.
  Rect frame() const;
  void setFrame(const Rect& frame);
  Rect bounds() const { return bounds_; }
  /// Keeps the centre: a new size grows or shrinks the layer about its position.
  void setBounds(const Rect& bounds);
  /// The centre of the layer in its superlayer.
  Point position() const;
  void setPosition(Point position);
  const Transform3D& transform() const { return transform_; }
  void setTransform(const Transform3D& transform) { assign(transform_, transform); }
  /// The transform as 2-D (the view's `transform`); exact when the layer has only a 2-D transform.
  AffineTransform affineTransform() const { return transform_.affine(); }
  void setAffineTransform(const AffineTransform& t) { assign(transform_, Transform3D::fromAffine(t)); }

  // Appearance.
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<Color> color) { assign(backgroundColor_, color); }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { assign(cornerRadius_, radius); }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { assign(masksToBounds_, masks); }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { assign(borderWidth_, width); }
  const Color& borderColor() const { return borderColor_; }
  void setBorderColor(const Color& color) { assign(borderColor_, color); }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity) { assign(opacity_, opacity); }
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { assign(hidden_, hidden); }
  /// A picture drawn to fill the bounds (a layer's `contents`).
  const std::optional<Image>& contents() const { return contents_; }
  void setContents(std::optional<Image> image) { assign(contents_, std::move(image)); }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  // Shadow.
  const Color& shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& color) { assign(shadowColor_, color); }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset) { assign(shadowOffset_, offset); }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius) { assign(shadowRadius_, radius); }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity) { assign(shadowOpacity_, opacity); }
  const std::optional<Path>& shadowPath() const { return shadowPath_; }
  void setShadowPath(std::optional<Path> path) { assign(shadowPath_, std::move(path)); }

  // Rasterisation (a cache hint: the composed layer would be kept as one bitmap).
  bool shouldRasterize() const { return shouldRasterize_; }
  void setShouldRasterize(bool rasterize) { shouldRasterize_ = rasterize; }
  double rasterizationScale() const { return rasterizationScale_; }
  void setRasterizationScale(double scale) { rasterizationScale_ = scale; }

  // Tree. Adding a layer that already has a superlayer moves it; adding one already present moves it to the top.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  std::shared_ptr<Layer> superlayer() const { return superlayer_.lock(); }
  void addSublayer(const std::shared_ptr<Layer>& layer);
  /// Inserts at `index` (clamped to the number of sublayers).
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
  void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
  void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
  void removeFromSuperlayer();
  /// The view whose layer this is, if any.
  std::shared_ptr<View> owningView() const;

  // Animations by key; they change no model value. Each addition is also recorded by the animator.
  void addAnimation(const LayerAnimation& animation, const std::string& key);
  const LayerAnimation* animation(const std::string& key) const;
  std::vector<std::string> animationKeys() const;
  void removeAnimation(const std::string& key);
  void removeAllAnimations();

  /// Drawing of the layer's own content; kinds of layer that draw more (shapes) say so here.
  virtual bool isShapeLayer() const { return false; }

  /// Changes whenever something this layer draws changes (a property, its place among its siblings,
  /// or its view's drawn content); unique across layers, so a damage tracker can tell a changed or
  /// new layer from the one it saw drawn.
  std::uint64_t drawGeneration() const { return generation_; }
  /// Records a change of what the layer draws that its properties do not show (a view's text).
  void contentDidChange();

 protected:
  /// Stores `value` and records a change when it differs, so setting a property to what it
  /// already is (as a layout pass does) damages nothing.
  template <class T, class V>
  void assign(T& field, V&& value) {
    if (field == value) return;
    field = std::forward<V>(value);
    contentDidChange();
  }

 private:
  friend class View;
  void detachChild(Layer* child);
  void insertAt(const std::shared_ptr<Layer>& layer, std::size_t index);

  Point origin_;
  Rect bounds_;
  Transform3D transform_;
  std::optional<Color> backgroundColor_;
  double cornerRadius_ = 0;
  bool masksToBounds_ = false;
  double borderWidth_ = 0;
  Color borderColor_ = Color::black();
  double opacity_ = 1;
  bool hidden_ = false;
  std::optional<Image> contents_;
  std::string name_;
  Color shadowColor_ = Color::black();
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  double shadowOpacity_ = 0;
  std::optional<Path> shadowPath_;
  bool shouldRasterize_ = false;
  double rasterizationScale_ = 1;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  std::weak_ptr<Layer> superlayer_;
  View* view_ = nullptr;  // the owning view clears it when it goes away
  std::map<std::string, LayerAnimation> animations_;
  std::map<std::string, runloop::TimerHandle> animationTimers_;
  std::uint64_t generation_ = nextGeneration();
  static std::uint64_t nextGeneration();
};

}  // namespace wombat::ui
