// --view's failures reach the user also when nobody reads standard error: the desktop's
// double-click sends it nowhere.
#pragma once

#include <string>

namespace convert {

// Says the message on standard error, as tools::failure does, and, when standard error is not a
// terminal someone reads, also in an error box captioned "quarnel-convert" until the user answers
// it. Returns status_failed; SIGINT or SIGTERM while the box is up end the tool with that status.
int view_failure(const std::string& message);

} // namespace convert
