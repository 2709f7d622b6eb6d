// The builder's one-pass library writer and its strict block verifier, written from the block
// layout alone (tags, 512-byte blocks relative to HDR*, 500 data bytes a DAT*, 125 slots a NOD*).
#include "tests/support/qwlib/library.h"

#include <cctype>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <set>

namespace qwlib {
namespace {

// Lays out a class library as a run of 512-byte blocks and checks such a run again. Library::add
// collects entries in a map keyed by lower-cased name, bytes() numbers all blocks before it writes
// any, and append_to puts the result behind an image with a trailer. BlockFileReader goes the
// other way: it locates HDR*, follows the free chain, then the directory with each entry's data
// chain, and stops at the first fault. Writer and reader must agree on every field offset, so a
// layout change touches both.
std::string lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

// Resizes to exactly one block past start, so a block's fields must not exceed 512 bytes. A full
// DAT* (12 + 500) and a full NOD* (12 + 4 * 125) fill it with no padding.
void pad_block(Out& out, size_t start) { out.bytes.resize(start + kBlock, 0); }

std::string field_text(const Bytes& b, size_t at, size_t n)
{
    // A field filled to its last byte has no terminator; the text then takes all n bytes.
    size_t len = strnlen(reinterpret_cast<const char*>(&b[at]), n);
    return std::string(reinterpret_cast<const char*>(&b[at]), len);
}

}  // namespace

Entry& Library::add(const std::string& name, Bytes bytes, const std::string& entry_comment)
{
    // Adding a name again, in whatever case, overwrites the earlier entry.
    Entry& e = entries_[lower(name)];
    e.name = lower(name);
    e.comment = entry_comment;
    // The library's dates are copied at this moment, so setting them after add leaves the entry's
    // dates as they were.
    e.created = created;
    e.modified = modified;
    e.bytes = std::move(bytes);
    return e;
}

Bytes Library::bytes() const
{
    // Block numbers: 0 header, then per entry its ENT* and DAT* blocks, then the NOD* blocks.
    uint32_t next = 1;
    std::vector<uint32_t> ent_blocks;
    for (const auto& [key, e] : entries_) {
        ent_blocks.push_back(next);
        // The division rounds up: 1200 bytes take 3 DAT* blocks, so the entry occupies 4 blocks
        // with its ENT*. An empty entry takes its ENT* alone.
        next += 1 + static_cast<uint32_t>((e.bytes.size() + kDataBytes - 1) / kDataBytes);
    }
    const uint32_t node_count = static_cast<uint32_t>((entries_.size() + kNodeSlots - 1) / kNodeSlots);
    // 0 serves as "no block" in every link, since block 0 is the header; an empty library has no
    // directory.
    const uint32_t first_node = node_count ? next : 0;
    const uint32_t block_count = next + node_count;

    Out out;
    out.raw("HDR*", 4);
    out.field("Quillenworks", 16);
    out.raw("0600", 4);
    out.u32(block_count);
    // Head of the free chain, empty here; the reader finds it at offset 28.
    out.u32(0);
    out.u32(first_node);
    out.u32(static_cast<uint32_t>(entries_.size()));
    out.u32(created);
    out.u32(modified);
    out.u32(1);
    out.field(comment, 256);
    pad_block(out, 0);

    size_t i = 0;
    for (const auto& [key, e] : entries_) {
        // ent_blocks was filled by the same walk over entries_, so index i meets the same entry.
        // Blocks must be written in exactly the numbered order, because a number is also a
        // position.
        const uint32_t ent = ent_blocks[i++];
        const uint32_t data_blocks = static_cast<uint32_t>((e.bytes.size() + kDataBytes - 1) / kDataBytes);
        size_t start = out.bytes.size();
        out.raw("ENT*", 4);
        out.field(e.name, 128);
        out.field(e.comment, 256);
        out.u32(e.created);
        out.u32(e.modified);
        out.u32(static_cast<uint32_t>(e.bytes.size()));
        out.u32(data_blocks ? ent + 1 : 0);
        out.u32(data_blocks);
        pad_block(out, start);
        for (uint32_t d = 0; d < data_blocks; ++d) {
            start = out.bytes.size();
            const size_t from = d * kDataBytes;
            const size_t used = std::min<size_t>(kDataBytes, e.bytes.size() - from);
            out.raw("DAT*", 4);
            // With ent = 1 and 3 data blocks, the DAT* blocks are 2, 3 and 4: the first links to
            // 3, the second to 4, the last to 0.
            out.u32(d + 1 < data_blocks ? ent + 2 + d : 0);
            out.u32(static_cast<uint32_t>(used));
            out.raw(e.bytes.data() + from, used);
            pad_block(out, start);
        }
    }
    for (uint32_t n = 0; n < node_count; ++n) {
        size_t start = out.bytes.size();
        // With 126 entries the first node uses 125 slots and the second 1.
        const uint32_t used = std::min<uint32_t>(kNodeSlots,
                                                 static_cast<uint32_t>(entries_.size()) - n * kNodeSlots);
        out.raw("NOD*", 4);
        out.u32(n + 1 < node_count ? first_node + n + 1 : 0);
        out.u32(used);
        for (uint32_t k = 0; k < used; ++k)
            out.u32(ent_blocks[n * kNodeSlots + k]);
        pad_block(out, start);
    }
    return out.bytes;
}

Bytes Library::append_to(const Bytes& image) const
{
    Bytes lib = bytes();
    Out out;
    out.raw(image);
    out.raw(lib);
    size_t start = out.bytes.size();
    out.raw("TRL*", 4);
    // The base is in bytes and the library size in blocks, the trailer not counted. An image of
    // 1000 bytes gives base 1000; it needs no alignment, as block numbers count from HDR*.
    out.u32(static_cast<uint32_t>(image.size()));
    out.u32(static_cast<uint32_t>(lib.size() / kBlock));
    pad_block(out, start);
    return out.bytes;
}

bool Library::write_file(const std::string& path) const
{
    Bytes b = bytes();
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}

Bytes read_file(const std::string& path)
{
    Bytes out;
    FILE* f = fopen(path.c_str(), "rb");
    // A file that cannot be opened and an empty one both give an empty result.
    if (!f)
        return out;
    uint8_t buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    return out;
}

bool BlockFileReader::fail(const std::string& why)
{
    // The first fault is kept; later ones do not overwrite it.
    if (fault_.empty())
        fault_ = why;
    return false;
}

const Entry* BlockFileReader::find(const std::string& name) const
{
    // The argument is lower-cased but the stored name is compared as it stands. The pointer leads
    // into entries_ and lives no longer than the reader.
    for (const Entry& e : entries_)
        if (e.name == lower(name))
            return &e;
    return nullptr;
}

BlockFileReader::BlockFileReader(const Bytes& file)
{
    auto tag_at = [&](size_t at, const char* tag) {
        return at + 4 <= file.size() && memcmp(&file[at], tag, 4) == 0;
    };
    if (!tag_at(0, "HDR*")) {
        // The trailer is looked for only when the file does not itself start with HDR*; base_
        // stays 0 for a standalone library.
        if (file.size() < kBlock || !tag_at(file.size() - kBlock, "TRL*")) {
            fail("no HDR* at the start and no TRL* at the end");
            return;
        }
        base_ = get_u32(file, file.size() - kBlock + 4);
    }
    if (!tag_at(base_, "HDR*") || field_text(file, base_ + 4, 16) != "Quillenworks" ||
        memcmp(&file[base_ + 20], "0600", 4) != 0) {
        fail("bad HDR* block");
        return;
    }
    const uint32_t block_count = get_u32(file, base_ + 24);
    // Once this end lies within the file, any block number below block_count can be read in full.
    const size_t library_end = base_ + static_cast<size_t>(block_count) * kBlock;
    if (block_count == 0 || library_end > file.size()) {
        fail("block count beyond the file");
        return;
    }
    // Blocks already claimed, the header first. Each block may be claimed once, which catches
    // blocks shared between chains and also ends a chain that loops back on itself.
    std::set<uint32_t> owned = {0};
    auto block = [&](uint32_t n, const char* tag) -> long {
        if (n == 0 || n >= block_count)
            return fail(std::string(tag) + " block number out of range"), -1;
        if (!owned.insert(n).second)
            return fail(std::string(tag) + " block used twice"), -1;
        size_t at = base_ + static_cast<size_t>(n) * kBlock;
        if (!tag_at(at, tag))
            return fail(std::string("block ") + std::to_string(n) + " is not " + tag), -1;
        return static_cast<long>(at);
    };
    // Free chain.
    for (uint32_t f = get_u32(file, base_ + 28); f;) {
        long at = block(f, "FRE*");
        if (at < 0)
            return;
        f = get_u32(file, at + 4);
    }
    const uint32_t entry_count = get_u32(file, base_ + 36);
    std::string previous;
    for (uint32_t node = get_u32(file, base_ + 32); node;) {
        long at = block(node, "NOD*");
        if (at < 0)
            return;
        const uint32_t used = get_u32(file, at + 8);
        if (used > kNodeSlots) {
            fail("NOD* uses more than 125 slots");
            return;
        }
        for (uint32_t k = 0; k < used; ++k) {
            long ent = block(get_u32(file, at + 12 + 4 * k), "ENT*");
            if (ent < 0)
                return;
            Entry e;
            e.name = field_text(file, ent + 4, 128);
            e.comment = field_text(file, ent + 132, 256);
            e.created = get_u32(file, ent + 388);
            e.modified = get_u32(file, ent + 392);
            const uint32_t length = get_u32(file, ent + 396);
            const uint32_t data_blocks = get_u32(file, ent + 404);
            // Checked before the chain is walked: a length of 1200 demands 3 blocks, a length of 0
            // none.
            if (data_blocks != (length + kDataBytes - 1) / kDataBytes) {
                fail("ENT* " + e.name + ": data block count does not fit its length");
                return;
            }
            // Strictly ascending order also rules out duplicate names. previous lives outside the
            // node loop, so the order holds from one NOD* to the next.
            if (!previous.empty() && e.name <= previous) {
                fail("directory out of name order at " + e.name);
                return;
            }
            previous = e.name;
            uint32_t dat = get_u32(file, ent + 400);
            for (uint32_t d = 0; d < data_blocks; ++d) {
                long da = block(dat, "DAT*");
                if (da < 0)
                    return;
                const uint32_t bytes_used = get_u32(file, da + 8);
                const bool last = d + 1 == data_blocks;
                // Only the last block may be partly filled, and none may be empty.
                if (bytes_used == 0 || bytes_used > kDataBytes || (!last && bytes_used != kDataBytes)) {
                    fail("DAT* of " + e.name + " has a bad byte count");
                    return;
                }
                e.bytes.insert(e.bytes.end(), file.begin() + da + 12, file.begin() + da + 12 + bytes_used);
                dat = get_u32(file, da + 4);
            }
            // The last link must be 0 and the bytes must add up: for a length of 1200, the third
            // block has to hold 200.
            if (dat != 0 || e.bytes.size() != length) {
                fail("DAT* chain of " + e.name + " does not end with its length");
                return;
            }
            entries_.push_back(std::move(e));
        }
        node = get_u32(file, at + 4);
    }
    // Entries read before a fault stay in entries(), so callers ask ok() first.
    if (entries_.size() != entry_count)
        fail("entry count of HDR* differs from the directory");
}

}  // namespace qwlib
