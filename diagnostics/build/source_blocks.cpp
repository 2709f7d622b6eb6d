// Class sources cut into their blocks (type declaration, forward declarations, prototypes,
// variables, routines) with the compiler library's scanner: the scanner reads the text through
// a process-wide character source and answers the lines of each block, by which the text is cut.
// Relies on the compiler library's scanner entries and the storage contexts.
#include "diagnostics/diagnostics.h"

#include <string.h>

#include <mutex>

#include "diagnostics/build/messages.h"

namespace qw::diagnostics {

namespace {

// The text the scanner reads, with its end: the scanner gets 0 there even without a terminator.
struct SourceCursor {
    const char* text = nullptr;
    unsigned long length = 0;
    unsigned long position = 0;
};
SourceCursor g_cursor;
std::mutex g_cursor_lock; // one scan at a time: the cursor is the process's

// Cuts the text at the blocks' lines: a block runs from the start of its first line through the
// end of its last line (the '\n' included, or the last byte of the text).
bool cut_blocks(obthis* s, const char* text, unsigned long length, const CM_SRC_BLOCK* blocks, long count,
                char** out, qwstg_subpool* pool)
{
    long line = 1;
    unsigned long line_start = 0;
    long block = 0;
    unsigned long block_start = 0;
    for (unsigned long at = 0; at < length && block < count; ++at) {
        if (line == blocks[block].first_line && at == line_start)
            block_start = at;
        const bool line_end = text[at] == '\n' || at + 1 == length;
        if (!line_end)
            continue;
        while (block < count && line == blocks[block].last_line) {
            const unsigned long size = at + 1 - block_start;
            char* copy = static_cast<char*>(qwstg_alc(s->storage, size + 1, pool));
            if (!copy)
                return false;
            memcpy(copy, text + block_start, size);
            copy[size] = 0;
            out[block++] = copy;
            if (block < count && blocks[block].first_line <= line)
                block_start = at + 1;
        }
        ++line;
        line_start = at + 1;
    }
    // Blocks the text does not reach are empty texts.
    for (; block < count; ++block) {
        out[block] = static_cast<char*>(qwstg_alc(s->storage, 1, pool));
        if (!out[block])
            return false;
        out[block][0] = 0;
    }
    return true;
}

} // namespace

} // namespace qw::diagnostics

using namespace qw::diagnostics;

extern "C" {

int QWAPI ob_source_getch(void)
{
    SourceCursor& c = g_cursor;
    if (!c.text || c.position >= c.length)
        return 0;
    return static_cast<unsigned char>(c.text[c.position++]);
}

char** QWAPI ob_scan_source_blocks(obthis* s, const char* text, unsigned long length, CM_SRC_BLOCK** blocks,
                                   long* count, qwstg_subpool* pool)
{
    if (blocks)
        *blocks = nullptr;
    if (count)
        *count = 0;
    if (!s || !text || !blocks || !count)
        return nullptr;
    try {
        std::lock_guard<std::mutex> hold(g_cursor_lock);
        g_cursor = {text, length, 0};
        CM_SCANNER* scanner = ob_cm_scanner(s);
        const long scanned = scanner ? ob_cm_scan_source(scanner, ob_source_getch) : 0;
        g_cursor = {};
        if (scanned != 1 || scanner->block_count < 0 || (scanner->block_count && !scanner->blocks)) {
            build_trace(s, 0, "Error scanning object source\n");
            return nullptr;
        }
        const long n = scanner->block_count;
        if (n == 0)
            return nullptr;
        auto* table = static_cast<CM_SRC_BLOCK*>(qwstg_alc(s->storage, sizeof(CM_SRC_BLOCK) * n, nullptr));
        auto* texts = static_cast<char**>(qwstg_alc(s->storage, sizeof(char*) * n, nullptr));
        if (!table || !texts) {
            qwstg_fee(s->storage, table);
            qwstg_fee(s->storage, texts);
            return nullptr;
        }
        memcpy(table, scanner->blocks, sizeof(CM_SRC_BLOCK) * n);
        if (!cut_blocks(s, text, length, table, n, texts, pool)) {
            qwstg_fee(s->storage, table);
            qwstg_fee(s->storage, texts);
            return nullptr;
        }
        *blocks = table;
        *count = n;
        return texts;
    } catch (...) {
        return nullptr;
    }
}

} // extern "C"
