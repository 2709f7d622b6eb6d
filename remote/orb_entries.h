/* The process's entry table of the ORB client library (remote/orb_client_library.h): the component
 * marshalling code and the application-server integration reach libzorc only through it, whether
 * its entries are the static imports (bound through a delay-import library, so that qwcore loads
 * without the library) or were looked up by name in "libzorc.dll". Besides the library's entries it
 * carries three of qwcore's own: the component host's result-set reader and writer and
 * CallWithValues. The fields and their order are fixed. */
#ifndef QW_REMOTE_ORB_ENTRIES_H
#define QW_REMOTE_ORB_ENTRIES_H

#include <stddef.h>
#include <windows.h>
#include "remote/orb_client_library.h"

namespace qw::remote::TDS {
class Writer;
}

/* The component host's result-set reader and writer (entries 26 and 27): the reader makes a native
 * result-set object with one reference from the next ResultSet of the stream; the writer writes
 * native result-set data into the stream as one ResultSet record, or hands it to the server's TDS
 * writer when one is given. 0 or a failure code. */
long ZorResultSet_fromStream(void** result_set, ZorStream* stream);
long ZorResultSet_toStream(void* result_set, ZorStream* stream, qw::remote::TDS::Writer* writer);

/* Calls function with the two values and answers its result (the fourth argument is not used). */
long CallWithValues(long (*function)(void*, void*), void* first, void* second, void* unused);

struct ZOR_ORB_TABLE {
    long by_name;     /* 1: the entries were looked up by name */
    HMODULE library;  /* "libzorc.dll" when bound by name */
    void* unfilled_3;
    void (*ZorMemory_log)(const char*);
    void* (*ZorMemory__alloc)(const ZorAllocSite*, unsigned long, long);
    void (*ZorMemory__free)(void*, long);
    void (*ZorMemory_setParent)(void*, void*);
    unsigned long (*ZorMemory_size)(const void*);
    void (*ZorMemory_checkOn)(void);
    void (*ZorMemory_checkOff)(void);
    void (*ZorMemory_traceOn)(void);
    void (*ZorMemory_traceOff)(void);
    void (*ZorMemory_dump)(void);
    char* (*ZorString_alloc)(unsigned long);
    char* (*ZorString_dup)(const char*);
    ZorORB* (*ZorORB_init)(long*, int*, char**);
    void (*ZorORB_log)(const char*, ...);
    ZorObjectRef* (*new_ZorObjectRef)(long*, const char*);
    ZorObjectRef* (*ZorObjectRef_dup)(long*, ZorObjectRef*);
    const char* (*ZorObjectRef_str)(ZorObjectRef*);
    unsigned char (*ZorObjectRef_isa)(long*, ZorObjectRef*, const char*);
    ZorStream* (*new_ZorStream)(long*, ZorObjectRef*, long, const char*);
    /* The asynchronous stream creation (code, reference, oneway, operation, tag): never filled. */
    ZorStream* (*new_ZorStreamAsync)(long*, ZorObjectRef*, long, const char*, long);
    long (*ZorBCD_BinaryToString)(const unsigned char*, unsigned long, char*, unsigned long);
    long (*ZorBCD_StringToBinary)(const char*, unsigned char*, unsigned long);
    long (*ResultSetRead)(void**, ZorStream*);
    long (*ResultSetWrite)(void*, ZorStream*, qw::remote::TDS::Writer*);
    ZorORB* (*new_ZorORB)(long*, int*, char**);
    ZorObjectRef* (*ZorORB_string_to_object)(long*, ZorORB*, const char*);
    char* (*ZorORB_object_to_string)(long*, ZorORB*, ZorObjectRef*);
    void (*delete_ZorObjectRef)(ZorObjectRef*);
    ZorObjectRef* (*ZorObjectRef_narrow)(long*, ZorObjectRef*, const char*);
    void* unfilled_33;
    ZorORB* (*default_ZorORB)(void);
    void* unfilled_35;
    void* unfilled_36;
    void* unfilled_37;
    void* (*ZorORB_async)(long*, ZorORB*);
    ZorStream* (*ZorStream_getReplyAsync)(long*, void*);
    long (*CallWithValues)(long (*)(void*, void*), void*, void*, void*);
};
static_assert(sizeof(ZOR_ORB_TABLE) == 40 * 4, "forty 32-bit fields");
static_assert(offsetof(ZOR_ORB_TABLE, ResultSetRead) == 25 * 4, "field 26");
static_assert(offsetof(ZOR_ORB_TABLE, CallWithValues) == 39 * 4, "field 40");

/* The process's table, created and filled on the first call: statically (by_name 0) or by name
 * (by_name 1) as that first caller asks; later calls get the same table whatever they ask. 0, or
 * E_FAIL when the table cannot be allocated (the next call tries again). Binding by name throws the
 * int -1 when "libzorc.dll" cannot be opened. */
long GetOrbTable(ZOR_ORB_TABLE** table, long by_name);

namespace qw::remote {
/* Fills a table statically or from the named library (a missing entry stays null); throws the int
 * -1 when the library cannot be opened. GetOrbTable's filling step. */
void orb_table_fill(ZOR_ORB_TABLE* table, long by_name, const char* library);
}  // namespace qw::remote

#endif
