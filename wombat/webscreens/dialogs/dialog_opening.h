#pragma once

#include <functional>
#include <optional>
#include <string>

#include "wombat/platform/rx/observable.h"
#include "wombat/platform/rx/unit.h"

namespace wombat {

class SdkApp;

/// Turns picked conversation ids (none: a new conversation) into the opening of that
/// conversation; one event each time the opened conversation is ready to be shown.
using DialogOpening =
    std::function<rx::Observable<rx::Unit>(const rx::Observable<std::optional<std::string>>& dialogIds)>;

/// `app`'s opening chain for conversations picked on its chat's dialog list.
DialogOpening runtimeDialogOpening(const SdkApp& app);

}  // namespace wombat
