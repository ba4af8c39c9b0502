/*
 * Text utilities that treat their input as UTF-8 and build new strings. Grouping rests on
 * graphemeClusters, which asks ICU for character boundaries, and isEmpty rests on trim, which
 * walks inward from both ends. HTML is parsed by libxml2 into a tree that TextCollector then walks
 * in document order, appending text and remembering line breaks that are still owed. Apart from
 * the HTML conversion, which refuses invalid UTF-8, the functions accept broken bytes.
 */
#include "wombat/model/text_helpers.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <cstring>
#include <memory>

#include "wombat/platform/text/hex.h"
#include "wombat/platform/text/utf8.h"

namespace wombat {
namespace {

bool isTrimmable(UChar32 c) {
  // White space and line breaks: the White_Space property covers blanks, tabs, line and paragraph
  // separators, NEL and the other Zs characters.
  return c >= 0 && u_isUWhiteSpace(c);
}

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool isBlockElement(const char* name) {
  static const char* kBlocks[] = {"p",  "div", "h1", "h2", "h3",    "h4",    "h5",  "h6",
                                  "li", "tr",  "ul", "ol", "table", "title", "pre", "blockquote"};
  for (const char* block : kBlocks) {
    if (std::strcmp(name, block) == 0) return true;
  }
  return false;
}

// Gathers the text of a node list: blanks collapse outside <pre>, <br> is a line break, and
// consecutive blocks are parted by one line break (none after the last).
class TextCollector {
 public:
  // Siblings are handled by the loop and only children by recursion, so the stack grows with the
  // nesting of the markup and not with its length. `preformatted` is passed down, so everything
  // inside a <pre> keeps its blanks.
  void collect(xmlNode* node, bool preformatted, int depth) {
    for (; node; node = node->next) {
      if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content) append(reinterpret_cast<const char*>(node->content), preformatted);
      } else if (node->type == XML_ELEMENT_NODE) {
        const char* name = reinterpret_cast<const char*>(node->name);
        if (std::strcmp(name, "script") == 0 || std::strcmp(name, "style") == 0 || std::strcmp(name, "title") == 0) {
          continue;
        }
        if (std::strcmp(name, "br") == 0) {
          // The break written here also settles one still owed: "<p>a</p><br>b" gives "a\nb" with
          // a single line break.
          out_.push_back('\n');
          pendingBreak_ = false;
          continue;
        }
        bool block = isBlockElement(name);
        if (block) breakBeforeText();
        // The reader bounds its own nesting; this bound keeps the walk's stack small as well.
        if (depth < 256) collect(node->children, preformatted || std::strcmp(name, "pre") == 0, depth + 1);
        if (block) breakBeforeText();
      }
    }
  }

  std::string take() { return std::move(out_); }

 private:
  // Only notes that a break is due; append writes it once more text arrives. That way the end of
  // one block and the start of the next yield one break, and the last block leaves none behind.
  void breakBeforeText() {
    if (!out_.empty() && out_.back() != '\n') pendingBreak_ = true;
  }

  void append(const char* text, bool preformatted) {
    for (const char* p = text; *p; ++p) {
      char c = *p;
      bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
      if (!preformatted && space) {
        // A run of blanks becomes one space, and none at the start, after a line break or while a
        // break is owed. "  spaced \n  out " becomes "spaced out ": the space at the end stays, as
        // nothing follows to remove it.
        if (!out_.empty() && out_.back() != ' ' && out_.back() != '\n' && !pendingBreak_) out_.push_back(' ');
        continue;
      }
      if (pendingBreak_) {
        // Drops the space collected just before a block ended, so "<p>one </p><p>two</p>" gives
        // "one\ntwo" without a blank before the break.
        if (!out_.empty() && out_.back() == ' ') out_.pop_back();
        out_.push_back('\n');
        pendingBreak_ = false;
      }
      out_.push_back(c);
    }
  }

  std::string out_;
  // Set only while out_ holds text that does not end in a line break, so the result never starts
  // with a break made by a block.
  bool pendingBreak_ = false;
};

}  // namespace

std::string URLEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // strchr also finds the terminating zero of its list, so without the test for 0 a NUL byte
    // would be encoded as well. Characters outside ASCII are encoded byte by byte: "é" is C3 A9
    // and becomes "%C3%A9".
    if (c >= 0x80 || (c != 0 && std::strchr(":#[]@ !$&'()*+,;=", c))) {
      out.push_back('%');
      text::appendHexByte(out, c, text::HexCase::upper);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::vector<std::string> graphemeClusters(std::string_view text) {
  std::vector<std::string> clusters;
  if (text.empty()) return clusters;
  // ICU works on UTF-16, so the positions below count UTF-16 units, not bytes of `text`.
  // Ill-formed UTF-8 turns into U+FFFD here and therefore does not come back unchanged in the
  // clusters.
  icu::UnicodeString unicode =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !breaks) {
    // Without break rules every code point stands alone.
    for (int32_t i = 0; i < unicode.length();) {
      // Steps over both halves of a surrogate pair, so a character outside the basic plane is not
      // cut in two.
      int32_t next = unicode.moveIndex32(i, 1);
      std::string piece;
      unicode.tempSubStringBetween(i, next).toUTF8String(piece);
      clusters.push_back(std::move(piece));
      i = next;
    }
    return clusters;
  }
  breaks->setText(unicode);
  int32_t start = breaks->first();
  // Each boundary ends one cluster and starts the next, so the pieces cover the text without gaps
  // or overlap.
  for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
    std::string piece;
    unicode.tempSubStringBetween(start, end).toUTF8String(piece);
    clusters.push_back(std::move(piece));
  }
  return clusters;
}

std::vector<std::string> group(std::string_view text, int size) {
  std::vector<std::string> groups;
  // A size of 0 would keep the loop below on the same index forever, and a negative one would
  // convert to a huge step.
  if (size < 1) return groups;
  auto clusters = graphemeClusters(text);
  for (size_t i = 0; i < clusters.size(); i += static_cast<size_t>(size)) {
    std::string piece;
    for (size_t j = i; j < clusters.size() && j < i + static_cast<size_t>(size); ++j) piece += clusters[j];
    groups.push_back(std::move(piece));
  }
  return groups;
}

std::string trim(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (!isTrimmable(c)) break;
    // Moves on only after the character proved to be white space, so `start` always lies on a
    // character boundary.
    start = next;
  }
  int32_t end = length;
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    // `start` is the lower limit, so the backward walk cannot enter what the forward walk removed;
    // a text of blanks alone ends with start == end and gives "".
    U8_PREV(bytes, start, previous, c);
    if (!isTrimmable(c)) break;
    end = previous;
  }
  return std::string(text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start)));
}

bool isEmpty(std::string_view text) { return trim(text).empty(); }

std::optional<std::string> htmlToPlainText(std::string_view html) {
  // Checked before parsing because the parser is set to recover from errors and cannot be relied
  // on to refuse broken bytes.
  if (!text::isValidUtf8(html)) return std::nullopt;
  if (html.empty()) return std::string();
  // The parser takes its length as an int; a larger size would be cut by the cast below.
  if (html.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  constexpr int kOptions =
      HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_RECOVER | HTML_PARSE_COMPACT;
  std::unique_ptr<xmlDoc, DocDeleter> doc(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8", kOptions));
  if (!doc) return std::nullopt;
  TextCollector collector;
  collector.collect(doc->children, false, 0);
  return collector.take();
}

}  // namespace wombat
