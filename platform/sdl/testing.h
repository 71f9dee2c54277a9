// What the SDL device's test build adds for the tests and benchmarks: the device's sources
// compiled with QUARNEL_TESTING, and testing.cpp. The viewer is built without any of it.
#pragma once

#include <cstdint>
#include <vector>

namespace sdl {

#ifdef QUARNEL_TESTING

struct present_report; // screen.h

// DirectDraw objects (the object, surfaces, palettes) alive now; leaks show here.
int LiveObjects();
// The device's objects count themselves in and out.
void CountObject(int delta);

// What the display's last present did; NULL while no mode is set.
const present_report* LastPresent();
// Reads the whole display window back as ARGB8888 pixels; false while no mode is set.
bool ReadDisplay(std::vector<uint32_t>& argb, int& width, int& height);

#endif

} // namespace sdl
