#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat {

/// The longest file name the Downloads folder takes, in bytes (the common file systems' limit).
inline constexpr std::size_t kMaxDownloadFileNameBytes = 255;

/// A name from outside (a URL's last path segment, a server's suggestion) made safe to store a
/// file under in the Downloads folder: what follows its last '/' or '\', without the Unicode
/// controls that change the direction of text (with which a name ending in "exe" can read as one
/// ending in "pdf"); none when what is left is empty, "." or "..", holds a control byte or is
/// longer than `kMaxDownloadFileNameBytes`.
std::optional<std::string> cleanDownloadFileName(std::string_view name);

/// The file name a download of `url` is stored under: the last segment of the URL's path (the
/// query and the fragment are not part of it), cleaned, or "download" when nothing usable is left.
std::string downloadFileName(std::string_view url);

/// The file name a server suggests in a Content-Disposition header (`filename*` in RFC 5987 form
/// before `filename`), cleaned the same way; none when it suggests nothing usable.
std::optional<std::string> contentDispositionFileName(std::string_view header);

/// The `n`-th candidate for `name` in a folder: the name itself for 0, else its stem (the name
/// without its final extension), "_", n and the extension, with the stem shortened (never inside
/// a UTF-8 character) so that the whole fits `kMaxDownloadFileNameBytes`.
std::string numberedFileName(const std::string& name, int n);

}  // namespace wombat
