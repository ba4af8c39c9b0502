#include "wombat/realtime/mark_dialog_as_read.h"

#include "wombat/platform/rx/combine.h"

namespace wombat {

rx::Observable<std::string> markDialogAsRead(rx::Observable<std::optional<std::string>> dialogIds,
                                             std::shared_ptr<MarkReadActions> actions) {
  return dialogIds
      .compactMap([](const std::optional<std::string>& id) -> std::optional<std::string> {
        if (!id || *id == "0") return std::nullopt;
        return id;
      })
      // One request at a time: an id that comes while one runs is dropped, not queued.
      .flatMapFirst([actions](const std::string& id) {
        return actions->markReadRequest(id)
            .take(1)
            .map([actions, id](const rx::Unit&) {
              actions->markDialogRead(id);
              actions->markAllMessagesRead(id);
              return id;
            })
            .catchError([](std::exception_ptr) { return rx::Observable<std::string>::empty(); });
      });
}

}  // namespace wombat
