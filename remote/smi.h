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

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "foundation/services.h"
#include "remote/smi_messages.h"

struct RT_ERROR_STRUCT;

/* Result codes. */
#define SMI_S_OK 0L
/* A service's answer to a delivered request: the session took the line over for good (it ends
 * it, or serves it on from there); a socket pool stops reading it. */
#define SMI_S_TAKEN_OVER 0x00042137L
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
#define DQW_MSG_ADDREF 25300
#define DQW_MSG_RELEASE 25301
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
    /* The same line with the protocol's texts ("DQW   AddRef ..."), for the protocol's own objects. */
    void DqwRefCountLine(bool add, const char* name, const void* object, long count);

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
    /* Writers on different threads (a line's reader and its owner) replace the record one at a
     * time. */
    SMI_ERROR_INFO() { InitializeCriticalSection(&lock_); }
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

private:
    /* Replaces every field at once; the old texts are freed outside the lock. */
    void Replace(long new_code, long new_number, char* new_text, unsigned short new_line, char* new_window,
                 char* new_object, char* new_routine);
    mutable CRITICAL_SECTION lock_;
};

/* What the layer's traces write of a text or a property that may hold a password: the value of
 * every password entry (and the whole value of a property named for one) as "********". */
std::string smi_masked(const char* text);
std::string smi_masked_property(const char* name, const char* value);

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

/* The counters of a listener's statistics block: the lines it accepted (1), what its limits
 * refused or closed (12 to 15), and the reader threads of its lines running now (5). */
#define SMI_STAT_ACCEPTED 1
#define SMI_STAT_READERS 5     /* reader threads of the listener's lines now */
#define SMI_STAT_REFUSED 12    /* lines refused over the connection limit */
#define SMI_STAT_LATE 13       /* lines closed when a frame missed its deadline */
#define SMI_STAT_TOO_LARGE 14  /* lines closed for a frame larger than the body cap */
#define SMI_STAT_NO_READER 15  /* lines closed because no reader could be started for them */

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
    /* Raises counter n when it is below limit: false, unchanged, when it is not. */
    bool AddBelow(int n, unsigned long limit);
    /* Lowers counter n by one (a count of things running now). */
    void Subtract(int n);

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

/* The millisecond tick count that message headers carry (the service manager's clock). */
unsigned long smi_get_timestamp();

/* ---- the service manager, connections, listeners and transports ---- */

class SMI_CONNECTION;
class SMI_LISTENER;
class SMI_SERVICE_MANAGER;

#define SMI_S_DRIVER_REPLACED 0x00042130L  /* RegisterDriver on a name already registered */
#define SMI_S_NO_WAITER 0x00042133L        /* a reply that nobody waits for */
#define SMI_E_UNSUPPORTED_LISTENER ((long)0x80042132)
#define SMI_E_UNICODE_PEER ((long)0x80042015)

/* What connections and listeners hand to their transport. */
#pragma pack(push, 1)
struct SMI_ADDRESS {
    unsigned short size; /* 10 */
    const char* computer;
    const char* service;
};
#pragma pack(pop)
static_assert(sizeof(SMI_ADDRESS) == 10, "the packed address record");

/* Error kinds a transport reports through its owner's Error. */
enum {
    SMI_ERR_NONE = 0,
    SMI_ERR_SERVER_BUSY = 1,
    SMI_ERR_SERVER_NOT_FOUND = 2,
    SMI_ERR_SERVER_SHUTTING_DOWN = 3,
    SMI_ERR_NOT_FULLY_SENT = 4,
    SMI_ERR_CODES = 5, /* two numbers: result code, detail code */
    SMI_ERR_DRIVER = 6 /* 6 and above: the transport's own texts */
};

/* Where a transport delivers what it receives (the connection behind it). */
class SMI_MESSAGE_SINK {
public:
    explicit SMI_MESSAGE_SINK(SMI_CONNECTION* connection) : connection_(connection) {}
    virtual ~SMI_MESSAGE_SINK() = default;
    virtual SMI_MESSAGE* CreateMessage(unsigned long initial_size);
    virtual long Deliver(SMI_MESSAGE* message);
    virtual long LineLost();

private:
    SMI_CONNECTION* connection_;
};

class SMI_CONNECTION_TRANSPORT {
public:
    virtual long QueryInterface(const void* iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual int GetMessageText(int kind, char* buffer, size_t size) = 0;
    virtual ~SMI_CONNECTION_TRANSPORT() = default;
    virtual long Connect(const SMI_ADDRESS* address) = 0;
    virtual long SetConnection(SMI_CONNECTION* connection) = 0;
    virtual long Send(SMI_MESSAGE* message) = 0;
    virtual long SetMessageSink(SMI_MESSAGE_SINK* sink) = 0;
    virtual long Disconnect() = 0;
    virtual long WaitForDisconnect() = 0;
};

class SMI_ACCEPT_SINK {
public:
    explicit SMI_ACCEPT_SINK(SMI_LISTENER* listener) : listener_(listener) {}
    virtual ~SMI_ACCEPT_SINK() = default;
    /* 1 when the listener made a connection of the line, else 0. */
    virtual int Accept(SMI_CONNECTION_TRANSPORT* transport);

private:
    SMI_LISTENER* listener_;
};

class SMI_LISTENER_TRANSPORT {
public:
    virtual long QueryInterface(const void* iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual int GetMessageText(int kind, char* buffer, size_t size) = 0;
    virtual ~SMI_LISTENER_TRANSPORT() = default;
    virtual long SetAcceptSink(SMI_ACCEPT_SINK* sink) = 0;
    virtual long Listen(const SMI_ADDRESS* address) = 0;
    virtual long StopListening() = 0;
};

/* A per-connection service instance, made by its factory for every new connection. */
class SMI_SERVICE {
public:
    virtual long QueryInterface(const void* iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual ~SMI_SERVICE() = default;
    virtual long ProcessRequest(SMI_MESSAGE* message) = 0;
    virtual long ConnectionLost(int client_side) = 0;
    virtual long Notify(long reason) = 0;
    virtual int IdleExpired(long timeout) = 0;
    virtual long SetTrace(SMI_TRACE* trace) = 0;
};

class SMI_SERVICE_FACTORY {
public:
    virtual long QueryInterface(const void* iid, void** out) = 0;
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual ~SMI_SERVICE_FACTORY() = default;
    /* The service of a new connection with one reference, or null. */
    virtual SMI_SERVICE* CreateInstance(SMI_CONNECTION* connection) = 0;
};

typedef SMI_CONNECTION_TRANSPORT*(QWAPI* SMI_CONNECTION_FACTORY)(SMI_CONNECTION* connection);
typedef SMI_LISTENER_TRANSPORT*(QWAPI* SMI_LISTENER_FACTORY)(SMI_LISTENER* listener);

/* Replies awaited by the synchronous calls of a connection, nested calls answered last-in first. */
class SMI_REPLY_QUEUE {
public:
    SMI_REPLY_QUEUE();
    SMI_REPLY_QUEUE(const SMI_REPLY_QUEUE&) = delete;
    SMI_REPLY_QUEUE& operator=(const SMI_REPLY_QUEUE&) = delete;
    virtual long QueryInterface(const void* iid, void** out);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual ~SMI_REPLY_QUEUE();
    virtual long Expect(unsigned long sequence);
    virtual long Post(unsigned long sequence, int more, SMI_MESSAGE* message);
    /* The next reply of the sequence number (one reference): 0, or E_FAIL with null when the line
     * was lost first or nobody expects that number. */
    virtual long Wait(unsigned long sequence, SMI_MESSAGE** message);
    virtual long CancelAll();

private:
    struct Pending {
        SMI_MESSAGE* message;
        int more;
        Pending* next;
    };
    struct Waiter {
        unsigned long sequence;
        bool cancelled;
        Pending* first;
        Pending* last;
    };
    void WakeAll();

    volatile long refs_;
    HANDLE event_;        /* a semaphore: one count for each sleeping waiter at a post */
    long sleepers_ = 0;   /* threads that found nothing and wait (under the lock) */
    CRITICAL_SECTION lock_;
    Waiter* waiters_ = nullptr;
    size_t count_ = 0;
    size_t capacity_ = 0;
};

/* One end of a message line (Part of the client or made by a listener). */
class SMI_CONNECTION {
public:
    explicit SMI_CONNECTION(SMI_SERVICE_MANAGER* manager);
    SMI_CONNECTION(const SMI_CONNECTION&) = delete;
    SMI_CONNECTION& operator=(const SMI_CONNECTION&) = delete;

    virtual long QueryInterface(const void* iid, void** out);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual ~SMI_CONNECTION();
    virtual SMI_TRACE* GetTrace();
    virtual SMI_STATISTICS* GetStatistics();
    virtual const char* GetProperty(const char* name, const char* fallback);
    virtual long GetPropertyLong(const char* name, long fallback);
    virtual void Error(int kind, ...);
    virtual long SetProperty(const char* name, const char* value);
    virtual long SetPropertiesFromString(const char* name, const char* text);
    virtual long SetTraceOptions(const char* text);
    virtual const char* GetTraceOptions();
    virtual void SetError(long code, ...);
    virtual void SetErrorV(long code, va_list arguments);
    virtual const char* GetErrorText();
    virtual long GetErrorCode();
    virtual long GetErrorNumber();
    virtual long GetId();
    virtual void Lock();
    virtual void Unlock();
    virtual long CreateMessage(SMI_MESSAGE** message);
    virtual long Send(SMI_MESSAGE* message, int wait);
    virtual long WaitForReply(unsigned long sequence, SMI_MESSAGE** message);
    virtual long SetReplyQueue(SMI_REPLY_QUEUE* queue);
    virtual long GetReplyQueue(SMI_REPLY_QUEUE** queue);
    virtual long Disconnect();
    virtual long WaitForDisconnect();
    virtual long Shutdown();
    virtual long NotifyServices(long reason);
    virtual long Connect();
    virtual long SetService(int id, SMI_SERVICE* service);
    virtual long GetService(int id, SMI_SERVICE** service);
    virtual long GetListener(SMI_LISTENER** listener);
    virtual long GetSessionValue(long* value);
    virtual long Attach(long value, SMI_ERROR_INFO* error, SMI_PROPERTIES* properties, SMI_TRACE* trace);
    /* Gives up the records that Attach shared (their owner goes): the connection keeps records of
     * its own for what its line still reports, with a copy of the properties' driver settings. */
    void Detach();
    virtual long InitTransport(SMI_CONNECTION_TRANSPORT* transport);
    virtual long SetTrace(SMI_TRACE* trace);
    virtual long CopyErrorFrom(const RT_ERROR_STRUCT* error);
    virtual long GetErrorInto(RT_ERROR_STRUCT* error);
    virtual long Hold(SMI_SERVICE* object);
    virtual long Unhold(SMI_SERVICE* object);
    virtual long UnholdAll();
    virtual long Init(SMI_CONNECTION_TRANSPORT* transport, SMI_LISTENER* listener);
    virtual void Deactivate();
    virtual int IsActive();
    virtual long ProcessMessage(SMI_MESSAGE* message);
    virtual long ConnectionLost();
    virtual long PostReply(SMI_MESSAGE* message, int bit1, int more);
    virtual int CheckIdle(long timeout, long* remaining);

    /* A reference unless the connection is already being destroyed (its count reached 0); for
     * lists that hold connections without references. */
    bool TryAddRef();
    /* Tick count of the last send or processed message (0 before any). */
    unsigned long LastActivity() const { return last_activity_; }

private:
    friend class SMI_ERROR_SCOPE;
    void Touch();
    void ClearError();
    void TraceLine(long id, ...);
    /* The record the calling thread reads: its error scope's on this connection, else the shared one. */
    SMI_ERROR_INFO& ErrorOfThread();

    volatile long refs_;
    long id_;
    SMI_CONNECTION_TRANSPORT* transport_ = nullptr;
    SMI_CONNECTION_TRANSPORT* closing_ = nullptr;  // while its close runs: the texts of its errors
    SMI_SERVICE_MANAGER* manager_;
    SMI_LISTENER* listener_ = nullptr;
    SMI_MESSAGE_SINK* sink_;
    SMI_REPLY_QUEUE* replies_;
    SMI_TRACE* trace_;
    SMI_PROPERTIES* properties_;
    SMI_ERROR_INFO* error_;
    SMI_STATISTICS statistics_;
    SMI_SERVICE** services_ = nullptr;
    size_t service_count_ = 0;
    long session_value_ = 0;
    bool active_ = true;
    bool shut_down_ = false;
    bool owns_records_ = true;
    SMI_SERVICE** held_ = nullptr;
    size_t held_count_ = 0;
    size_t held_capacity_ = 0;
    volatile unsigned long last_activity_ = 0;
    CRITICAL_SECTION lock_;
};

/* The errors one thread sets on a connection while it handles a request there, kept apart from
 * the other threads' for as long as the scope lives on that thread: the request is answered with
 * its own error, whatever other threads set meanwhile (a line's reader takes the next requests
 * while the session runs those it queued). The connection's shared record is set as before;
 * within the scope the thread reads its own. Scopes of one thread nest. */
class SMI_ERROR_SCOPE {
public:
    explicit SMI_ERROR_SCOPE(SMI_CONNECTION* connection);
    ~SMI_ERROR_SCOPE();
    SMI_ERROR_SCOPE(const SMI_ERROR_SCOPE&) = delete;
    SMI_ERROR_SCOPE& operator=(const SMI_ERROR_SCOPE&) = delete;
    /* The innermost scope of the calling thread on the connection, or null. */
    static SMI_ERROR_SCOPE* Find(const SMI_CONNECTION* connection);

private:
    friend class SMI_CONNECTION;
    SMI_CONNECTION* connection_;
    SMI_ERROR_SCOPE* outer_;
    bool active_ = false;
    SMI_ERROR_INFO error_;
};

/* The server end: turns every line its transport accepts into a connection. */
class SMI_LISTENER {
public:
    explicit SMI_LISTENER(SMI_SERVICE_MANAGER* manager);
    SMI_LISTENER(const SMI_LISTENER&) = delete;
    SMI_LISTENER& operator=(const SMI_LISTENER&) = delete;

    virtual long QueryInterface(const void* iid, void** out);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual ~SMI_LISTENER();
    virtual SMI_TRACE* GetTrace();
    virtual SMI_STATISTICS* GetStatistics();
    virtual const char* GetProperty(const char* name, const char* fallback);
    virtual long GetPropertyLong(const char* name, long fallback);
    virtual void Error(int kind, ...);
    virtual long SetProperty(const char* name, const char* value);
    virtual long SetPropertiesFromString(const char* name, const char* text);
    virtual long SetTraceOptions(const char* text);
    virtual const char* GetTraceOptions();
    virtual void SetError(long code, ...);
    virtual void SetErrorV(long code, va_list arguments);
    virtual const char* GetErrorText();
    virtual long GetErrorCode();
    virtual long GetErrorNumber();
    virtual long GetId();
    virtual void Lock();
    virtual void Unlock();
    virtual size_t ConnectionCount();
    virtual long FindConnection(long id, SMI_CONNECTION** connection);
    virtual long StartListening(long timeout);
    virtual long StopListening();
    virtual long CloseAll();
    virtual long GetValue(long* value);
    virtual long SetValue(long value);
    virtual int Accept(SMI_CONNECTION_TRANSPORT* transport);
    virtual long RemoveConnection(SMI_CONNECTION* connection);

    long AcceptedCount() const { return accepted_; }
    /* Every connection listed now, each with a reference that the caller releases. */
    std::vector<SMI_CONNECTION*> TakeConnections();

private:
    static DWORD WINAPI SweepThread(void* self);
    void Sweep();
    void StopSweep();

    volatile long refs_;
    long id_;
    SMI_LISTENER_TRANSPORT* transport_ = nullptr;
    SMI_SERVICE_MANAGER* manager_;
    SMI_ACCEPT_SINK sink_;
    SMI_CONNECTION** connections_ = nullptr;
    size_t connection_count_ = 0;
    size_t connection_capacity_ = 0;
    SMI_PROPERTIES properties_;
    SMI_STATISTICS statistics_;
    SMI_ERROR_INFO error_;
    SMI_TRACE* trace_;
    long timeout_ = 0;
    volatile long running_ = 0;
    HANDLE sweep_ = nullptr;
    HANDLE stop_ = nullptr;
    long accepted_ = 0;
    long max_connections_ = 0;  /* lines at once ("MaxConnections"), read when listening starts */
    long value_ = 0;
    CRITICAL_SECTION lock_;
};

/* The process's root of the interface: drivers by name, services by id, live lines. */
class SMI_SERVICE_MANAGER {
public:
    SMI_SERVICE_MANAGER();
    SMI_SERVICE_MANAGER(const SMI_SERVICE_MANAGER&) = delete;
    SMI_SERVICE_MANAGER& operator=(const SMI_SERVICE_MANAGER&) = delete;

    virtual long QueryInterface(const void* iid, void** out);
    virtual unsigned long AddRef();
    virtual unsigned long Release();
    virtual ~SMI_SERVICE_MANAGER();
    virtual void Lock();
    virtual void Unlock();
    virtual long RegisterDriver(const char* name, SMI_CONNECTION_FACTORY connection, SMI_LISTENER_FACTORY listener);
    virtual long RegisterDriverLibrary(const char* name, const char* library);
    virtual long SetService(int id, SMI_SERVICE_FACTORY* service);
    virtual long GetService(int id, SMI_SERVICE_FACTORY** service);
    virtual long CreateConnection(SMI_CONNECTION** connection);
    virtual long CreateListener(SMI_LISTENER** listener);
    virtual long RemoveListener(SMI_LISTENER* listener);
    virtual unsigned long GetTimestamp();
    virtual long RemoveConnection(SMI_CONNECTION* connection);
    virtual long CreateConnectionTransport(const char* driver, SMI_CONNECTION* connection,
                                           SMI_CONNECTION_TRANSPORT** transport);
    virtual long CreateListenerTransport(const char* driver, SMI_LISTENER* listener,
                                         SMI_LISTENER_TRANSPORT** transport);

    size_t ConnectionCount();

private:
    struct Driver {
        char* name;
        char* library;
        HMODULE module;
        SMI_CONNECTION_FACTORY connection;
        SMI_LISTENER_FACTORY listener;
    };
    long Register(const char* name, const char* library, SMI_CONNECTION_FACTORY connection,
                  SMI_LISTENER_FACTORY listener);
    Driver* FindDriver(const char* name);
    /* The factory of the driver (kind 0 connection, 1 listener), loading its library when needed;
     * "name@library" registers the library first. */
    void* ResolveFactory(const char* name, int kind);

    volatile long refs_ = 0;
    SMI_SERVICE_FACTORY* services_[256] = {};
    SMI_CONNECTION** connections_ = nullptr;
    size_t connection_count_ = 0;
    size_t connection_capacity_ = 0;
    SMI_LISTENER** listeners_ = nullptr;
    size_t listener_count_ = 0;
    size_t listener_capacity_ = 0;
    long clock_offset_ = 0;
    Driver* drivers_ = nullptr;
    size_t driver_count_ = 0;
    CRITICAL_SECTION lock_;
};

QW_EXTERN_C_BEGIN
/* The process's service manager, made on the first call; no reference is added (callers neither
 * add nor release one). Answers 0. */
long QWAPI smi_get_service_manager(SMI_SERVICE_MANAGER** manager);
QW_EXTERN_C_END

/* Formats a transport's error report (kinds above) into the record; the transport gives the texts
 * of kinds 6 and above. */
void smi_report_error(SMI_ERROR_INFO& error, SMI_CONNECTION_TRANSPORT* connection_transport,
                      SMI_LISTENER_TRANSPORT* listener_transport, int kind, va_list arguments);

/* The built-in drivers' factories. */
SMI_CONNECTION_TRANSPORT* QWAPI smi_local_connection_factory(SMI_CONNECTION* connection);
SMI_CONNECTION_TRANSPORT* QWAPI smi_inproc_connection_factory(SMI_CONNECTION* connection);
SMI_LISTENER_TRANSPORT* QWAPI smi_inproc_listener_factory(SMI_LISTENER* listener);
SMI_CONNECTION_TRANSPORT* QWAPI GetConnection_Winsock(SMI_CONNECTION* connection);
SMI_LISTENER_TRANSPORT* QWAPI GetListener_Winsock(SMI_LISTENER* listener);
SMI_CONNECTION_TRANSPORT* QWAPI GetConnection_NPdriv(SMI_CONNECTION* connection);
SMI_LISTENER_TRANSPORT* QWAPI GetListener_NPdriv(SMI_LISTENER* listener);

/* Appends p to a growable array of pointers (growth step 15); false when memory runs out. */
template <typename T>
bool smi_append(T**& items, size_t& count, size_t& capacity, T* p)
{
    if (count == capacity) {
        const size_t grown = capacity + 15;
        void* bigger = items ? QwHeap_realloc(items, grown * sizeof(T*)) : QwHeap_malloc(grown * sizeof(T*));
        if (!bigger)
            return false;
        items = static_cast<T**>(bigger);
        capacity = grown;
    }
    items[count++] = p;
    return true;
}

/* Removes the first occurrence of p; false when it is not there. */
template <typename T>
bool smi_remove(T** items, size_t& count, T* p)
{
    for (size_t i = 0; i < count; ++i)
        if (items[i] == p) {
            for (size_t j = i + 1; j < count; ++j)
                items[j - 1] = items[j];
            --count;
            return true;
        }
    return false;
}


#endif

#endif
