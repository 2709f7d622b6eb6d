// The builder's class-library files: BlockFileWriter writes a fresh library in one pass from a
// list of entries (HDR*, then per entry in name order its ENT* block and DAT* chain, then the NOD*
// directory; no free list), standalone or appended to an image with a TRL* trailer.
// BlockFileReader is a strict verifier: it walks every chain, checks every tag, count and length,
// and hands back the entries, or the first fault it found.
#ifndef QW_TESTS_SUPPORT_QWLIB_LIBRARY_H
#define QW_TESTS_SUPPORT_QWLIB_LIBRARY_H

#include "tests/support/qwlib/stored.h"

#include <map>

namespace qwlib {

constexpr uint32_t kBlock = 512;
constexpr uint32_t kDataBytes = 500;
constexpr uint32_t kNodeSlots = 125;

struct Entry {
    std::string name;  // lower-cased when written
    std::string comment;
    uint32_t created = 0;
    uint32_t modified = 0;
    Bytes bytes;
};

class Library {
public:
    std::string comment;
    uint32_t created = 0;
    uint32_t modified = 0;

    Entry& add(const std::string& name, Bytes bytes, const std::string& comment = "");
    // The library's blocks, with `base` added to nothing (block numbers are relative to HDR*).
    Bytes bytes() const;
    // `image` followed by the library and a TRL* block holding the image's length as the base.
    Bytes append_to(const Bytes& image) const;
    bool write_file(const std::string& path) const;

private:
    std::map<std::string, Entry> entries_;  // by lower-cased name: the directory order
};

class BlockFileReader {
public:
    // Finds HDR* at offset 0 or through a TRL* trailer, and verifies the whole library.
    explicit BlockFileReader(const Bytes& file);
    bool ok() const { return fault_.empty(); }
    const std::string& fault() const { return fault_; }
    const std::vector<Entry>& entries() const { return entries_; }
    const Entry* find(const std::string& name) const;
    uint32_t base() const { return base_; }

private:
    bool fail(const std::string& why);
    std::string fault_;
    std::vector<Entry> entries_;
    uint32_t base_ = 0;
};

Bytes read_file(const std::string& path);

}  // namespace qwlib

#endif
