#pragma once

#include <filesystem>
#include <functional>

#include "wombat/platform/storage/defaults_value.h"

namespace wombat::storage {

/// What one locked visit to a suite file may do.
enum class SuiteAccess { read, write };

/// Runs `body` on the content of the suite file `file` while holding the suite's exclusive lock
/// (flock on "<file>.lock"; the data file itself is replaced by rename, so it cannot carry it).
/// For `SuiteAccess::write`, a `body` that returns true has the content written back atomically:
/// a temporary file in the same folder (0600), fsync, rename over the file, fsync of the folder.
/// The folder is made with 0700 when missing. A file that does not parse reads as empty and is
/// moved aside to "<file>.corrupt". Returns false when locking, reading or writing failed.
bool accessSuiteFile(const std::filesystem::path& file, SuiteAccess access,
                     const std::function<bool(Dictionary&)>& body);

}  // namespace wombat::storage
