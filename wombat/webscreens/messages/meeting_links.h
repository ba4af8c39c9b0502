#pragma once

#include <string_view>

namespace wombat {

// Whether a text contains a link to a meeting or scheduling service. Each test searches the whole
// text for its pattern, case-sensitively and unanchored: a link inside a sentence counts. The
// library itself does not call them; they are published for the host application.

/// A Skype meeting-join link (http or https).
bool isLinkToSkype(std::string_view text);
/// A Google Hangouts call or hangout link.
bool isLinkToHangouts(std::string_view text);
/// A Whereby room link (a room name after the host).
bool isLinkToWhereby(std::string_view text);
/// A Google Meet link. The name is the published one; no GoToMeeting host is recognised.
bool isLinkToGoToMeeting(std::string_view text);
/// A Zoom meeting link, with or without its scheme and with or without a regional "usNNweb." label.
bool isLinkToZoom(std::string_view text);
/// A Calendly scheduling link.
bool isLinkToCalendly(std::string_view text);

}  // namespace wombat
