// The compiled statement descriptors: 56-byte records in the data area of the routine (or of its
// group) whose offset fields address the same area. Every read is checked against the area, so
// a damaged descriptor reads as empty and never reads outside its pool.
// Relies on the constant pools of the session's current group and running routine.
#include <string.h>

#include "database/esql/statements.h"

namespace qw::esql {

namespace {

constexpr size_t kDescriptorSize = OT_DB_RECORD_SIZE;
constexpr uint32_t kOffsetMask = OB_CONST_OFFSET_MASK;

const OB_CONPOOL* pool_for(obthis* s, unsigned long bits)
{
    if (bits & OB_CONST_GROUP_BIT)
        return s->current_group ? s->current_group->conpool : nullptr;
    return s->decl_routine_pool ? s->decl_routine_pool : s->routine_pool;
}

}  // namespace

Descriptor Descriptor::at_reference(obthis* s, unsigned long reference)
{
    const OB_CONPOOL* pool = pool_for(s, reference);
    const unsigned long offset = reference & kOffsetMask;
    if (!pool || offset + kDescriptorSize > pool->size)
        return Descriptor(s, nullptr, 0);
    return Descriptor(s, pool->data + offset, reference & OB_CONST_GROUP_BIT);
}

Descriptor Descriptor::at_record(obthis* s, void* record, unsigned long bits)
{
    return Descriptor(s, static_cast<unsigned char*>(record), bits);
}

uint32_t Descriptor::word32(size_t at) const
{
    uint32_t v = 0;
    if (d_)
        memcpy(&v, d_ + at, sizeof v);
    return v;
}

unsigned short Descriptor::word16(size_t at) const
{
    unsigned short v = 0;
    if (d_)
        memcpy(&v, d_ + at, sizeof v);
    return v;
}

const unsigned char* Descriptor::area(uint32_t offset, size_t length) const
{
    const OB_CONPOOL* pool = d_ ? pool_for(s_, bits_) : nullptr;
    offset &= kOffsetMask;
    if (!pool || offset == 0 || offset + length > pool->size)
        return nullptr;
    return pool->data + offset;
}

const char* Descriptor::area_text(uint32_t offset) const
{
    const OB_CONPOOL* pool = d_ ? pool_for(s_, bits_) : nullptr;
    const unsigned char* p = area(offset, 1);
    if (!p || !memchr(p, 0, pool->size - (offset & kOffsetMask)))
        return nullptr;
    return reinterpret_cast<const char*>(p);
}

unsigned short Descriptor::flags(unsigned long i) const
{
    const unsigned char* p = area(word32(4), 2 * (i + 1));
    unsigned short v = 0;
    if (p)
        memcpy(&v, p + 2 * i, sizeof v);
    return v;
}

Descriptor Descriptor::proper() const
{
    const unsigned char* p = area(word32(8), kDescriptorSize);
    return Descriptor(s_, const_cast<unsigned char*>(p), bits_);
}

std::string Descriptor::name() const
{
    const char* t = area_text(word32(12));
    return t ? t : "";
}

std::string Descriptor::text() const
{
    const char* t = area_text(word32(24));
    return t ? t : "";
}

bool Descriptor::position(unsigned long i, unsigned short* before_end, unsigned short* after_start) const
{
    const unsigned char* p = area(word32(16), 4 * (i + 1));
    if (!p)
        return false;
    memcpy(before_end, p + 4 * i, 2);
    memcpy(after_start, p + 4 * i + 2, 2);
    return true;
}

void Descriptor::set_columns(unsigned short count)
{
    if (d_)
        memcpy(d_ + 44, &count, sizeof count);
}

void Descriptor::set_routine(void* record)
{
    if (d_)
        memcpy(d_ + 52, &record, sizeof record);
}

}  // namespace qw::esql
