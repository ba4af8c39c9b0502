#pragma once

#include <filesystem>
#include <string>

namespace gtk_host {

/// Makes a fake web browser this process's default for http and https links: a desktop entry in
/// `folder` whose program appends each address it is handed to a file, and the XDG folders that
/// name it as the default (set in this process's environment, so call it before GTK starts).
/// Answers the file's path, or empty when the folder cannot be written. No network is touched.
std::string useFakeBrowser(const std::filesystem::path& folder);

}  // namespace gtk_host
