#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wombat {

/// Percent-encodes the characters :#[]@ !$&'()*+,;= (blank included) and every non-ASCII byte;
/// every other ASCII character, "%", "/" and "?" among them, stays.
std::string URLEncode(std::string_view text);

/// Cuts `text` into consecutive groups of `size` characters (grapheme clusters), the last group
/// holding the rest; empty for a size below 1.
std::vector<std::string> group(std::string_view text, int size);

/// `text` without Unicode white space and line breaks at either end.
std::string trim(std::string_view text);

/// Whether `text` holds nothing but white space and line breaks.
bool isEmpty(std::string_view text);

/// The plain characters of an HTML text (markup dropped, character references resolved, block
/// ends and <br> as line breaks); absent when the text is not UTF-8 or cannot be read as HTML.
/// The HTML reader never touches the network.
std::optional<std::string> htmlToPlainText(std::string_view html);

/// The grapheme clusters of `text`, each as its own UTF-8 text.
std::vector<std::string> graphemeClusters(std::string_view text);

}  // namespace wombat
