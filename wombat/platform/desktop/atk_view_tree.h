#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "wombat/platform/ui/window.h"

typedef struct _AtkObject AtkObject;
typedef struct _GtkWidget GtkWidget;

namespace wombat::desktop {

/// Answers the library's windows shown in a widget (normally every visible window of the process).
using WindowsProvider = std::function<std::vector<std::shared_ptr<ui::Window>>()>;

/// The screen reader's view (ATK, and through it AT-SPI) of the library's windows drawn in `widget`:
/// a root whose children are the windows' accessible elements (see `accessibleElements`), each
/// with its accessibility name (`accessibleName`) as name, value and hint as description, role and states from its
/// traits, its rectangle on screen and a "click" action that taps its centre at once as a finger
/// would (refused by a control that takes no taps); a text view also
/// exposes its text and caret, and an editable one takes edits as typing; a web view showing a live page holds the
/// page's own accessible content (the engine's) as its child. The children follow the views each time a reader asks.
/// While the root lives and its widget has not gone (its display detached), the view layer's notifications
/// reach the reader through it, the newest such root's when there are several: announcements as ATK's
/// announcement, a notification that becomes showing and a polite live region, layout changes as changed
/// visible data. An editable text tells each change of its text and caret. The root holds its objects,
/// which do not hold it. Answers a new reference; `widget` may be null (no position on screen, tests).
AtkObject* makeAccessibleRoot(GtkWidget* widget, WindowsProvider windows);

/// Tells readers of `widget`'s accessible root that `view` has the keyboard focus now (null: none of
/// the library's views): its element becomes the source of focus events and has ATK's focused
/// state, as a focused GTK widget does, and an edited text's caret moves are told. Makes the root
/// when there is a focus to tell; cheap when nothing changed (the display calls it on every redraw).
void noteKeyboardFocus(GtkWidget* widget, const std::shared_ptr<ui::View>& view);

/// Tells readers of `widget`'s accessible root which elements came and went since they were last
/// told, as a container tells its children: readers keep the children they read and never ask
/// again. The display calls it after each layout pass; nothing happens while no root was made.
void noteViewsChanged(GtkWidget* widget);

}  // namespace wombat::desktop
