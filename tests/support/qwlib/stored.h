// The test library builder (qwlib): class libraries written from a model of their groups, with no
// part of qwcore. It restates the stored layouts on its own, so that a fault in qwcore's reader or
// writer shows as a disagreement with it instead of cancelling out. Portable C++20, no Win32.
//
// Usage (a test):
//     qwlib::Group g("app");                         // group name; the entry is "app.apl"
//     g.glbsyms.push_back({"app", 0xFFFF, 0, 0x4001, qwlib::kDeclClass});
//     qwlib::Library lib;
//     lib.add("app.apl", g.serialize());             // any bytes can be an entry
//     lib.write_file("x.qwd");                       // or lib.bytes(), lib.append_to(image)
//     qwlib::BlockFileReader check(bytes);           // strict verifier of a library's blocks
//
// This header: the little-endian writer every record serializer uses.
#ifndef QW_TESTS_SUPPORT_QWLIB_STORED_H
#define QW_TESTS_SUPPORT_QWLIB_STORED_H

#include <cstdint>
#include <string>
#include <vector>

namespace qwlib {

using Bytes = std::vector<uint8_t>;

// Appends little-endian numbers and raw bytes.
struct Out {
    Bytes bytes;
    void u8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v)
    {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v)
    {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
    void raw(const void* p, size_t n)
    {
        auto* c = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
    // A text in a fixed field, zero-padded (cut to field - 1 bytes).
    void field(const std::string& text, size_t field)
    {
        size_t n = text.size() < field ? text.size() : field - 1;
        raw(text.data(), n);
        bytes.insert(bytes.end(), field - n, 0);
    }
};

inline uint32_t get_u16(const Bytes& b, size_t at) { return b[at] | (b[at + 1] << 8); }
inline uint32_t get_u32(const Bytes& b, size_t at) { return get_u16(b, at) | (get_u16(b, at + 2) << 16); }

}  // namespace qwlib

#endif
