// Writes images as PNG files through Windows' imaging component (png_file.h).
#include "tests/support/png_file.h"

#include <objbase.h>
#include <wincodec.h>

#include <initializer_list>

namespace qwt {

// Takes the caller's pixels through a chain of COM calls, from the imaging factory to the
// encoder's commit. The calls are joined by &&, so the first failure skips the rest and leaves the
// answer false. The interfaces made up to that point are then released in one place, before COM is
// left.
bool WritePng(const std::string& path, const void* bits, int width, int height)
{
    // A thread already initialised in this mode answers S_FALSE, which counts as success and needs
    // its own CoUninitialize; a thread in another mode fails here and must not be paired with one.
    bool initialised = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    bool done = false;
    IWICImagingFactory* factory = nullptr;
    IWICBitmap* bitmap = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    std::wstring wide(path.begin(), path.end());
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   reinterpret_cast<void**>(&factory))) &&
        SUCCEEDED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGR, width * 4,
                                                  width * height * 4,
                                                  static_cast<BYTE*>(const_cast<void*>(bits)), &bitmap)) &&
        SUCCEEDED(factory->CreateStream(&stream)) &&
        SUCCEEDED(stream->InitializeFromFilename(wide.c_str(), GENERIC_WRITE)) &&
        SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder)) &&
        SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache)) &&
        SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr)) &&
        SUCCEEDED(frame->WriteSource(bitmap, nullptr)) && SUCCEEDED(frame->Commit()) &&
        SUCCEEDED(encoder->Commit()))
        done = true;
    // A null marks a step that was not reached. The releases must come before CoUninitialize.
    for (IUnknown* u : std::initializer_list<IUnknown*>{frame, encoder, stream, bitmap, factory})
        if (u)
            u->Release();
    if (initialised)
        CoUninitialize();
    return done;
}

}  // namespace qwt
