// The SMI error record: an SMI result code turned into the runtime error number and text that the
// client API reports, through the table of codes, runtime messages and detail messages.
// Relies on the runtime message texts of the interpreter and the SMI detail texts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"
#include "remote/smi.h"

namespace {

constexpr size_t kTextSize = 512;
constexpr size_t kLoadSize = 160;
constexpr long kRuntimeBase = 20500;
constexpr long kServiceError = 20550;
constexpr long kGeneralError = 26006;
constexpr long kNoDetail = 0;

struct ErrorRow {
    unsigned long code;
    long runtime_id;
    long detail_id;
};
constexpr ErrorRow kErrors[] = {
    {0x80042001, 20550, 26001}, {0x80042003, 20550, 26002}, {0x80042009, 20550, 26008},
    {0x8004200A, 20550, 26003}, {0x8004200B, 20550, 26004}, {0x8004200C, 20550, 26005},
    {0x8004200E, 20550, 26006}, {0x8004200F, 20550, 26007}, {0x80042010, 20550, 26009},
    {0x80042064, 20550, 26010}, {0x80042065, 20550, 26011}, {0x80042066, 20550, 26012},
    {0x80042067, 20550, 26013}, {0x80042068, 20550, 26014}, {0x80042069, 20550, 26015},
    {0x8004206A, 20550, 26016}, {0x80042011, 20550, 26017}, {0x80042012, 20550, 26018},
    {0x80042131, 20550, 26019}, {0x80042132, 20550, 26019}, {0x80042013, 20550, 26020},
    {0x80042014, 20550, 26021}, {0x80042015, 20550, 26022}, {0x80042016, 20550, 26023},
    {0x80042017, 20592, 26024}, {0x8004200D, 20552, kNoDetail}, {0x80042005, 20553, kNoDetail},
    {0x80042006, 20554, kNoDetail}, {0x80042008, 20555, kNoDetail}, {0x80042002, 20556, kNoDetail},
    {0x80042007, 20557, kNoDetail}, {0x8004206B, 20558, kNoDetail}, {0x80042004, 20562, kNoDetail},
    {0x8004206C, 20575, kNoDetail}, {0x8004206D, 20580, kNoDetail}, {0x8004206E, 20587, kNoDetail},
};
static_assert(sizeof kErrors / sizeof kErrors[0] == 36, "36 rows");

const ErrorRow* find_row(long code)
{
    for (const ErrorRow& row : kErrors)
        if (row.code == static_cast<unsigned long>(code))
            return &row;
    return nullptr;
}

bool runtime_text(long id, char* buffer, size_t size)
{
    rt_message_text(id, buffer, size);
    return buffer[0] != '\0';
}

char* heap_copy(const char* text) { return text ? qwstg_strdup_malloc(text) : nullptr; }

// Formats one argument (a text already formatted) into the runtime text of id.
void format_one(long id, const char* argument, char* out)
{
    char format[kLoadSize];
    if (runtime_text(id, format, sizeof format))
        snprintf(out, kTextSize, format, argument);
    else
        snprintf(out, kTextSize, "<no message found>");
}

}  // namespace

SMI_ERROR_INFO::~SMI_ERROR_INFO()
{
    Clear();
    DeleteCriticalSection(&lock_);
}

void SMI_ERROR_INFO::Replace(long new_code, long new_number, char* new_text, unsigned short new_line, char* new_window,
                             char* new_object, char* new_routine)
{
    EnterCriticalSection(&lock_);
    char* old[] = {text, window, object, routine};
    code = new_code;
    number = new_number;
    text = new_text;
    line = new_line;
    window = new_window;
    object = new_object;
    routine = new_routine;
    LeaveCriticalSection(&lock_);
    for (char* t : old)
        QwHeap_free(t);
}

void SMI_ERROR_INFO::Clear() { Replace(0, 0, nullptr, 0, nullptr, nullptr, nullptr); }

void SMI_ERROR_INFO::Set(long new_code, ...)
{
    va_list arguments;
    va_start(arguments, new_code);
    SetV(new_code, arguments);
    va_end(arguments);
}

void SMI_ERROR_INFO::SetV(long new_code, va_list arguments)
{
    if (new_code >= 0) {
        Replace(new_code, 0, nullptr, 0, nullptr, nullptr, nullptr);
        return;
    }
    char result[kTextSize];
    char format[kLoadSize];
    const ErrorRow* row = find_row(new_code);
    long runtime_id = kServiceError;
    if (!row) {
        char detail[kTextSize];
        if (smi_message_text(kGeneralError, format, sizeof format)) {
            snprintf(detail, sizeof detail, format, static_cast<unsigned long>(new_code));
            format_one(kServiceError, detail, result);
        } else {
            snprintf(result, sizeof result, "<no message found>");
        }
    } else if (row->detail_id != kNoDetail) {
        runtime_id = row->runtime_id;
        char detail[kTextSize];
        if (smi_message_text(row->detail_id, format, sizeof format)) {
            vsnprintf(detail, sizeof detail, format, arguments);
            format_one(runtime_id, detail, result);
        } else {
            snprintf(result, sizeof result, "<no message found>");
        }
    } else {
        runtime_id = row->runtime_id;
        if (runtime_text(runtime_id, format, sizeof format))
            vsnprintf(result, sizeof result, format, arguments);
        else
            snprintf(result, sizeof result, "<no message found>");
    }
    Replace(new_code, runtime_id - kRuntimeBase, heap_copy(result), 0, nullptr, nullptr, nullptr);
}

void SMI_ERROR_INFO::CopyFrom(const RT_ERROR_STRUCT* error)
{
    if (!error) {
        Replace(SMI_E_FAIL, 0, nullptr, 0, nullptr, nullptr, nullptr);
        return;
    }
    Replace(SMI_E_FAIL, error->number, heap_copy(error->text), error->line, heap_copy(error->window),
            heap_copy(error->object), heap_copy(error->routine));
}

void SMI_ERROR_INFO::CopyTo(RT_ERROR_STRUCT* error) const
{
    if (!error)
        return;
    EnterCriticalSection(&lock_);
    error->number = static_cast<unsigned short>(number);
    error->text = text;
    error->line = line;
    error->window = window;
    error->object = object;
    error->routine = routine;
    LeaveCriticalSection(&lock_);
}
