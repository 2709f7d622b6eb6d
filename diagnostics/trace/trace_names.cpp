// Names of activity kinds, sub-kinds, timers and embedded-SQL statements, as the dump and the
// activity descriptions print them.
#include "diagnostics/trace/trace_format.h"

const unsigned char ob_trace_payload_words[OB_TRACE_MAX_KIND + 1] = {0, 3, 1, 2, 1, 2, 2, 2, 0, 0, 0};

const char* ob_trace_kind_name(unsigned kind)
{
    static const char* const names[] = {"INVALID",        "Routine", "Line",  "Pcode", "ESQL",           "Object Create",
                                        "Object Destroy", "User",    "Error", "Begin", "Garbage Collect"};
    return kind <= OB_TRACE_MAX_KIND ? names[kind] : names[0];
}

const char* ob_trace_sub_kind_name(unsigned sub_kind)
{
    static const char* const names[] = {"INVALID", "Entry", "Exit", ""};
    return sub_kind <= 3 ? names[sub_kind] : names[0];
}

const char* ob_trace_timer_name(unsigned timer_kind)
{
    static const char* const names[] = {"INVALID", "OB_TIMER_NONE", "OB_TIMER_CLOCK", "OB_TIMER_PROCESS",
                                        "OB_TIMER_THREAD"};
    return timer_kind <= 4 ? names[timer_kind] : names[0];
}

const char* ob_trace_statement_name(unsigned long code)
{
    struct Name {
        unsigned long code;
        const char* text;
    };
    static const Name names[] = {{4, "DB Connect"},
                                 {5, "DB Commit"},
                                 {6, "DB Rollback"},
                                 {7, "DB Disconnect"},
                                 {8, "DB Close"},
                                 {9, "DB Open"},
                                 {10, "DB Delete"},
                                 {11, "DB Update"},
                                 {12, "DB Execute"},
                                 {13, "DB Fetch"},
                                 {14, "DB Insert"},
                                 {15, "DB Select"},
                                 {20, "DB Execute Dynamic"},
                                 {21, "DB Prepare"},
                                 {22, "DB Open Dynamic"},
                                 {23, "DB Execute Dynamic Procedure"},
                                 {24, "DB Describe"},
                                 {25, "DB Select Blob"},
                                 {26, "DB Update Blob"},
                                 {450, "DB Delete with cursor"},
                                 {451, "DB Execute Immediate"},
                                 {452, "DB Execute Dynamic with Description"},
                                 {453, "DB Fetch with Description"},
                                 {454, "DB Open Dynamic with Description"},
                                 {455, "DB Update with Cursor"}};
    for (const Name& n : names)
        if (n.code == code)
            return n.text;
    return "DM <unknown>";
}
