/* The application server's ORB client library, libzorc.dll: the entries that qwcore binds (through
 * the entry table of remote/orb_entries.h, statically or by name) and the shape of its handles and
 * request streams. The library lies outside this system; standins/orb builds ours from this
 * header. Entries are plain C functions (cdecl, undecorated names). An entry that can fail sets a
 * completion code through its first argument: 0 success, 1 (on a stream) a user exception is
 * pending, 2 to 29 a CORBA system exception, 30 unknown. */
#ifndef QW_REMOTE_ORB_CLIENT_LIBRARY_H
#define QW_REMOTE_ORB_CLIENT_LIBRARY_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ZorORB ZorORB;
typedef struct ZorObjectRef ZorObjectRef;
typedef struct ZorStream ZorStream;

/* Completion codes and stream statuses. */
#define ZOR_COMPLETED 0L
#define ZOR_USER_EXCEPTION 1L
#define ZOR_BAD_CONTEXT 2L
#define ZOR_BAD_PARAM 4L
#define ZOR_COMM_FAILURE 7L
#define ZOR_INV_OBJREF 15L
#define ZOR_MARSHAL 18L
#define ZOR_NO_IMPLEMENT 19L
#define ZOR_NO_MEMORY 20L
#define ZOR_OBJECT_NOT_EXIST 25L
#define ZOR_TRANSIENT 29L
#define ZOR_UNKNOWN 30L

/* The allocation-site record handed to ZorMemory__alloc: {0, type name, header name, line}. */
typedef struct ZorAllocSite {
    long kind;
    const char* type_name;
    const char* header;
    long line;
} ZorAllocSite;

/* The operations of a request stream. Read buffers (strings, binary data) are the library's and go
 * back with ZorMemory__free(buffer, 1); a read object reference is the caller's to delete. A read
 * that finds no value of its kind sets the status to ZOR_MARSHAL. */
typedef struct ZorStreamOps {
    /* Set on streams that carry result sets themselves; callers only test it for empty (an empty
     * entry sends result sets through the server's TDS writer). */
    long (*carries_results)(ZorStream* s);
    /* Sends the request and waits for the reply (the status then tells its outcome). */
    void (*invoke)(ZorStream* s);
    /* Ends the stream's use and frees it. */
    void (*finish)(ZorStream* s);
    /* Serving side: the request's arguments are all read. */
    void (*end_arguments)(ZorStream* s);
    /* Serving side: result sets follow before the reply (count 0: a list). */
    void (*announce_result_sets)(ZorStream* s, long count);
    /* Serving side: what follows is a user exception (its repository id, then its members). */
    void (*begin_user_exception)(ZorStream* s);
    void (*write_object)(ZorStream* s, ZorObjectRef* reference);
    ZorObjectRef* (*read_object)(ZorStream* s);
    void (*write_short)(ZorStream* s, short value);
    short (*read_short)(ZorStream* s);
    void (*write_ushort)(ZorStream* s, unsigned short value);
    unsigned short (*read_ushort)(ZorStream* s);
    void (*write_long)(ZorStream* s, long value);
    long (*read_long)(ZorStream* s);
    /* Unsigned longs also carry enumerations and sequence lengths. */
    void (*write_ulong)(ZorStream* s, unsigned long value);
    unsigned long (*read_ulong)(ZorStream* s);
    /* The 8-byte values are written by address. */
    void (*write_longlong)(ZorStream* s, const long long* value);
    long long (*read_longlong)(ZorStream* s);
    void (*write_float)(ZorStream* s, float value);
    float (*read_float)(ZorStream* s);
    void (*write_double)(ZorStream* s, const double* value);
    double (*read_double)(ZorStream* s);
    void (*write_boolean)(ZorStream* s, unsigned char value);
    unsigned char (*read_boolean)(ZorStream* s);
    void (*write_char)(ZorStream* s, char value);
    char (*read_char)(ZorStream* s);
    /* Octet sequences: the data and its length. */
    void (*write_binary)(ZorStream* s, const void* data, unsigned long length);
    void (*read_binary)(ZorStream* s, void** data, unsigned long* length);
    /* A length of 0 takes the text's own length. A read string is NUL-terminated; its length
     * leaves the NUL out. */
    void (*write_string)(ZorStream* s, const char* text, unsigned long length);
    void (*read_string)(ZorStream* s, char** text, unsigned long* length);
} ZorStreamOps;

/* A request stream: its operations, its status (0, 1 user exception pending, else a system
 * exception code) and whether the reply has no body (a oneway request). The rest is the
 * library's. */
struct ZorStream {
    const ZorStreamOps* ops;
    long status;
    unsigned char no_reply_body;
};

/* Memory. */
void ZorMemory_log(const char* text);
void* ZorMemory__alloc(const ZorAllocSite* site, unsigned long size, long flags);
void ZorMemory__free(void* block, long flags);
void ZorMemory_setParent(void* block, void* parent);
unsigned long ZorMemory_size(const void* block);
void ZorMemory_checkOn(void);
void ZorMemory_checkOff(void);
void ZorMemory_traceOn(void);
void ZorMemory_traceOff(void);
void ZorMemory_dump(void);

/* Strings (library memory) and BCD decimals (two digits a byte, the sign in the last nibble). */
char* ZorString_alloc(unsigned long length);
char* ZorString_dup(const char* text);
long ZorBCD_BinaryToString(const unsigned char* bcd, unsigned long length, char* text, unsigned long size);
long ZorBCD_StringToBinary(const char* text, unsigned char* bcd, unsigned long size);

/* The ORB: argv is empty or holds "-ORB..." names, each followed by its value. Never released. */
ZorORB* new_ZorORB(long* code, int* argc, char** argv);
ZorORB* ZorORB_init(long* code, int* argc, char** argv);
ZorORB* default_ZorORB(void);
void ZorORB_log(const char* format, ...);
/* A reference for an initial-reference name or a stringified reference; null when none. */
ZorObjectRef* ZorORB_string_to_object(long* code, ZorORB* orb, const char* text);
/* The stringified reference, in library memory. */
char* ZorORB_object_to_string(long* code, ZorORB* orb, ZorObjectRef* reference);
void* ZorORB_async(long* code, ZorORB* orb);

/* Object references. */
ZorObjectRef* new_ZorObjectRef(long* code, const char* text);
void delete_ZorObjectRef(ZorObjectRef* reference);
ZorObjectRef* ZorObjectRef_dup(long* code, ZorObjectRef* reference);
/* The reference's stringified form (owned by the reference). */
const char* ZorObjectRef_str(ZorObjectRef* reference);
unsigned char ZorObjectRef_isa(long* code, ZorObjectRef* reference, const char* repository_id);
ZorObjectRef* ZorObjectRef_narrow(long* code, ZorObjectRef* reference, const char* repository_id);

/* Request streams: oneway 1 awaits no reply. Null, with the code set, on failure. */
ZorStream* new_ZorStream(long* code, ZorObjectRef* target, long oneway, const char* operation);
ZorStream* ZorStream_getReplyAsync(long* code, void* request);

#ifdef __cplusplus
}
#endif

#endif
