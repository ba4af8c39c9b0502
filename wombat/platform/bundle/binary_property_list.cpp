/*
 * Decodes a binary property list into a PlistValue tree. Reader takes the field widths, the object
 * count, the top object's index and the place of the offset table from the trailer, then starts at
 * the top object. From there object() turns an index into an offset and decode() turns the bytes
 * at that offset into a value, the two calling each other for array items and dictionary members.
 * A failure in any nested object ends the whole read with nullopt, so no partial tree comes out.
 */
#include "wombat/platform/bundle/binary_property_list.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "wombat/platform/text/utf8.h"

namespace wombat::bundle {
namespace {

// Shared references let a small file describe an exponentially large tree; past this many
// values the file is refused.
constexpr std::size_t kMaxValues = 1 << 16;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kTrailerSize = 32;

// Serves a single read: values_ is never reset, so a second read would start with part of the
// allowance already spent.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<PlistValue> read() {
    // The size test comes first because the subtraction for `trailer` is unsigned and would wrap
    // on shorter input.
    if (bytes_.size() < kHeaderSize + kTrailerSize || bytes_.substr(0, kHeaderSize) != "bplist00") return std::nullopt;
    const std::size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    const std::uint64_t count = bigEndian(trailer + 8, 8);
    const std::uint64_t top = bigEndian(trailer + 16, 8);
    const std::uint64_t tableOffset = bigEndian(trailer + 24, 8);
    if (!validWidth(offsetSize_) || !validWidth(refSize_)) return std::nullopt;
    if (count == 0 || top >= count || tableOffset < kHeaderSize || tableOffset > trailer) return std::nullopt;
    // Dividing the room, rather than multiplying the count, keeps a huge count from overflowing.
    // With 10 bytes between table and trailer and 2-byte entries there is room for 5, so a count
    // of 6 is refused. The width is known to be non-zero by now.
    if ((trailer - tableOffset) / offsetSize_ < count) return std::nullopt;
    tableOffset_ = static_cast<std::size_t>(tableOffset);
    objectCount_ = static_cast<std::size_t>(count);
    onPath_.assign(objectCount_, false);
    // Objects may only start and end in front of the offset table, so later bounds checks measure
    // against this and not the file size.
    objectsEnd_ = tableOffset_;
    return object(static_cast<std::size_t>(top), 0);
  }

 private:
  static bool validWidth(std::size_t width) { return width == 1 || width == 2 || width == 4 || width == 8; }

  std::uint8_t byteAt(std::size_t at) const { return static_cast<std::uint8_t>(bytes_[at]); }

  // The caller has checked that [at, at + width) lies inside the bytes.
  std::uint64_t bigEndian(std::size_t at, std::size_t width) const {
    std::uint64_t value = 0;
    // For example, the bytes 0x01 0x2C give 1 * 256 + 44 = 300.
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | byteAt(at + i);
    return value;
  }

  // Comparing with the remaining room avoids the sum at + length, which could wrap for a large
  // length.
  bool inObjects(std::size_t at, std::size_t length) const { return at <= objectsEnd_ && length <= objectsEnd_ - at; }

  // The length in the low nibble of `marker`, or in the integer object that follows when the
  // nibble is 0xF. `at` moves past the marker and any length object.
  std::optional<std::size_t> length(std::uint8_t marker, std::size_t& at) const {
    // For the bytes 0x5F 0x10 0x14 the nibble is 0xF, the integer object is one byte wide and
    // holds 20, and `at` ends up three bytes further on.
    ++at;
    if ((marker & 0x0F) != 0x0F) return marker & 0x0F;
    if (!inObjects(at, 1)) return std::nullopt;
    const std::uint8_t intMarker = byteAt(at);
    if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return std::nullopt;
    const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
    if (!inObjects(at + 1, width)) return std::nullopt;
    const std::uint64_t value = bigEndian(at + 1, width);
    if (value > objectsEnd_) return std::nullopt;  // no length can exceed the file
    at += 1 + width;
    return static_cast<std::size_t>(value);
  }

  std::optional<std::size_t> reference(std::size_t at) const {
    const std::uint64_t ref = bigEndian(at, refSize_);
    // object() uses the index on onPath_ and the offset table without a check of its own, so the
    // range is settled here.
    if (ref >= objectCount_) return std::nullopt;
    return static_cast<std::size_t>(ref);
  }

  std::optional<PlistValue> object(std::size_t index, int depth) {
    // values_ counts visits, not distinct objects, so a shared object is charged again each time
    // it is reached. onPath_ marks only the ancestors of the current object: two siblings may
    // refer to the same object, but a container that leads back to itself is refused.
    if (depth > kMaxPropertyListDepth || ++values_ > kMaxValues || onPath_[index]) return std::nullopt;
    const std::uint64_t offset = bigEndian(tableOffset_ + index * offsetSize_, offsetSize_);
    if (offset < kHeaderSize || offset >= objectsEnd_) return std::nullopt;
    onPath_[index] = true;
    std::optional<PlistValue> value = decode(static_cast<std::size_t>(offset), depth);
    onPath_[index] = false;
    return value;
  }

  std::optional<PlistValue> decode(std::size_t at, int depth) {
    const std::uint8_t marker = byteAt(at);
    switch (marker >> 4) {
      case 0x0:
        if (marker == 0x08) return PlistValue(false);
        if (marker == 0x09) return PlistValue(true);
        return std::nullopt;
      case 0x1: {
        const unsigned power = marker & 0x0F;
        if (power > 4) return std::nullopt;
        const std::size_t width = std::size_t{1} << power;
        if (!inObjects(at + 1, width)) return std::nullopt;
        // Sixteen-byte integers carry the value in their low eight bytes.
        const std::size_t skip = width > 8 ? width - 8 : 0;
        // Widths below eight are zero-extended, so a single byte 0xFF reads as 255; only the eight
        // low bytes of the wider forms can give a negative number.
        return PlistValue(static_cast<std::int64_t>(bigEndian(at + 1 + skip, width - skip)));
      }
      case 0x2: {
        const auto number = real(marker, at + 1);
        if (!number) return std::nullopt;
        return PlistValue(*number);
      }
      case 0x3: {
        // Bounded so that the time point fits the clock's nanosecond range.
        if (marker != 0x33) return std::nullopt;
        // A date has the layout of an eight-byte real, so the marker of that real is passed in
        // place of 0x33.
        const auto seconds = real(0x23, at + 1);
        // Written as a negated range so that NaN, which fails both comparisons, is refused as
        // well.
        if (!seconds || !(*seconds > -5e9 && *seconds < 5e9)) return std::nullopt;
        const auto since = std::chrono::duration<double>(static_cast<double>(kPropertyListEpoch) + *seconds);
        return PlistValue(PlistValue::Date(std::chrono::duration_cast<PlistValue::Date::duration>(since)));
      }
      case 0x4: {
        auto size = length(marker, at);
        if (!size || !inObjects(at, *size)) return std::nullopt;
        const auto* first = reinterpret_cast<const std::uint8_t*>(bytes_.data() + at);
        return PlistValue(PlistValue::Data(first, first + *size));
      }
      case 0x5: {
        auto size = length(marker, at);
        if (!size || !inObjects(at, *size)) return std::nullopt;
        return PlistValue(std::string(bytes_.substr(at, *size)));
      }
      case 0x6: {
        auto units = length(marker, at);
        // The first bound keeps *units * 2 within objectsEnd_, so the product cannot wrap before
        // inObjects sees it.
        if (!units || *units > objectsEnd_ / 2 || !inObjects(at, *units * 2)) return std::nullopt;
        auto text = utf16ToUtf8(at, *units);
        if (!text) return std::nullopt;
        return PlistValue(std::move(*text));
      }
      case 0xA: {
        auto size = length(marker, at);
        if (!size || *size > objectsEnd_ / refSize_ || !inObjects(at, *size * refSize_)) return std::nullopt;
        PlistValue::Array items;
        items.reserve(*size);
        for (std::size_t i = 0; i < *size; ++i) {
          auto ref = reference(at + i * refSize_);
          if (!ref) return std::nullopt;
          auto item = object(*ref, depth + 1);
          if (!item) return std::nullopt;
          items.push_back(std::move(*item));
        }
        return PlistValue(std::move(items));
      }
      case 0xD: {
        auto size = length(marker, at);
        if (!size || *size > objectsEnd_ / refSize_ / 2 || !inObjects(at, *size * 2 * refSize_)) return std::nullopt;
        PlistValue::Dictionary members;
        for (std::size_t i = 0; i < *size; ++i) {
          auto keyRef = reference(at + i * refSize_);
          // The key references come first, then the value references in the same order. With two
          // members and one-byte references, the keys are at at and at + 1, their values at at + 2
          // and at + 3.
          auto valueRef = reference(at + (*size + i) * refSize_);
          if (!keyRef || !valueRef) return std::nullopt;
          auto key = object(*keyRef, depth + 1);
          if (!key || !key->asString()) return std::nullopt;
          auto value = object(*valueRef, depth + 1);
          if (!value) return std::nullopt;
          // When a key occurs twice, the later member wins.
          members.insert_or_assign(*key->asString(), std::move(*value));
        }
        return PlistValue(std::move(members));
      }
      default:
        return std::nullopt;  // null, fill, UID and set are not values of ours
    }
  }

  std::optional<double> real(std::uint8_t marker, std::size_t at) const {
    if (marker == 0x22 && inObjects(at, 4)) {
      return static_cast<double>(std::bit_cast<float>(static_cast<std::uint32_t>(bigEndian(at, 4))));
    }
    if (marker == 0x23 && inObjects(at, 8)) return std::bit_cast<double>(bigEndian(at, 8));
    return std::nullopt;
  }

  // Big-endian UTF-16 to UTF-8; an unpaired surrogate makes the string unreadable.
  std::optional<std::string> utf16ToUtf8(std::size_t at, std::size_t units) const {
    std::string text;
    // One unit needs at most three bytes of UTF-8 and a surrogate pair four for its two units, so
    // the text never outgrows this.
    text.reserve(units * 3);
    for (std::size_t i = 0; i < units; ++i) {
      std::uint32_t code = static_cast<std::uint32_t>(bigEndian(at + 2 * i, 2));
      if (code >= 0xD800 && code <= 0xDBFF) {
        if (i + 1 >= units) return std::nullopt;
        const auto low = static_cast<std::uint32_t>(bigEndian(at + 2 * (i + 1), 2));
        if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
        // For the pair 0xD83D 0xDE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      } else if (code >= 0xDC00 && code <= 0xDFFF) {
        return std::nullopt;
      }
      text::appendUtf8(text, code);
    }
    return text;
  }

  // A view, not a copy: the caller's bytes must outlive the read.
  std::string_view bytes_;
  std::size_t offsetSize_ = 0;
  std::size_t refSize_ = 0;
  std::size_t tableOffset_ = 0;
  std::size_t objectCount_ = 0;
  std::size_t objectsEnd_ = 0;
  std::size_t values_ = 0;
  std::vector<bool> onPath_;
};

}  // namespace

// Looser than the reader, which also insists on the version digits "00". Input shorter than six
// bytes simply compares unequal.
bool looksLikeBinaryPropertyList(std::string_view bytes) { return bytes.substr(0, 6) == "bplist"; }

std::optional<PlistValue> readBinaryPropertyList(std::string_view bytes) { return Reader(bytes).read(); }

}  // namespace wombat::bundle
