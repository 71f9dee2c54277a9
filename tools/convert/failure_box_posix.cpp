#include <cstdlib>
#include <unistd.h>

#include "platform/sdl/simple_box.h"
#include "tools/common/report.h"
#include "tools/convert/failure_box.h"

namespace convert {

int view_failure(const std::string& message) {
    int status = tools::failure(message);
    if (isatty(STDERR_FILENO))
        return status;
    // Where no display can be had the box is not shown, and standard error has the words.
    if (sdl::ShowSimpleBox(sdl::box_icon::error, "quarnel-convert", message.c_str()) ==
        sdl::box_end::ended_by_signal)
        std::exit(status);
    return status;
}

} // namespace convert
