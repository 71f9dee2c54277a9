// The messages and exit statuses the command-line tools share: every message is one line on
// standard error that begins with the tool's name.
#pragma once

#include <string>

namespace tools {

constexpr int status_done = 0;   // did it
constexpr int status_warned = 1; // did it, with something lost or filled (said on stderr)
constexpr int status_usage = 2;  // usage error, nothing written
constexpr int status_failed = 3; // input or output failed, nothing written

// The name the messages begin with, for example "quarnel-convert".
void set_tool_name(const char* name);
// "NAME: message" on standard error.
void warn(const std::string& message);
// The message, then the usage, on standard error; returns status_usage.
int usage_error(const std::string& message, const char* usage);
// The message on standard error; returns status_failed.
int failure(const std::string& message);

} // namespace tools
