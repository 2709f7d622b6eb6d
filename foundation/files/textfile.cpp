// Text files in the ANSI code page, UTF-8 or UTF-16LE (told by their byte-order mark), read into
// ANSI text. Relies on the storage contexts for the temporary blocks.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <windows.h>

#include <cstring>

namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned char kUtf16LeMark[] = {0xFF, 0xFE};
constexpr DWORD kChunk = 65536;

// A temporary block of the context (of the process heap without one), freed when it goes.
class TempBlock {
public:
    TempBlock(qwstg_context* context, qwstg_subpool* pool) : context_(context), pool_(pool) {}
    ~TempBlock()
    {
        if (context_)
            qwstg_fee(context_, block_);
        else
            QwHeap_free(block_);
    }
    TempBlock(const TempBlock&) = delete;
    TempBlock& operator=(const TempBlock&) = delete;
    // Grows the block to n bytes, contents kept; null when memory runs out (the old block stays).
    void* grow(size_t n)
    {
        void* bigger = context_ ? qwstg_realc(context_, block_, n, pool_) : QwHeap_realloc(block_, n);
        if (bigger)
            block_ = bigger;
        return bigger;
    }

private:
    qwstg_context* context_;
    qwstg_subpool* pool_;
    void* block_ = nullptr;
};

}  // namespace

QW_EXTERN_C long QWAPI osTextFileRead(qwstg_context* context, qwstg_subpool* pool, HANDLE file, char* buffer,
                                      unsigned long size, int* encoding)
{
    try {
        if (encoding)
            *encoding = OS_TEXT_ANSI;
        if (!buffer || size == 0 || !file || file == INVALID_HANDLE_VALUE)
            return -1;
        buffer[0] = 0;
        TempBlock file_block(context, pool), wide_block(context, pool), ansi_block(context, pool);
        unsigned char* data = nullptr;
        size_t length = 0, capacity = 0;
        for (;;) {
            if (capacity - length < kChunk) {
                if (capacity > (size_t)0x7FFFFFFF - 2 * kChunk)
                    return -1;
                auto* bigger = static_cast<unsigned char*>(file_block.grow(capacity + kChunk));
                if (!bigger)
                    return -1;
                data = bigger;
                capacity += kChunk;
            }
            DWORD got = 0;
            if (!ReadFile(file, data + length, kChunk, &got, nullptr))
                return -1;
            if (got == 0)
                break;
            length += got;
        }

        const char* text = reinterpret_cast<const char*>(data);
        size_t text_length = length;
        int kind = OS_TEXT_ANSI;
        const wchar_t* wide = nullptr;
        int wide_length = 0;
        if (length >= sizeof kUtf8Mark && memcmp(data, kUtf8Mark, sizeof kUtf8Mark) == 0) {
            kind = OS_TEXT_UTF8;
            const char* utf8 = text + sizeof kUtf8Mark;
            int n = (int)(length - sizeof kUtf8Mark);
            wide_length = n ? MultiByteToWideChar(CP_UTF8, 0, utf8, n, nullptr, 0) : 0;
            auto* w = static_cast<wchar_t*>(wide_block.grow((size_t)wide_length * sizeof(wchar_t) + 2));
            if (!w)
                return -1;
            if (wide_length)
                MultiByteToWideChar(CP_UTF8, 0, utf8, n, w, wide_length);
            wide = w;
        } else if (length >= sizeof kUtf16LeMark && memcmp(data, kUtf16LeMark, sizeof kUtf16LeMark) == 0) {
            kind = OS_TEXT_UTF16LE;
            wide = reinterpret_cast<const wchar_t*>(data + sizeof kUtf16LeMark);
            wide_length = (int)((length - sizeof kUtf16LeMark) / sizeof(wchar_t));
        }
        if (wide) {
            int n = wide_length ? WideCharToMultiByte(CP_ACP, 0, wide, wide_length, nullptr, 0, nullptr, nullptr) : 0;
            auto* ansi = static_cast<char*>(ansi_block.grow((size_t)n + 1));
            if (!ansi)
                return -1;
            if (n)
                WideCharToMultiByte(CP_ACP, 0, wide, wide_length, ansi, n, nullptr, nullptr);
            text = ansi;
            text_length = (size_t)n;
        }
        if (encoding)
            *encoding = kind;
        if (text_length > size - 1)
            text_length = size - 1;
        memcpy(buffer, text, text_length);
        buffer[text_length] = 0;
        return (long)text_length;
    } catch (...) {
        return -1;
    }
}
