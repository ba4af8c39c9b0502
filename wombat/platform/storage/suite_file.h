#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "wombat/platform/storage/defaults_value.h"

namespace wombat::storage {

/// What one locked visit to a suite file may do.
enum class SuiteAccess { read, write };

/// Makes the folder of the suite file `file` as a write does (0700, see `preparePrivateFolder`)
/// and judges it alike, its parent included; why no write could store the file, naming the folder
/// and the reason, or none when one can.
std::optional<std::string> prepareSuiteFolder(const std::filesystem::path& file);

/// Runs `body` on the content of the suite file `file` while holding the suite's exclusive lock
/// (flock on "<file>.lock"; the data file itself is replaced by rename, so it cannot carry it).
/// For `SuiteAccess::write`, a `body` that returns true has the content written back atomically:
/// a temporary file in the same folder (0600), fdatasync, rename over the file (the folder is not
/// synced: a power loss may bring back the previous content, never a torn file).
/// The folder is made with 0700 when missing (`prepareSuiteFolder`); an existing one that is not the user's own or that
/// group or others may write is refused (`privateFolderFault`), as is a relative `file` and a
/// folder whose parent others may write (unless the parent is sticky); nothing is repaired. A file that does not parse,
/// or anything at its path or the lock's path that is not a regular file (never opened blocking, never followed), is
/// moved aside to "<file>.corrupt" and the suite reads as empty. Temporary files of dead writers are removed the first
/// time the suite is visited. Returns false when locking, reading or writing failed, or when the content holds a text
/// or key with a NUL.
bool accessSuiteFile(const std::filesystem::path& file, SuiteAccess access,
                     const std::function<bool(Dictionary&)>& body);

}  // namespace wombat::storage
