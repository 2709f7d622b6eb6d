// Serializers of the builder's group records, written from the stored layouts alone.
#include "tests/support/qwlib/group_model.h"

#include <cstring>

namespace qwlib {

// Turns the group model into stored bytes, with the version choosing field widths and areas.
// Group::serialize works on a copy of its constants pool and adds the names first, because the
// header and the symbol records hold their pool offsets; then it writes prefix, header, symbols,
// pool and tail. ConPool keeps data and mapping records in step: the seed's seven blanks and
// terminator end at offset 8, where maps_end_ starts, so a text added first extends the seed's
// record.
ConPool::ConPool()
{
    const char seed[] = "       ";
    data.assign(seed, seed + sizeof seed);
    maps.push_back({0, 0, 1});
}

uint32_t ConPool::item(uint16_t type, const void* p, size_t n, uint16_t count)
{
    const uint32_t offset = static_cast<uint32_t>(data.size());
    auto* c = static_cast<const uint8_t*>(p);
    data.insert(data.end(), c, c + n);
    Map& last = maps.back();
    // A record grows only while its items lie back to back and its 16-bit count has room. In a new
    // pool the text "abc" lands at offset 8 and turns the seed's record into {0, 0, 2}; an item of
    // another type then opens a record of its own.
    if (last.type == type && maps_end_ == offset && last.count + count <= 0xFFFF)
        last.count = static_cast<uint16_t>(last.count + count);
    else
        maps.push_back({offset, type, count});
    maps_end_ = static_cast<uint32_t>(data.size());
    return offset;
}

uint32_t ConPool::text(const std::string& s)
{
    // Texts of the string records, offset 0 (the seed) excluded.
    for (const Map& m : maps) {
        // Type 0 marks zero-terminated texts. Items of other types may hold zero bytes anywhere,
        // so they cannot be walked this way.
        if (m.type != 0)
            continue;
        uint32_t off = m.offset;
        for (uint16_t i = 0; i < m.count && off < data.size(); ++i) {
            size_t len = strnlen(reinterpret_cast<const char*>(&data[off]), data.size() - off);
            if (off != 0 && len == s.size() && memcmp(&data[off], s.data(), len) == 0)
                return off;
            // A record stores a count but no lengths, so the next text is found one byte past this
            // one's terminator.
            off += static_cast<uint32_t>(len + 1);
        }
    }
    return item(0, s.c_str(), s.size() + 1);
}

Bytes ConPool::serialize(uint32_t version) const
{
    Out out;
    if (version <= kPoolNoMapMax) {
        out.u32(static_cast<uint32_t>(data.size()));
        out.raw(data);
        return out.bytes;
    }
    out.u32(static_cast<uint32_t>(data.size()));
    out.u32(static_cast<uint32_t>(maps.size() * 8));
    out.raw(data);
    for (const Map& m : maps) {
        out.u32(m.offset);
        out.u16(m.type);
        out.u16(m.count);
    }
    return out.bytes;
}

Bytes serialize_prefix(uint32_t version, uint16_t word, uint16_t flags)
{
    Out out;
    out.u32(version);
    out.u16(word);
    out.u16(flags);
    return out.bytes;
}

Bytes serialize_header(uint32_t version, uint32_t name, uint32_t modified, uint32_t built, uint16_t flags,
                       uint16_t reserved)
{
    Out out;
    if (version <= kOldGlbsymMax) {
        out.u16(name);
        out.u32(modified);
        out.u32(built);
        out.u16(flags);
        return out.bytes;
    }
    out.u32(name);
    out.u32(modified);
    out.u32(built);
    out.u16(flags);
    if (version > kHeader14Max)
        out.u16(reserved);
    return out.bytes;
}

Bytes serialize_glbsym(const GlbSym& g, uint32_t name, uint32_t version)
{
    Out out;
    if (version <= kOldGlbsymMax)
        out.u16(name);
    else
        out.u32(name);
    out.u16(g.group_id);
    out.u16(g.word_a);
    out.u16(g.word_b);
    out.u16(g.flags);
    return out.bytes;
}

Bytes serialize_pcode(const std::vector<uint16_t>& code, const std::vector<std::pair<uint16_t, uint16_t>>& lines,
                      uint16_t stack_depth)
{
    Out out;
    // Code is counted in bytes but lines in pairs: 10 words with 2 line entries give 20 and 2.
    out.u16(static_cast<uint32_t>(code.size() * 2));
    out.u16(static_cast<uint32_t>(lines.size()));
    out.u16(stack_depth);
    for (uint16_t w : code)
        out.u16(w);
    for (auto [line, offset] : lines) {
        out.u16(line);
        out.u16(offset);
    }
    return out.bytes;
}

Bytes Group::serialize() const
{
    ConPool pool = constants;
    const uint32_t name_offset = pool.text(name);
    std::vector<uint32_t> names;
    // names[i] belongs to glbsyms[i]; symbols of equal name get the same offset.
    for (const GlbSym& g : glbsyms)
        names.push_back(pool.text(g.name));
    Out out;
    out.raw(serialize_prefix(version, prefix_word, prefix_flags));
    out.raw(serialize_header(version, name_offset, modified, built, flags, reserved));
    out.u16(static_cast<uint32_t>(glbsyms.size()));
    for (size_t i = 0; i < glbsyms.size(); ++i)
        out.raw(serialize_glbsym(glbsyms[i], names[i], version));
    out.raw(pool.serialize(version));
    out.raw(tail);
    return out.bytes;
}

}  // namespace qwlib
