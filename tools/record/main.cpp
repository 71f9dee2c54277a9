// quarnel-record: runs the viewer's own WinMain on the recording device and writes the picture at
// a time as a PNG, or the animation over a span as a looping GIF.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/record/gif_writer.h"
#include "tools/record/options.h"
#include "tools/record/png_writer.h"
#include "platform/run_win_main.h"
#include "platform/record/record_device.h"
#include "tools/common/output_file.h"
#include "tools/common/report.h"

namespace {

// GIF viewers honour no shorter delay than this.
constexpr unsigned long gif_sample_ms = 20;

std::vector<DWORD> planned_times(const record::options& o) {
    if (o.kind == record::output_kind::png)
        return {DWORD(o.milliseconds)};
    std::vector<DWORD> times;
    for (unsigned long t = 0; t < o.milliseconds; t += gif_sample_ms)
        times.push_back(DWORD(t));
    return times;
}

// The program reads its palette file's path as argument 1, as the viewer's start-up leaves it.
int run_viewer(const std::string& palette) {
    static std::string program = "quarnel-record";
    static std::string path;
    static char* vector[3];
    path = palette;
    vector[0] = program.data();
    vector[1] = path.data();
    vector[2] = nullptr;
    return layer::RunWinMain(2, vector);
}

} // namespace

int main(int argc, char** argv) {
    tools::set_tool_name("quarnel-record");
    record::options o;
    std::string error;
    if (!record::ParseOptions(argc, argv, o, error))
        return tools::usage_error(error, record::usage);
    if (o.help) {
        std::fputs(record::usage, stdout);
        return tools::status_done;
    }
    tools::output_file out;
    if (!out.open(o.output, error))
        return tools::usage_error(error, record::usage);

    std::vector<WPARAM> keys(size_t(o.brighter), VK_ADD);
    keys.insert(keys.end(), size_t(o.slower), VK_NEXT);
    std::vector<DWORD> times = planned_times(o);
    record::Plan(keys, times);
    int viewer_status = run_viewer(o.palette);

    const std::vector<record::sample>& samples = record::Samples();
    if (samples.size() != times.size())
        return tools::failure("nothing recorded: the viewer ended with status " +
                              std::to_string(viewer_status));
    std::vector<uint8_t> bytes;
    bool encoded =
        o.kind == record::output_kind::png
            ? record::EncodePng(samples.front().shown, o.scale, record::WindowTitle(), bytes, error)
            : record::EncodeGif(samples, DWORD(o.milliseconds), o.scale, record::WindowTitle(),
                                bytes, error);
    if (!encoded)
        return tools::failure("cannot encode the picture: " + error);
    if (!out.commit(bytes, error))
        return tools::failure(error);
    return record::WarningShown() ? tools::status_warned : tools::status_done;
}
