// Taking stored records from the session's read buffer and appending them to the open entry,
// with the byte-order swap that the record layouts describe.
// Relies on the session record and the foundation's byte-order helpers and trace channel.
#include "objects/session/entry_io.h"

#include <string.h>

unsigned char* ob_flip_record(unsigned char* record, const OB_RECORD_LAYOUT& layout)
{
    for (unsigned long i = 0; i < layout.field_count; ++i) {
        unsigned char* field = record + layout.fields[i].offset;
        switch (layout.fields[i].width) {
        case 2:
            shFlipShort(field);
            break;
        case 4:
            shFlipLong(field);
            break;
        case 8:
            shFlipDouble(field);
            break;
        default:
            break;
        }
    }
    return record + layout.size;
}

unsigned long ob_read_remaining(const obthis* s)
{
    if (!s->read_buffer || s->read_pos > s->read_len)
        return 0;
    return s->read_len - s->read_pos;
}

int ob_take_bytes(obthis* s, void* out, unsigned long length)
{
    // Compared against what is left, so that no length can wrap the position around.
    if (length > ob_read_remaining(s))
        return 0;
    if (length)
        memcpy(out, s->read_buffer + s->read_pos, length);
    s->read_pos += length;
    return 1;
}

int ob_take_record(obthis* s, void* out, const OB_RECORD_LAYOUT& layout)
{
    if (!ob_take_bytes(s, out, layout.size))
        return 0;
    if (!shGetFlipDataNative())
        ob_flip_record(static_cast<unsigned char*>(out), layout);
    return 1;
}

long ob_write_record(obthis* s, void* record, const OB_RECORD_LAYOUT& layout)
{
    bool swap = !shGetFlipDataNative();
    auto* bytes = static_cast<unsigned char*>(record);
    if (swap)
        ob_flip_record(bytes, layout);
    long status = ob_write(s, record, static_cast<long>(layout.size));
    if (swap)
        ob_flip_record(bytes, layout);
    return status;
}

long QWAPI ob_write(obthis* s, const void* data, long length)
{
    try {
        if (!s)
            return OB_IO_WRITE_FAILED;
        ObTraceScope scope(s, OB_TRACE_STORED_FORMS, "ob_write");
        if (s->trace && sh_dbg_query(s->trace, OB_TRACE_STORED_FORMS))
            _sh_dbg_out(OB_TRACE_STORED_FORMS, "Record length = %ld\n", length);
        if (length < 0 || (length > 0 && !data))
            return OB_IO_WRITE_FAILED;
        if (length == 0)
            return OB_IO_OK;
        long written = s->entry_write ? s->entry_write(s->open_library, data, length) : -1;
        if (written != length) {
            _sh_dbg_out(0, "Failure writing library entry\n");
            return OB_IO_WRITE_FAILED;
        }
        return OB_IO_OK;
    } catch (...) {
        return OB_IO_WRITE_FAILED;
    }
}
