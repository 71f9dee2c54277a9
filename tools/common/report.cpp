/*
 * Writes each message as one line on standard error after the name last given to set_tool_name,
 * and pairs usage and failure messages with their exit statuses.
 */
#include "tools/common/report.h"

#include <cstdio>

namespace tools {
namespace {

const char* tool_name = "quarnel";

} // namespace

void set_tool_name(const char* name) {
    tool_name = name;
}

void warn(const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool_name, message.c_str());
}

int usage_error(const std::string& message, const char* usage) {
    warn(message);
    std::fputs(usage, stderr);
    return status_usage;
}

int failure(const std::string& message) {
    warn(message);
    return status_failed;
}

} // namespace tools
