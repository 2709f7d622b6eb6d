// Buffered transfer over an OLE stream through the caller's transfer record and block.
// Relies on nothing but the stream's own Read and Write.
#include "foundation/foundation.h"
#include "foundation/services.h"

#include <cstring>

namespace {

unsigned long block_size(const OS_STG_TRANSFER* t) { return t->buffer_size ? t->buffer_size : OS_STG_TRANSFER_SIZE; }

bool write_out(OS_STG_TRANSFER* t)
{
    if (t->available == 0)
        return true;
    ULONG written = 0;
    HRESULT hr = t->stream->Write(t->buffer, t->available, &written);
    bool ok = SUCCEEDED(hr) && written == t->available;
    t->available = 0;
    return ok;
}

}  // namespace

QW_EXTERN_C unsigned long QWAPI osStgFileRead(OS_STG_TRANSFER* transfer, void* buffer, unsigned long n)
{
    try {
        if (!transfer || !transfer->buffer || !transfer->stream || (!buffer && n))
            return 0;
        auto* out = static_cast<unsigned char*>(buffer);
        unsigned long done = 0;
        while (done < n) {
            if (transfer->position >= transfer->available) {
                ULONG got = 0;
                HRESULT hr = transfer->stream->Read(transfer->buffer, block_size(transfer), &got);
                transfer->position = 0;
                transfer->available = SUCCEEDED(hr) ? got : 0;
                if (transfer->available == 0)
                    break;
            }
            unsigned long take = transfer->available - transfer->position;
            if (take > n - done)
                take = n - done;
            memcpy(out + done, transfer->buffer + transfer->position, take);
            transfer->position += take;
            done += take;
        }
        return done;
    } catch (...) {
        return 0;
    }
}

QW_EXTERN_C unsigned long QWAPI osStgFileWrite(OS_STG_TRANSFER* transfer, const void* data, unsigned long n)
{
    try {
        if (!transfer || !transfer->buffer || !transfer->stream)
            return 0;
        if (!data)
            return write_out(transfer) ? 1 : 0;
        const auto* in = static_cast<const unsigned char*>(data);
        unsigned long size = block_size(transfer);
        unsigned long done = 0;
        while (done < n) {
            if (transfer->available >= size && !write_out(transfer))
                return 0;
            unsigned long take = size - transfer->available;
            if (take > n - done)
                take = n - done;
            memcpy(transfer->buffer + transfer->available, in + done, take);
            transfer->available += take;
            done += take;
        }
        if (transfer->available >= size && !write_out(transfer))
            return 0;
        return n;
    } catch (...) {
        return 0;
    }
}
