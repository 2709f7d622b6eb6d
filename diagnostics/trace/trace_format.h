/* The binary trace file: its header, the activity kinds and their names, the statement names
 * of embedded-SQL records. Shared by the writer, the dump and the reader. */
#ifndef QW_DIAGNOSTICS_TRACE_TRACE_FORMAT_H
#define QW_DIAGNOSTICS_TRACE_TRACE_FORMAT_H

#include <cstdint>

#define OB_TRACE_MAGIC "QWTRACE"
#define OB_TRACE_VERSION "INTEL 01 193"

enum : uint32_t { OB_TRACE_HEADER_SIZE = 168, OB_TRACE_TEXT_FIELD = 32 };
enum { OB_TRACE_MAX_KIND = 10 };

/* Activity kinds of a record. */
enum {
    OB_ACT_ROUTINE = 1,
    OB_ACT_LINE = 2,
    OB_ACT_PCODE = 3,
    OB_ACT_ESQL = 4,
    OB_ACT_OBJECT_CREATE = 5,
    OB_ACT_OBJECT_DESTROY = 6,
    OB_ACT_USER = 7,
    OB_ACT_ERROR = 8,
    OB_ACT_BEGIN = 9,
    OB_ACT_GARBAGE_COLLECT = 10
};

/* Sub-kinds of a record. */
enum { OB_ACT_ENTRY = 1, OB_ACT_EXIT = 2, OB_ACT_SINGLE = 3 };

/* The header as it lies in the file (little-endian, no padding). */
#pragma pack(push, 1)
struct OB_TRACE_HEADER {
    char magic[OB_TRACE_TEXT_FIELD];
    char version[OB_TRACE_TEXT_FIELD];
    char application_name[OB_TRACE_TEXT_FIELD];
    uint32_t platform;
    uint32_t group_table_offset;
    uint32_t library_table_offset;
    uint32_t library_count;
    uint32_t group_count;
    uint32_t group_max;
    uint64_t ticks_per_second;
    uint64_t time_skew;
    uint32_t timer_kind;
    uint32_t activity_count;
    uint32_t reserved[6];
};
#pragma pack(pop)
static_assert(sizeof(OB_TRACE_HEADER) == OB_TRACE_HEADER_SIZE, "OB_TRACE_HEADER");

/* Payload words of kinds 0 to 10 other than User, Error and Begin, which carry texts. */
extern const unsigned char ob_trace_payload_words[OB_TRACE_MAX_KIND + 1];

/* "INVALID", "Routine", ... "Garbage Collect"; kinds above 10 answer "INVALID". */
const char* ob_trace_kind_name(unsigned kind);
/* "INVALID", "Entry", "Exit", ""; sub-kinds above 3 answer "INVALID". */
const char* ob_trace_sub_kind_name(unsigned sub_kind);
/* "INVALID", "OB_TIMER_NONE" ... "OB_TIMER_THREAD"; others "INVALID". */
const char* ob_trace_timer_name(unsigned timer_kind);
/* "DB Connect" ... ; "DM <unknown>" for a code that names no statement. */
const char* ob_trace_statement_name(unsigned long code);

#endif
