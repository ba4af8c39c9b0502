#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wombat::storage {

/// `name` when it can stand as one folder name inside another: not empty, not "." or "..",
/// without "/", "..", control bytes, and at most 255 bytes; none otherwise.
std::optional<std::string> folderNameSegment(std::string_view name);

/// The folder name that keeps one host program's data apart from another's: the host bundle's
/// "CFBundleIdentifier", else the running program's file name (each as `folderNameSegment`
/// accepts it), else "wombat-host". Read afresh on every call.
std::string hostFolderName();

}  // namespace wombat::storage
