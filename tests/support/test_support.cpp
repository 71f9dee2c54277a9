/*
 * Puts the program's globals back to their start-up values between tests, and stands in for the
 * run-time start-up. It owns the strings that __argc and __argv point into, so SetArguments has to
 * come before RunWinMain, which hands those two to the layer's start-up.
 */
#include "tests/support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "animation/cycling.h"
#include "display/display.h"
#include "palette/brightness.h"
#include "palette/work_palette.h"
#include "platform/run_win_main.h"
#include "tests/fake/fake_device.h"
#include "viewer/viewer.h"

namespace {

std::vector<std::string> argument_text;
std::vector<char*> argument_vector;

} // namespace

void ResetProgramState() {
    // palette/
    std::memset(WorkPalette, 0, sizeof WorkPalette);
    BrightnessExponent = 1.0;
    std::memset(BrightnessTable, 0, sizeof BrightnessTable);
    // display/
    lpDD = NULL;
    lpSurface = NULL;
    lpPalette = NULL;
    // animation/
    SpeedFactor = SPEED_FACTOR_MIN;
    PulseLevel = 0;
    PulseStep = -PULSE_STEP;
    for (CycleRange& range : CycleRanges)
        range.phase = 0;
    for (CycleGroup& group : CycleGroups)
        group.lastFire = 0;
    // viewer/
    ViewerWindow = NULL;
    PatternPending = 1;
    AppActive = 0;
    // The run-time start-up's arguments.
    SetArguments({});
    fake::Reset();
}

void SetArguments(const std::vector<std::string>& args) {
    // argument_vector points into argument_text's strings, so the text is kept at file scope and
    // stays valid until the next call replaces it.
    argument_text = args;
    argument_vector.clear();
    for (std::string& a : argument_text)
        argument_vector.push_back(a.data());
    // A null pointer ends the vector, as a C argv does, but an empty command line sets __argv to
    // null rather than to that lone terminator.
    argument_vector.push_back(nullptr);
    __argc = static_cast<int>(args.size());
    __argv = args.empty() ? nullptr : argument_vector.data();
}

std::string WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // Zero bytes skip fwrite and still leave an empty file behind.
    if (!f || (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())) {
        std::perror(path.c_str());
        std::abort();
    }
    std::fclose(f);
    return path;
}

int RunWinMain() {
    return layer::RunWinMain(__argc, __argv);
}
