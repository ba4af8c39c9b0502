#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "wombat/platform/ui/font.h"
#include "wombat/platform/ui/geometry.h"
#include "wombat/platform/ui/text_metrics.h"

namespace wombat::ui {

/// A text view's text laid out in blocks of at most `kMaxBytes` bytes, so that an edit lays out
/// again only the blocks it touches and a long text is measured only where it is looked at.
///
/// A block is a run of whole lines where the text allows (it ends after a newline); a line longer
/// than a block is cut after a blank near the block's end (else between the last two characters
/// as the user sees them, grapheme clusters, that fit), and that cut starts a new line on screen.
/// A single character longer than `kMaxBytes` is a longer block of its own. Blocks are measured on demand; until then a
/// block's height is estimated from the heights measured so far, so a long text's content height is exact near the top
/// and around the caret and estimated elsewhere.
class TextBlockLayout {
 public:
  static constexpr std::size_t kMaxBytes = 2048;

  /// One block's place: its bytes in the text (`length` leaves out a newline that ends a block
  /// followed by another: that newline is the break between them) and its top in the layout.
  struct Placed {
    std::size_t start = 0;
    std::size_t length = 0;
    double y = 0;
    double height = 0;
  };

  /// What the layout depends on besides the text: the metrics, the font and the line's width.
  struct Geometry {
    std::shared_ptr<const TextMetrics> metrics;
    Font font;
    double width = 0;
    double lineFragmentPadding = 0;
    friend bool operator==(const Geometry&, const Geometry&) = default;
  };

  /// Splits `text` afresh; every block is unmeasured.
  void reset(const std::string& text);
  /// Follows an edit: `text` is the text after `removed` bytes at `location` were replaced by
  /// `inserted` bytes. Only the blocks around the edit are split again and forget their height.
  void edited(const std::string& text, std::size_t location, std::size_t removed, std::size_t inserted);
  /// Forgets every measured height when `geometry` differs from the one they were measured in.
  void setGeometry(const Geometry& geometry);

  /// The height of the text measured from the top until it reaches `limit` (the whole text when
  /// it stays lower): the work stops with the block that passes the limit.
  double heightUpTo(const std::string& text, double limit);
  /// The height of the whole text: the blocks within the first `measureBytes` bytes measured, the
  /// rest measured already or estimated.
  double contentHeight(const std::string& text, std::size_t measureBytes);
  /// The block that holds byte `position` (the last one for the end), measured, together with
  /// the blocks above it up to `above` points, so that the caret's place near the view is exact.
  Placed blockAt(const std::string& text, std::size_t position, double above);
  /// The blocks that meet the band from `top` to `bottom`, each measured.
  std::vector<Placed> blocksIn(const std::string& text, double top, double bottom);
  /// The lines of a placed block, relative to the block.
  std::vector<LineFragment> lines(const std::string& text, const Placed& block);

  /// Bytes handed to the text metrics since the layout was made: the work, which tests count.
  std::size_t bytesLaidOut() const { return bytesLaidOut_; }
  std::size_t blockCount() const { return blocks_.size(); }

 private:
  struct Block {
    std::size_t length = 0;
    double height = -1;  // not measured
  };

  TextContainer container() const;
  std::size_t shownLength(const std::string& text, std::size_t start, std::size_t index) const;
  double measure(const std::string& text, std::size_t start, std::size_t index);
  double heightOf(std::size_t index) const;
  void forget(Block& block);
  std::size_t indexOf(std::size_t position, std::size_t& start) const;

  std::vector<Block> blocks_;
  Geometry geometry_;
  double measuredHeight_ = 0;
  std::size_t measuredBytes_ = 0;
  std::size_t bytesLaidOut_ = 0;
};

}  // namespace wombat::ui
