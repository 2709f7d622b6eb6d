// The line tables of compiled routines as the debugger and the traces see them: the line of the
// current instruction, the next line, moving the next statement, the executable line a breakpoint
// snaps to, and the session's line words. A line table is {source line, byte offset} pairs in
// ascending order of both (OB_PCODE_BLK, objects/groups).
#include "interpreter/engine/debugger.h"

#include "interpreter/engine/engine.h"

namespace {

const OB_LINE_ENTRY* lines_of(const OB_PCODE_BLK* block, unsigned long& count)
{
    count = block && block->lines ? block->work_line_count : 0;
    return count ? block->lines : nullptr;
}

}  // namespace

unsigned long rt_line_index_of_offset(const OB_PCODE_BLK* block, unsigned long offset)
{
    unsigned long count;
    const OB_LINE_ENTRY* lines = lines_of(block, count);
    if (!lines)
        return 0;
    // The entry with the greatest offset not above the instruction's.
    unsigned long low = 0, high = count;
    while (high - low > 1) {
        const unsigned long middle = (low + high) / 2;
        if (lines[middle].offset <= offset)
            low = middle;
        else
            high = middle;
    }
    return low;
}

long rt_executable_line(const OB_PCODE_BLK* block, long line)
{
    unsigned long count;
    const OB_LINE_ENTRY* lines = lines_of(block, count);
    if (!lines)
        return line;
    // A line before the first entry takes the first; any other the entry at or before it.
    long snapped = lines[0].line;
    for (unsigned long i = 0; i < count && lines[i].line <= line; ++i)
        snapped = lines[i].line;
    return snapped;
}

extern "C" {

long QWAPI rt_get_current_line(obthis* s)
{
    if (!s)
        return 0;
    unsigned long count;
    const OB_LINE_ENTRY* lines = lines_of(s->pcode, count);
    if (!lines)
        return 0;
    s->line_index = rt_line_index_of_offset(s->pcode, s->pc);
    return lines[s->line_index].line;
}

long QWAPI rt_get_next_line(obthis* s)
{
    unsigned long count;
    const OB_LINE_ENTRY* lines = s ? lines_of(s->pcode, count) : nullptr;
    if (!lines || s->line_index + 1 >= count)
        return -1;
    return lines[s->line_index + 1].line;
}

long QWAPI rt_set_pcode_to_line(obthis* s, long line)
{
    unsigned long count;
    const OB_LINE_ENTRY* lines = s ? lines_of(s->pcode, count) : nullptr;
    if (!lines)
        return 0;
    unsigned long low = 0, high = count;
    while (low < high) {
        const unsigned long middle = (low + high) / 2;
        if (lines[middle].line < line)
            low = middle + 1;
        else
            high = middle;
    }
    if (low == count || lines[low].line != line)
        return 0;
    s->pc = lines[low].offset;
    s->jump_target = lines[low].offset;
    s->line_index = low;
    return 1;
}

unsigned long QWAPI rt_get_line_index(obthis* s) { return s ? s->line_index : 0; }
void QWAPI rt_set_line_index(obthis* s, unsigned long index)
{
    if (s)
        s->line_index = index;
}
unsigned long QWAPI rt_get_debug_line(obthis* s) { return s ? s->debug_line : RT_NO_LINE; }
void QWAPI rt_set_debug_line(obthis* s, unsigned long line)
{
    if (s)
        s->debug_line = line;
}
unsigned long QWAPI rt_get_trace_line(obthis* s) { return s ? s->trace_line : RT_NO_LINE; }
void QWAPI rt_set_trace_line(obthis* s, unsigned long line)
{
    if (s)
        s->trace_line = line;
}

}  // extern "C"
