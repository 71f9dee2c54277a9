// The strip's pixels in the Windows exe, through the Windows Imaging Component: the PNG decoder
// from a stream over the bytes in memory, converted to 8-bit BGRA, then swapped to RGBA.
// 32bppBGRA and not 32bppRGBA: the latter came with Windows 8's WIC, and the exe runs on Vista
// and 7 too. No colour management: WIC's converter only repacks the samples.
#include <windows.h>
#include <wincodec.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "formats/png_header.h"
#include "tools/convert/png_pixels.h"

namespace convert {
namespace {

// Releases a COM interface when its scope ends.
template <typename T> struct com_ptr {
    T* p = nullptr;
    com_ptr() = default;
    com_ptr(const com_ptr&) = delete;
    com_ptr& operator=(const com_ptr&) = delete;
    ~com_ptr() {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    T** out() { return &p; }
};

// COM on this thread for as long as the decoding lasts; where the thread already had COM in
// another mode, that one serves and stays.
struct com_scope {
    HRESULT started = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~com_scope() {
        if (SUCCEEDED(started))
            CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(started) || started == RPC_E_CHANGED_MODE; }
};

std::string failed(const char* step, HRESULT result) {
    char text[96];
    std::snprintf(text, sizeof text, "the PNG cannot be decoded: %s failed (0x%08lX)", step,
                  static_cast<unsigned long>(result));
    return text;
}

bool decode(formats::bytes_in bytes, formats::rgba_image& out, std::string& error) {
    out = formats::rgba_image{};
    uint32_t width = 0, height = 0;
    if (!formats::png_declared_size(bytes, width, height, error))
        return false;

    com_scope com;
    if (!com.usable()) {
        error = failed("CoInitializeEx", com.started);
        return false;
    }
    com_ptr<IWICImagingFactory> factory;
    com_ptr<IWICStream> stream;
    com_ptr<IWICBitmapDecoder> decoder;
    com_ptr<IWICBitmapFrameDecode> frame;
    com_ptr<IWICFormatConverter> converter;
    HRESULT result =
        CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                         IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out()));
    if (FAILED(result)) {
        error = failed("creating the imaging factory", result);
        return false;
    }
    // The bytes are only read; the stream's signature asks for a non-const pointer.
    if (FAILED(result = factory->CreateStream(stream.out())) ||
        FAILED(result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                                     DWORD(bytes.size())))) {
        error = failed("opening the bytes as a stream", result);
        return false;
    }
    // The PNG decoder only: the other platforms read no other image format as a strip.
    if (FAILED(result = factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.out())) ||
        FAILED(result = decoder->Initialize(stream.p, WICDecodeMetadataCacheOnDemand)) ||
        FAILED(result = decoder->GetFrame(0, frame.out()))) {
        error = failed("reading the PNG", result);
        return false;
    }
    UINT frame_width = 0, frame_height = 0;
    if (FAILED(result = frame->GetSize(&frame_width, &frame_height))) {
        error = failed("reading the image's size", result);
        return false;
    }
    if (frame_width != width || frame_height != height) {
        error = "the PNG cannot be decoded: its decoder sees another size than its header";
        return false;
    }
    if (FAILED(result = factory->CreateFormatConverter(converter.out())) ||
        FAILED(result = converter->Initialize(frame.p, GUID_WICPixelFormat32bppBGRA,
                                              WICBitmapDitherTypeNone, nullptr, 0.0,
                                              WICBitmapPaletteTypeCustom))) {
        error = failed("converting to 8-bit colour", result);
        return false;
    }
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (FAILED(result =
                   converter->CopyPixels(nullptr, width * 4, UINT(pixels.size()), pixels.data()))) {
        error = failed("decoding the pixels", result);
        return false;
    }
    for (size_t i = 0; i < pixels.size(); i += 4)
        std::swap(pixels[i], pixels[i + 2]);
    out.width = width;
    out.height = height;
    out.rgba = std::move(pixels);
    return true;
}

} // namespace

const formats::image_decoder* png_decoder() {
    static const formats::image_decoder decoder = decode;
    return &decoder;
}

} // namespace convert
