#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace wombat {

/// Makes the Downloads folder `folder` when missing (each new folder 0700, only inside folders of
/// the user's own: `storage::makePrivateFolders`) and checks that no one but the user can put or
/// swap files in it: it must be a real folder (not a link) owned by the user, as must its parent
/// unless that is a sticky folder; one of ours that group or others may write is made 0700. The
/// text of the fault, naming the folder and the reason, when the folder cannot be used.
std::optional<std::string> prepareDownloadsFolder(const std::filesystem::path& folder);

/// Creates, empty and 0600, the first free numbered form of `name` (`numberedFileName`) in
/// `folder`; the file is the caller's from then on, even against a download that picks a name at
/// the same moment, and a link planted under a name is never followed. The text of the fault
/// when no name can be had.
std::variant<std::filesystem::path, std::string> reserveDownloadFile(const std::filesystem::path& folder,
                                                                     const std::string& name);

}  // namespace wombat
