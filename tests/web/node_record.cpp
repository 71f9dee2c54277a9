// The program on the recording device, built with em++ and run under node, for the exactness
// test beside the native quarnel-record:
//   node quarnel-node-record.js PALETTE OUT.ppm MILLISECONDS BRIGHTER SLOWER
// writes the picture at that time as a binary PPM.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/record/record_device.h"
#include "platform/win32.h"

int main(int argc, char** argv) {
    if (argc != 6)
        return 2;
    std::vector<WPARAM> keys(size_t(std::atoi(argv[4])), WPARAM(107));
    keys.insert(keys.end(), size_t(std::atoi(argv[5])), WPARAM(34));
    record::Plan(keys, {DWORD(std::atol(argv[3]))});
    char* args[] = {argv[0], argv[1], nullptr};
    __argc = 2;
    __argv = args;
    static int module;
    int code = WinMain(reinterpret_cast<HINSTANCE>(&module), NULL, argv[1], SW_SHOWNORMAL);
    if (code != 0 || record::Samples().size() != 1)
        return 3;
    const record::picture& shown = record::Samples()[0].shown;
    std::FILE* out = std::fopen(argv[2], "wb");
    if (!out)
        return 3;
    std::fprintf(out, "P6\n%d %d\n255\n", memory::mode_width, memory::mode_height);
    for (BYTE index : *shown.pixels) {
        const PALETTEENTRY& e = shown.colours[index];
        unsigned char rgb[3] = {e.peRed, e.peGreen, e.peBlue};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0 ? 0 : 3;
}
