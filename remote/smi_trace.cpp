// The SMI trace object: the option text with its keyword table, the category test, and the lines,
// numbered messages and hex dumps written to the log file and the debug console.
// Relies on the tokenizer and the debug console of the foundation and the SMI message texts.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "foundation/foundation.h"
#include "remote/smi.h"

namespace {

constexpr size_t kLineSize = 512;
constexpr size_t kMessageTextSize = 160;

struct Keyword {
    const char* name;
    unsigned long value;
};
constexpr Keyword kKeywords[] = {
    {"All", SMI_TRACE_ALL},
    {"Memory", SMI_TRACE_MEMORY},
    {"Connection", SMI_TRACE_CONNECTION},
    {"ObjectLife", SMI_TRACE_OBJECT_LIFE},
    {"ObjectCalls", SMI_TRACE_OBJECT_CALLS},
    {"RefCount", SMI_TRACE_REFCOUNT},
    {"SmiCalls", SMI_TRACE_SMI_CALLS},
    {"SmiProperties", SMI_TRACE_PROPERTIES},
    {"DumpArgs", SMI_TRACE_DUMP_ARGS},
    {"SendCount", SMI_TRACE_SEND_COUNT},
    {"RecvCount", SMI_TRACE_RECV_COUNT},
    {"SendData", SMI_TRACE_SEND_DATA},
    {"RecvData", SMI_TRACE_RECV_DATA},
    {"DriverErrors", SMI_TRACE_DRIVER_ERRORS},
    {"ExtendedErrors", SMI_TRACE_EXTENDED_ERRORS},
    {"Console", SMI_TRACE_CONSOLE},
    {"Log", SMI_TRACE_LOG},
    {"ActivityLog", SMI_TRACE_ACTIVITY_LOG},
    {"WebQw", SMI_TRACE_WEB},
    {"Level", SMI_TRACE_LEVEL},
};

unsigned long keyword_value(const char* word)
{
    for (const Keyword& k : kKeywords)
        if (lstrcmpiA(k.name, word) == 0)
            return k.value;
    return 0;
}

char* heap_copy(const char* text) { return text ? qwstg_strdup_malloc(text) : nullptr; }

HANDLE create_log(const char* name)
{
    HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        SetFilePointer(file, 0, nullptr, FILE_BEGIN);
        SetEndOfFile(file);
    }
    return file;
}

bool is_plain(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Reads the option pairs into flags and the two file names; false on a syntax error.
bool parse_options(shtokenizer* tokens, qwstg_context* context, unsigned long& flags, char*& log, char*& activity)
{
    for (;;) {
        if (shtokenCheck(tokens, SHTOKEN_END))
            return true;
        SH_TOKEN* word = shtoken(tokens, SHTOKEN_NAME);
        if (!word)
            return false;
        const unsigned long value = keyword_value(word->text);
        shtoken_release(context, word);
        SH_TOKEN* equals = shtoken(tokens, SHTOKEN_OPERATOR);
        const bool is_equals = equals && strcmp(equals->text, "=") == 0;
        shtoken_release(context, equals);
        if (!is_equals)
            return false;
        if (value == SMI_TRACE_LOG || value == SMI_TRACE_ACTIVITY_LOG) {
            SH_TOKEN* name = shtoken(tokens, SHTOKEN_STRING);
            if (!name)
                return false;
            char*& target = value == SMI_TRACE_LOG ? log : activity;
            QwHeap_free(target);
            target = heap_copy(name->text);
            shtoken_release(context, name);
        } else {
            SH_TOKEN* number = shtoken(tokens, SHTOKEN_INTEGER);
            if (!number)
                return false;
            const unsigned long n = strtoul(number->text, nullptr, 10);
            shtoken_release(context, number);
            if (value && (n & 0xFFFF))
                flags |= value;
        }
        SH_TOKEN* separator = shtoken(tokens, SHTOKEN_OPERATOR);
        if (separator) {
            const bool comma = strcmp(separator->text, ",") == 0;
            shtoken_release(context, separator);
            if (!comma)
                return false;
        }
    }
}

}  // namespace

SMI_TRACE::SMI_TRACE()
    : refs_(0), options_(nullptr), flags_(0), indent_(0), log_name_(nullptr), activity_name_(nullptr),
      log_(INVALID_HANDLE_VALUE), activity_(INVALID_HANDLE_VALUE)
{
    InitializeCriticalSection(&lock_);
}

SMI_TRACE::~SMI_TRACE()
{
    CloseFiles();
    QwHeap_free(options_);
    DeleteCriticalSection(&lock_);
}

long SMI_TRACE::QueryInterface(const void*, void** out)
{
    if (out)
        *out = nullptr;
    return SMI_E_NOINTERFACE;
}

unsigned long SMI_TRACE::AddRef()
{
    const long count = InterlockedIncrement(&refs_);
    RefCountLine(true, "SMI_TRACE", this, count);
    return static_cast<unsigned long>(count);
}

unsigned long SMI_TRACE::Release()
{
    const long count = InterlockedDecrement(&refs_);
    RefCountLine(false, "SMI_TRACE", this, count);
    if (count == 0)
        delete this;
    return 0;
}

void SMI_TRACE::RefCountLine(bool add, const char* name, const void* object, long count)
{
    Message(SMI_TRACE_REFCOUNT, add ? SMI_MSG_ADDREF : SMI_MSG_RELEASE, name, reinterpret_cast<unsigned long>(object),
            count);
}

void SMI_TRACE::DqwRefCountLine(bool add, const char* name, const void* object, long count)
{
    Message(SMI_TRACE_REFCOUNT, add ? DQW_MSG_ADDREF : DQW_MSG_RELEASE, name, reinterpret_cast<unsigned long>(object),
            count);
}

int SMI_TRACE::IsEnabled(unsigned long mask) { return (mask & flags_) != 0; }

void SMI_TRACE::Write(const char* text)
{
    if (flags_ & SMI_TRACE_CONSOLE)
        os_console_puts(text);
    if (log_ != INVALID_HANDLE_VALUE) {
        EnterCriticalSection(&lock_);
        DWORD written = 0;
        WriteFile(log_, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
        LeaveCriticalSection(&lock_);
    }
}

void SMI_TRACE::WriteIndent()
{
    for (long i = 0; i < indent_; ++i)
        Write("  ");
}

void SMI_TRACE::Printf(unsigned long mask, const char* format, ...)
{
    if (!IsEnabled(mask) || !format)
        return;
    char line[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    WriteIndent();
    Write(line);
}

void SMI_TRACE::Message(unsigned long mask, long id, ...)
{
    va_list arguments;
    va_start(arguments, id);
    MessageV(mask, id, arguments);
    va_end(arguments);
}

void SMI_TRACE::MessageV(unsigned long mask, long id, va_list arguments)
{
    if (!IsEnabled(mask))
        return;
    char format[kMessageTextSize];
    char line[kLineSize];
    if (smi_message_text(id & 0xFFFF, format, sizeof format))
        vsnprintf(line, sizeof line, format, arguments);
    else
        snprintf(line, sizeof line, "************* Could not find trace message (%d) *****************\n",
                 static_cast<int>(id));
    WriteIndent();
    Write(line);
}

void SMI_TRACE::HexDump(unsigned long mask, const void* address, unsigned long size)
{
    if (!IsEnabled(mask))
        return;
    const bool console = (flags_ & SMI_TRACE_CONSOLE) != 0;
    EnterCriticalSection(&lock_);
    if (console)
        os_console_lock();
    char line[kLineSize];
    WriteIndent();
    snprintf(line, sizeof line, "\r\nHexdump 0x%lx for %u bytes\r\n", reinterpret_cast<unsigned long>(address),
             static_cast<unsigned>(size));
    Write(line);
    const unsigned char* bytes = static_cast<const unsigned char*>(address);
    for (unsigned long at = 0; bytes && at < size; at += 16) {
        const unsigned long run = size - at < 16 ? size - at : 16;
        char* out = line;
        for (unsigned long i = 0; i < 16; ++i)
            *out++ = i < run ? (is_plain(bytes[at + i]) ? static_cast<char>(bytes[at + i]) : '.') : ' ';
        for (unsigned long i = 0; i < run; ++i)
            out += sprintf(out, " %02x", bytes[at + i]);
        strcpy(out, "\r\n");
        WriteIndent();
        Write(line);
    }
    if (console)
        os_console_unlock();
    LeaveCriticalSection(&lock_);
}

int SMI_TRACE::Indent(unsigned long mask)
{
    if (!IsEnabled(mask))
        return 0;
    InterlockedIncrement(&indent_);
    return 1;
}

int SMI_TRACE::Outdent(unsigned long mask)
{
    if (!IsEnabled(mask))
        return 0;
    InterlockedDecrement(&indent_);
    return 1;
}

void SMI_TRACE::CloseFiles()
{
    EnterCriticalSection(&lock_);
    if (log_ != INVALID_HANDLE_VALUE)
        CloseHandle(log_);
    if (activity_ != INVALID_HANDLE_VALUE)
        CloseHandle(activity_);
    log_ = activity_ = INVALID_HANDLE_VALUE;
    QwHeap_free(log_name_);
    QwHeap_free(activity_name_);
    log_name_ = activity_name_ = nullptr;
    LeaveCriticalSection(&lock_);
}

long SMI_TRACE::SetOptions(const char* text)
{
    CloseFiles();
    QwHeap_free(options_);
    options_ = heap_copy(text);
    flags_ = 0;
    unsigned long flags = 0;
    bool parsed = true;
    if (text) {
        qwstg_context* context = qwstg_begin(0);
        shtokenizer* tokens = context ? shtokenInit(context, nullptr, text) : nullptr;
        parsed = tokens && parse_options(tokens, context, flags, log_name_, activity_name_);
        shtokenEnd(tokens);
        if (context)
            qwstg_end(context);
    }
    flags_ = flags;
    if (flags_ & SMI_TRACE_CONSOLE)
        os_console_init();
    EnterCriticalSection(&lock_);
    if (log_name_)
        log_ = create_log(log_name_);
    if (activity_name_)
        activity_ = create_log(activity_name_);
    LeaveCriticalSection(&lock_);
    return parsed ? SMI_S_OK : SMI_E_FAIL;
}
