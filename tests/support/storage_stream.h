// The bytes of a stream of a compound-file storage, "<none>" when the storage has no stream of
// that name, for tests that read back what a writer put into a storage.
#ifndef QW_TESTS_SUPPORT_STORAGE_STREAM_H
#define QW_TESTS_SUPPORT_STORAGE_STREAM_H

#include <windows.h>
#include <objidl.h>

#include <string>

namespace qwt {

inline std::string stream_bytes(IStorage* storage, const wchar_t* name)
{
    IStream* s = nullptr;
    if (storage->OpenStream(name, nullptr, STGM_SHARE_EXCLUSIVE, 0, &s) != S_OK)
        return "<none>";
    std::string out;
    char buf[4096];
    ULONG got = 0;
    while (s->Read(buf, sizeof buf, &got) == S_OK && got)
        out.append(buf, got);
    s->Release();
    return out;
}

}  // namespace qwt

#endif
