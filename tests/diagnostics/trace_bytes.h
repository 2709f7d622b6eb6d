/* Little-endian pieces of an expected or hand-made trace file image, for the trace tests. */
#ifndef QW_TESTS_DIAGNOSTICS_TRACE_BYTES_H
#define QW_TESTS_DIAGNOSTICS_TRACE_BYTES_H

#include <cstdint>
#include <string>

namespace tracetest {

struct Bytes {
    std::string b;
    Bytes& u8(unsigned v)
    {
        b += static_cast<char>(v);
        return *this;
    }
    Bytes& u16(unsigned v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    /* A text as the file keeps it: its length word, then its characters. */
    Bytes& text(const std::string& t)
    {
        u32(static_cast<uint32_t>(t.size()));
        b += t;
        return *this;
    }
    /* A name field of 32 bytes, cut or padded with zeros. */
    Bytes& field(const std::string& t)
    {
        std::string f = t.substr(0, 32);
        f.resize(32, '\0');
        b += f;
        return *this;
    }
};

} // namespace tracetest

#endif
