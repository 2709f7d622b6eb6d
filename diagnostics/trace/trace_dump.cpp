// The text rendering of a closed trace file: the header, the group and library tables, then one
// line per activity record.
#include "diagnostics/diagnostics.h"
#include "diagnostics/trace/trace_format.h"

#include <cstdio>
#include <string>

namespace {

// Reads the four bytes in the machine's own byte order; a partial read at the end of the file is a
// failure too.
bool get_u32(FILE* f, uint32_t& v) { return fread(&v, sizeof v, 1, f) == 1; }

// A text of the file: its 32-bit length and bytes. The length is believed only as far as the
// file reaches.
bool get_text(FILE* f, std::string& text, uint32_t& length)
{
    if (!get_u32(f, length))
        return false;
    text.clear();
    char chunk[512];
    // Reads in pieces of at most 512 bytes, so a damaged length does not cause one huge
    // allocation. A length of 1300 is read as 512, 512 and 276.
    for (uint32_t left = length; left > 0;) {
        const size_t want = left < sizeof chunk ? left : sizeof chunk;
        const size_t got = fread(chunk, 1, want, f);
        // Appended before the size check, so after a failure text holds the bytes that could be
        // read.
        text.append(chunk, got);
        if (got != want)
            return false;
        left -= static_cast<uint32_t>(got);
    }
    return true;
}

std::string field_text(const char (&field)[OB_TRACE_TEXT_FIELD])
{
    size_t n = 0;
    // The size bound comes first because a text that fills its field has no terminating zero.
    while (n < sizeof field && field[n])
        ++n;
    return std::string(field, n);
}

void dump_header(FILE* out, const OB_TRACE_HEADER& h)
{
    fprintf(out, "Magic:           %s\n", field_text(h.magic).c_str());
    fprintf(out, "Version:         %s\n", field_text(h.version).c_str());
    fprintf(out, "Application Name:%s\n", field_text(h.application_name).c_str());
    fprintf(out, "Time stamp:      %s\n", ob_trace_timer_name(h.timer_kind));
    // A fixed text, not a value taken from the header.
    fprintf(out, "Platform:        %s\n", "WINTEL32");
    // Cast because %lu expects an unsigned long, whatever type the platform uses for 32-bit
    // integers.
    fprintf(out, "Group count:     %lu\n", static_cast<unsigned long>(h.group_count));
    fprintf(out, "Group max:\t\t%lu\n", static_cast<unsigned long>(h.group_max));
    fprintf(out, "Group table:     %lu\n", static_cast<unsigned long>(h.group_table_offset));
    fprintf(out, "Total Time Skew: %llu\n", static_cast<unsigned long long>(h.time_skew));
    fprintf(out, "Ticks Per Sec:   %llu\n", static_cast<unsigned long long>(h.ticks_per_second));
    fprintf(out, "Num Activities:  %lu\n", static_cast<unsigned long>(h.activity_count));
    fprintf(out, "\n");
}

// Moves the input to each table by the header's offsets and finally back to the first record,
// where the loop in ob_dump_trace goes on.
void dump_tables(FILE* in, FILE* out, const OB_TRACE_HEADER& h)
{
    fprintf(out, "\nGroup Table:\n\n");
    fseek(in, static_cast<long>(h.group_table_offset), SEEK_SET);
    std::string name;
    uint32_t length = 0;
    for (uint32_t i = 0; i < h.group_count; ++i) {
        uint16_t id = 0;
        uint32_t time = 0;
        // A table that ends early just ends its own listing. It does not make the dump fail, and
        // the seek below clears the end-of-file state before the libraries are read.
        if (fread(&id, sizeof id, 1, in) != 1 || !get_u32(in, time) || !get_text(in, name, length))
            break;
        fprintf(out, "Group ID:%4d   Mod Time: %08lX   Name: %s\n", id, static_cast<unsigned long>(time),
                name.c_str());
    }
    fprintf(out, "\n\n");
    fseek(in, static_cast<long>(h.library_table_offset), SEEK_SET);
    for (uint32_t i = 0; i < h.library_count; ++i) {
        if (!get_text(in, name, length))
            break;
        fprintf(out, "Library Name: %s\n", name.c_str());
    }
    fprintf(out, "\n\n");
    // The record loop takes its start from this position, directly behind the header.
    fseek(in, OB_TRACE_HEADER_SIZE, SEEK_SET);
}

// One record's line; false at a byte that is no kind, or at the end of the input.
bool dump_record(FILE* in, FILE* out, const OB_TRACE_HEADER& h)
{
    const int kind = fgetc(in);
    const int sub_kind = kind == EOF ? EOF : fgetc(in);
    // The kind must be checked before use, because it indexes the table of payload sizes further
    // down.
    if (kind == EOF || sub_kind == EOF || kind > OB_TRACE_MAX_KIND)
        return false;
    uint64_t time = 0;
    // Records carry a time stamp only when the trace had a timer. Reading one regardless would
    // swallow eight bytes of the payload and misplace all that follows.
    if (h.timer_kind != OB_TIMER_NONE && fread(&time, sizeof time, 1, in) != 1)
        return false;
    const std::string title =
        std::string(ob_trace_kind_name(kind)) + " " + ob_trace_sub_kind_name(static_cast<unsigned>(sub_kind));
    std::string line;
    char piece[64];
    // Pads the title to 14 characters so the times line up; a longer title pushes its line to the
    // right.
    snprintf(piece, sizeof piece, "%-14s ", title.c_str());
    line = piece;
    if (h.timer_kind != OB_TIMER_NONE) {
        snprintf(piece, sizeof piece, "%016llX", static_cast<unsigned long long>(time));
        line += piece;
    }
    line += "   ";
    std::string text;
    uint32_t word = 0, length = 0;
    // These two kinds hold a number followed by a text of variable length, so they cannot go
    // through the table of word counts.
    if (kind == OB_ACT_USER || kind == OB_ACT_ERROR) {
        if (!get_u32(in, word) || !get_text(in, text, length))
            return false;
        snprintf(piece, sizeof piece, "%08lX ", static_cast<unsigned long>(word));
        line += piece + text;
    } else if (kind == OB_ACT_BEGIN) {
        // A label is stored on entry alone; with another sub-kind the record ends here and nothing
        // more is read.
        if (sub_kind == OB_ACT_ENTRY) {
            if (!get_text(in, text, length))
                return false;
            snprintf(piece, sizeof piece, "%08lX ", static_cast<unsigned long>(length));
            line += piece + text;
        }
    } else {
        // The remaining kinds are a fixed number of 32-bit words, each printed as eight hex
        // digits: 255 appears as 000000FF.
        for (unsigned i = 0; i < ob_trace_payload_words[kind]; ++i) {
            if (!get_u32(in, word))
                return false;
            snprintf(piece, sizeof piece, "%08lX ", static_cast<unsigned long>(word));
            line += piece;
        }
    }
    // Printed once the whole record has been read, so a record cut in the middle leaves no partial
    // line.
    fprintf(out, "%s\n", line.c_str());
    return true;
}

}  // namespace

extern "C" OB_TRACE_RESULT QWAPI ob_dump_trace(obthis* s, const char* trace_file, const char* output_file)
{
    try {
        // Refused while the session has a trace open, whichever file is named.
        if (s && s->trace_record)
            return OB_TRACE_ALREADY_OPEN;
        FILE* in = trace_file ? fopen(trace_file, "rb") : nullptr;
        // The output is opened only after the input, so a wrong input name does not empty an
        // existing output file.
        FILE* out = in && output_file ? fopen(output_file, "w") : nullptr;
        if (!in || !out) {
            // Only the input can be open here, as the output is never opened without it.
            if (in)
                fclose(in);
            return OB_TRACE_OPEN_ERROR;
        }
        OB_TRACE_HEADER h = {};
        bool read_failed = fread(&h, sizeof h, 1, in) != 1;
        if (!read_failed) {
            dump_header(out, h);
            dump_tables(in, out, h);
            // Records that stop before the group table (a cut file, a byte that is no kind) end the
            // dump as a read error.
            while (ftell(in) < static_cast<long>(h.group_table_offset) && !ferror(in) && !ferror(out))
                if (!dump_record(in, out, h)) {
                    read_failed = true;
                    break;
                }
        }
        // Both error states are read before the streams are closed, since they cannot be asked
        // afterwards.
        const bool in_error = read_failed || ferror(in);
        const bool out_error = ferror(out) != 0;
        fclose(in);
        // Closing writes out what is still buffered, so a full disk may show up only here; it then
        // counts as a write error.
        const bool closed = fclose(out) == 0;
        // A read error takes precedence over a write error when both occurred.
        return in_error ? OB_TRACE_READ_ERROR : out_error || !closed ? OB_TRACE_WRITE_ERROR : OB_TRACE_OK;
    } catch (...) {
        return OB_TRACE_READ_ERROR;
    }
}
