// The run-time start-up's one call into the program, shared by every start-up: the viewer's
// (platform/startup.cpp), the browser's (platform/web/startup.cpp), quarnel-record's and the
// tests'.
#pragma once

namespace layer {

// Keeps argc and argv as the program's __argc and __argv, as the platform's C run-time does, and
// calls WinMain with an instance of the layer's own and the command line after the program's
// name; returns WinMain's result. The vector must outlive the run.
int RunWinMain(int argc, char** argv);

} // namespace layer
