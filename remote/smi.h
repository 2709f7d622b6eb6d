/* The service-manager interface (SMI) of remote objects: the trace object, the error record, the
 * property list, the statistics block and the message with its framing header. Part of the front
 * door of remote/ (remote/remote.h includes it). The objects are COM-style: QueryInterface, AddRef
 * and Release first, then the destructor, then their own operations, in that slot order. */
#ifndef QW_REMOTE_SMI_H
#define QW_REMOTE_SMI_H

#ifdef __cplusplus

#include <stdarg.h>
#include <stddef.h>
#include <windows.h>

#include "foundation/services.h"
#include "remote/smi_messages.h"

struct RT_ERROR_STRUCT;

/* Result codes. */
#define SMI_S_OK 0L
#define SMI_E_FAIL ((long)0x80004005)
#define SMI_E_NOINTERFACE ((long)0x80004002)
#define SMI_E_INTERNAL ((long)0x80042001)
#define SMI_E_NOT_FULLY_SENT ((long)0x80042002)
#define SMI_E_OUT_OF_MEMORY ((long)0x80042003)
#define SMI_E_SERVER_BUSY ((long)0x80042004)
#define SMI_E_SERVER_NOT_FOUND ((long)0x80042005)
#define SMI_E_SERVER_SHUTTING_DOWN ((long)0x80042006)
#define SMI_E_NOT_CONNECTED ((long)0x80042007)
#define SMI_E_ABNORMAL_TERMINATION ((long)0x80042008)
#define SMI_E_BAD_HEADER ((long)0x80042009)
#define SMI_E_ALREADY_CONNECTED ((long)0x8004200A)
#define SMI_E_ALREADY_LISTENING ((long)0x8004200B)
#define SMI_E_NOT_LISTENING ((long)0x8004200C)
#define SMI_E_COMMUNICATIONS ((long)0x8004200D)
#define SMI_E_GENERAL ((long)0x8004200E)
#define SMI_E_MESSAGE_FORMAT ((long)0x8004200F)
#define SMI_E_VERSION ((long)0x80042010)
#define SMI_E_MISSING_PROPERTY ((long)0x80042017)
#define SMI_E_UNSUPPORTED_DRIVER ((long)0x80042131)
#define SMI_E_HEADER_LENGTH ((long)0x8004212D)  /* the header length field is not 18 */
#define SMI_E_HEADER_MAGIC ((long)0x8004212E)   /* no "SMIMSG" */
#define SMI_E_NO_HEADER ((long)0x8004212F)      /* neither built here nor received */

/* Trace categories (SetOptions keywords). */
#define SMI_TRACE_ALL 0xFFF8FFFFUL
#define SMI_TRACE_MEMORY 0x2UL
#define SMI_TRACE_CONNECTION 0x4UL
#define SMI_TRACE_OBJECT_LIFE 0x8UL
#define SMI_TRACE_OBJECT_CALLS 0x10UL
#define SMI_TRACE_REFCOUNT 0x20UL
#define SMI_TRACE_SMI_CALLS 0x40UL
#define SMI_TRACE_PROPERTIES 0x80UL
#define SMI_TRACE_DUMP_ARGS 0x100UL
#define SMI_TRACE_SEND_COUNT 0x400UL
#define SMI_TRACE_RECV_COUNT 0x800UL
#define SMI_TRACE_SEND_DATA 0x1000UL
#define SMI_TRACE_RECV_DATA 0x2000UL
#define SMI_TRACE_DRIVER_ERRORS 0x4000UL
#define SMI_TRACE_EXTENDED_ERRORS 0x8000UL
#define SMI_TRACE_CONSOLE 0x10000UL
#define SMI_TRACE_LOG 0x20000UL
#define SMI_TRACE_ACTIVITY_LOG 0x40000UL
#define SMI_TRACE_WEB 0x80000UL
#define SMI_TRACE_LEVEL 0x1001EUL
#define SMI_TRACE_ERRORS 0xFFFFFFFFUL /* error lines: written under any category */

/* Numbered trace lines. */
#define SMI_MSG_ADDREF 26300
#define SMI_MSG_RELEASE 26301
#define SMI_MSG_SEND_BLOCK 26302
#define SMI_MSG_SEND_DATA 26303
#define SMI_MSG_READ_BLOCK 26304
#define SMI_MSG_READ_DATA 26305
#define SMI_MSG_PROPERTY 26306

/* The text of an SMI message id into buffer (the string table of the module, else the compiled
 * table); false, with an empty buffer, when the id has none. */
bool smi_message_text(long id, char* buffer, size_t size);

/* The trace object: decides by its category mask whether a line is wanted and writes wanted lines
 * to its log file and, with "Console", to the debug console. Shared by reference. */
class SMI_TRACE {
public:
    SMI_TRACE();
    SMI_TRACE(const SMI_TRACE&) = delete;
    SMI_TRACE& operator=(const SMI_TRACE&) = delete;

    virtual long QueryInterface(const void* iid, void** out);  /* E_NOINTERFACE, null result */
    virtual unsigned long AddRef();
    virtual unsigned long Release();                            /* answers 0 */
    virtual ~SMI_TRACE();
    virtual int IsEnabled(unsigned long mask);
    virtual void Printf(unsigned long mask, const char* format, ...);
    virtual void HexDump(unsigned long mask, const void* address, unsigned long size);
    virtual void Message(unsigned long mask, long id, ...);
    virtual int Indent(unsigned long mask);
    virtual int Outdent(unsigned long mask);

    /* Parses the option text (keyword=value pairs) and opens what it names: S_OK or E_FAIL (what
     * was parsed before a syntax error stays set). */
    long SetOptions(const char* text);
    const char* Options() const { return options_; }
    unsigned long Flags() const { return flags_; }
    void MessageV(unsigned long mask, long id, va_list arguments);
    /* The AddRef or Release line of an owner (name, address, new count) under "RefCount". */
    void RefCountLine(bool add, const char* name, const void* object, long count);

private:
    void CloseFiles();
    void Write(const char* text);
    void WriteIndent();

    volatile long refs_;
    char* options_;
    unsigned long flags_;
    long indent_;
    char* log_name_;
    char* activity_name_;
    HANDLE log_;
    HANDLE activity_;
    CRITICAL_SECTION lock_;
};

/* The error record of an SMI object: the last code and what the client API reports of it. */
class SMI_ERROR_INFO {
public:
    SMI_ERROR_INFO() = default;
    SMI_ERROR_INFO(const SMI_ERROR_INFO&) = delete;
    SMI_ERROR_INFO& operator=(const SMI_ERROR_INFO&) = delete;
    virtual ~SMI_ERROR_INFO();

    void Clear();
    /* Stores the code and, for a failure, the runtime error number and the formatted text; the
     * arguments are those of the code's detail text (or of its runtime text without one). */
    void Set(long code, ...);
    void SetV(long code, va_list arguments);
    void CopyFrom(const RT_ERROR_STRUCT* error);
    /* Fills error with the number, text, line and names; the texts stay owned by this record. */
    void CopyTo(RT_ERROR_STRUCT* error) const;

    long code = 0;
    long number = 0;
    char* text = nullptr;
    unsigned short line = 0;
    char* window = nullptr;
    char* object = nullptr;
    char* routine = nullptr;
};

/* The property list: name=value pairs in the order set, names compared without regard to case. */
class SMI_PROPERTIES {
public:
    SMI_PROPERTIES() = default;
    SMI_PROPERTIES(const SMI_PROPERTIES&) = delete;
    SMI_PROPERTIES& operator=(const SMI_PROPERTIES&) = delete;

    virtual ~SMI_PROPERTIES();
    virtual const char* Get(const char* name, const char* fallback);
    virtual long GetLong(const char* name, long fallback);
    /* A null value removes the entry. Answers 0. */
    virtual long Set(const char* name, const char* value);
    /* Stores the whole text under name and each of its pairs as an entry of its own; the pairs of
     * the text name held before are removed first. Answers 0 (a syntax error stops the parse). */
    virtual long SetFromString(const char* name, const char* text);
    virtual void TraceAll(SMI_TRACE* trace);
    /* "-ORB<rest>" and the value for every entry named ORB...; the vector ends in two nulls. */
    virtual void BuildOrbArguments(int* count, char*** vector);
    virtual void FreeOrbArguments(char** vector);

    /* Parses pairs name=value separated by optional commas, setting each (or removing each when
     * remove is true): 0 or E_FAIL. */
    long ParsePairs(const char* text, bool remove);
    size_t Count() const { return count_; }

private:
    struct Entry {
        char* name;
        char* value;
    };
    Entry* Find(const char* name);

    Entry* entries_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

/* The statistics block: fifteen counters (1 to 15) changed only between Lock and Unlock. */
class SMI_STATISTICS {
public:
    SMI_STATISTICS();
    SMI_STATISTICS(const SMI_STATISTICS&) = delete;
    SMI_STATISTICS& operator=(const SMI_STATISTICS&) = delete;
    virtual ~SMI_STATISTICS();
    virtual void Lock();
    virtual void Unlock();

    /* Adds amount to counter n (1 to 15) inside the lock; other numbers are ignored. */
    void Add(int n, unsigned long amount = 1);
    unsigned long Get(int n);

    unsigned long counters[15];

private:
    CRITICAL_SECTION lock_;
};

/* The framing header that follows the blob header of every SMI message (big-endian numbers). */
#define SMI_HEADER_LENGTH 18
#define SMI_HEADER_OFFSET SHMI_HEADER_SIZE                      /* 10 */
#define SMI_PAYLOAD_OFFSET (SMI_HEADER_OFFSET + SMI_HEADER_LENGTH) /* 28 */
#define SMI_HEADER_MAGIC "SMIMSG"
#define SMI_FLAG_REPLY 0x01
#define SMI_FLAG_BIT1 0x02
#define SMI_FLAG_MORE 0x04
#define SMI_ERROR_SERVICE_ID 255

/* A request or reply: a DataBlob, the framing header, then the payload. */
class SMI_MESSAGE : public DataBlob {
public:
    explicit SMI_MESSAGE(unsigned long initial_capacity = SHMI_INITIAL_CAPACITY);
    ~SMI_MESSAGE() override;
    /* Keeps the header (reading a received one first) and drops the payload. */
    void Reset() override;

    virtual long GetFlags(int* reply, int* bit1, int* more);
    virtual long GetServiceId(unsigned char* id);
    virtual long GetSequenceNumber(unsigned long* number);
    virtual long GetTimestamp(unsigned long* stamp);
    /* A reader at the payload with one reference (its Reset goes back there); null on failure. */
    virtual long GetBodyIterator(DataIter** iterator);
    virtual long InitRequest(unsigned char service_id, unsigned long sequence_number);
    virtual long InitReply(unsigned char service_id, int bit1, unsigned long sequence_number, int more);

    /* The error reply's payload: the code and the text (null: no text). */
    long WriteError(long code, const char* text);
    static long ReadError(DataIter* body, long* code, char** text);

private:
    long WriteHeader();
    /* Reads a header received by block writes, once it succeeds. */
    long EnsureHeader();

    unsigned short header_length_ = 0;
    bool header_present_ = false;
    bool reply_ = false;
    bool bit1_ = false;
    bool more_ = false;
    unsigned char service_id_ = 0;
    unsigned long sequence_ = 0;
    unsigned long timestamp_ = 0;
};

/* The millisecond tick count that message headers carry. */
unsigned long smi_get_timestamp();

#endif

#endif
