// SDL's simple message box, made safe for a process that a signal may end while the box is up.
// Used by the viewer's MessageBoxA and by quarnel-convert's failure box; no SDL types here, so the
// tool needs nothing of the device.
#pragma once

namespace sdl {

enum class box_icon { information, warning, error };

// How a box ended: answered, not shown (no display, or SDL failed), or ended by SIGINT or SIGTERM.
enum class box_end { answered, not_shown, ended_by_signal };

// Shows the box and blocks until it is answered. SDL's X11 box runs in a forked child, which
// SIGTERM does not end and which outlives a parent killed alone: while the box is up SIGINT and
// SIGTERM (unless ignored) kill and reap the child and return ended_by_signal, and any death of
// this process takes the child with it.
box_end ShowSimpleBox(box_icon icon, const char* caption, const char* text);

} // namespace sdl
