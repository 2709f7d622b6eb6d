// The builder's model of a group's stored records: the 8-byte prefix, the 16-byte header (or the
// 14- and 12-byte ones of old versions), the global symbol table (12-byte records, or the 10-byte
// ones of old versions), the constant pool (its seven-blank seed, string de-duplication, mapping
// records) and whatever tables follow, as bytes. One serializer per record kind.
#ifndef QW_TESTS_SUPPORT_QWLIB_GROUP_MODEL_H
#define QW_TESTS_SUPPORT_QWLIB_GROUP_MODEL_H

#include "tests/support/qwlib/stored.h"

namespace qwlib {

constexpr uint32_t kFormatVersion = 0x000300C1;  // what this system writes
constexpr uint32_t kOldGlbsymMax = 0x00030002;   // 12-byte headers, 10-byte symbols up to here
constexpr uint32_t kHeader14Max = 0x00030010;    // 14-byte headers up to here
constexpr uint32_t kPoolNoMapMax = 0x00030000;   // 4-byte pool header, no mapping area

// Flags of global symbols: kind in bits 0-2, mark in bits 3-4, resolution in bits 5-6.
constexpr uint16_t kDeclVariable = 0x0008, kDeclClass = 0x0009, kDeclFunction = 0x000A;
constexpr uint16_t kRefClass = 0x0001, kRefFunction = 0x0002, kResolved = 0x0020;
constexpr uint16_t kRefVariable = 0x0000;  // a reference to a variable, bound by name at run time

struct GlbSym {
    std::string name;
    uint16_t group_id = 0xFFFF;
    uint16_t word_a = 0;
    uint16_t word_b = 0;
    uint16_t flags = 0;
};

// A constant pool as the runtime keeps it: offset 0 holds seven blanks, equal texts are stored
// once, consecutive items of one type share a mapping record.
struct ConPool {
    struct Map {
        uint32_t offset;
        uint16_t type;
        uint16_t count;
    };
    Bytes data;
    std::vector<Map> maps;
    ConPool();
    uint32_t text(const std::string& s);
    uint32_t item(uint16_t type, const void* p, size_t n, uint16_t count = 1);
    Bytes serialize(uint32_t version = kFormatVersion) const;

private:
    uint32_t maps_end_ = 8;  // where the last mapping record's items end
};

struct Group {
    explicit Group(std::string name) : name(std::move(name)) {}
    std::string name;
    uint32_t version = kFormatVersion;
    uint16_t prefix_word = 0;
    uint16_t prefix_flags = 0;  // bit 0: no loadable group
    uint32_t modified = 0;
    uint32_t built = 0;
    uint16_t flags = 0;  // kind in bits 2-4
    uint16_t reserved = 0;
    std::vector<GlbSym> glbsyms;
    Bytes tail;  // the tables behind the pool, already stored
    // Items the tables refer to by offset (the values of constants): the pool starts with them,
    // so their offsets stay as `constants` gave them.
    ConPool constants;

    // Names go into the pool in order: the group name, then the symbols' names.
    Bytes serialize() const;
};

Bytes serialize_prefix(uint32_t version, uint16_t word, uint16_t flags);
Bytes serialize_header(uint32_t version, uint32_t name, uint32_t modified, uint32_t built, uint16_t flags,
                       uint16_t reserved);
Bytes serialize_glbsym(const GlbSym& g, uint32_t name, uint32_t version = kFormatVersion);
// A p-code block: 6-byte header, the code words, the {line, offset} pairs.
Bytes serialize_pcode(const std::vector<uint16_t>& code, const std::vector<std::pair<uint16_t, uint16_t>>& lines,
                      uint16_t stack_depth);

}  // namespace qwlib

#endif
