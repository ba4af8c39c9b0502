/*
 * Stands in for a browser engine: scripts run in one sandbox and are logged with the calls they
 * made, while the navigation methods turn a test's requests into delegate callbacks. A completed
 * load chains navigate, commit and finish, so the URL changes only if the delegate has allowed the
 * action by then. Without a delegate, navigate allows by itself and the lifecycle events go
 * nowhere.
 */
#include "tools/web_test_engine/recording_web_engine.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "wombat/platform/web/url_origin.h"

namespace wombat::web {

RecordingWebEngine::RecordingWebEngine(WebConfiguration configuration)
    : configuration_(configuration), onInvalidScript_([](const std::string& script, const std::string& error) {
        std::fprintf(stderr, "RecordingWebEngine: invalid script (%s):\n%s\n", error.c_str(), script.c_str());
        std::abort();
      }) {}

void RecordingWebEngine::load(const LoadRequest& request) { loads_.push_back(request); }

void RecordingWebEngine::evaluateScript(const std::string& script, ScriptCompletion completion) {
  SandboxRun run = sandbox_.run(script, keepsRecords_ ? ScriptSandbox::Calls::record : ScriptSandbox::Calls::ignore);
  // Logged before the handler hears of an error, so a handler that reads the log finds the failing
  // script and the calls it made before it threw.
  if (keepsRecords_) {
    scripts_.push_back(script);
    calls_.insert(calls_.end(), std::make_move_iterator(run.calls.begin()), std::make_move_iterator(run.calls.end()));
  }
  if (!run.error.empty() && onInvalidScript_) onInvalidScript_(script, run.error);
  if (completion) completion(ScriptResult{run.error.empty() ? run.valueJson : std::nullopt, run.error});
}

void RecordingWebEngine::setViewportSize(int width, int height) {
  viewportWidth_ = width;
  viewportHeight_ = height;
}

void RecordingWebEngine::takeSnapshot(std::function<void(std::optional<PageSnapshot>)> completion) {
  // A blank white page of the viewport's size: what an engine that loads nothing would show.
  PageSnapshot snapshot;
  snapshot.width = viewportWidth_;
  snapshot.height = viewportHeight_;
  snapshot.stride = viewportWidth_ * 4;
  // Four bytes a pixel: a 3 by 2 viewport gives a stride of 12 and 24 bytes of 0xFF.
  snapshot.pixels.assign(static_cast<std::size_t>(snapshot.stride) * static_cast<std::size_t>(viewportHeight_), 0xFF);
  if (completion) completion(snapshot.width > 0 && snapshot.height > 0 ? std::optional(snapshot) : std::nullopt);
}

std::vector<ScriptCall> RecordingWebEngine::calls(const std::string& function) const {
  std::vector<ScriptCall> matching;
  for (const auto& call : calls_) {
    if (call.function == function) matching.push_back(call);
  }
  return matching;
}

void RecordingWebEngine::clearScripts() {
  // Variables that scripts defined in the sandbox stay, as do the recorded loads.
  scripts_.clear();
  calls_.clear();
}

std::shared_ptr<const std::optional<NavigationPolicy>> RecordingWebEngine::navigate(NavigationAction action) {
  // Shared between the caller and the decision, since a delegate may keep the decision and answer
  // after this call has returned.
  auto answer = std::make_shared<std::optional<NavigationPolicy>>();
  PolicyDecision decision([answer](NavigationPolicy policy) { *answer = policy; });
  if (delegate_) {
    delegate_->decidePolicy(action, decision);
  } else {
    decision(NavigationPolicy::allow);
  }
  return answer;
}

std::shared_ptr<const std::optional<NavigationPolicy>> RecordingWebEngine::navigateFromPage(std::string url) {
  std::optional<std::string> origin;
  if (url_) origin = originOf(*url_);
  return navigate(NavigationAction{std::move(url), true, std::move(origin), true});
}

void RecordingWebEngine::commit(std::string url) {
  url_ = std::move(url);
  if (delegate_) delegate_->didCommit();
}

void RecordingWebEngine::finish() {
  if (delegate_) delegate_->didFinish();
}

void RecordingWebEngine::failProvisional(WebError error) {
  if (delegate_) delegate_->didFailProvisional(error);
}

void RecordingWebEngine::fail(WebError error) {
  if (delegate_) delegate_->didFail(error);
}

void RecordingWebEngine::terminateContentProcess() {
  if (delegate_) delegate_->contentProcessDidTerminate();
}

void RecordingWebEngine::completeLoad() {
  if (loads_.empty()) return;
  // Copied, because a delegate that calls load while deciding would grow the vector and could
  // leave a reference dangling.
  const std::string url = loads_.back().url;
  auto answer = navigate(NavigationAction{url, true, std::nullopt});
  // An answer still open also compares unequal to allow, so a delegate that decides later ends the
  // load here and its late allow does not resume it.
  if (*answer != NavigationPolicy::allow) return;
  commit(url);
  finish();
}

}  // namespace wombat::web
