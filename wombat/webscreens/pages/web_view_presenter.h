#pragma once

namespace wombat {

/// The presenter a widget page's web view keeps (strongly) for the page: the chat page's, the
/// pop-up's or the scheduling page's. The web views find out which one they hold by its type.
class WebViewPresenter {
 public:
  virtual ~WebViewPresenter() = default;
};

}  // namespace wombat
