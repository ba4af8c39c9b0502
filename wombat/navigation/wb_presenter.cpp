/*
 * Holds the presenter base's constructor, which keeps the view weakly, and its destructor.
 */
#include "wombat/navigation/wb_presenter.h"

namespace wombat {

WBPresenter::WBPresenter(Construction, const std::shared_ptr<ui::Responder>& view) : view_(view) {}

WBPresenter::~WBPresenter() = default;

}  // namespace wombat
