/* The driver call, the interface's own failures, the message texts and the owned texts of a
 * block; the small operations that only pass the block on or read its status. */
#include <stdio.h>
#include <string.h>
#include "database/dbi/internal.h"
#include "database/dbi/messages.h"
#include "foundation/foundation.h"
#include "foundation/foundation.h"

namespace qw::dbi {

volatile long g_thread_safe = 0;

namespace {

struct MessageRow {
    long id;
    const char* text;
};
constexpr MessageRow kMessages[] = {
#define DBI_MESSAGE_ROW(id, text) {id, text},
    DBI_MESSAGE_TABLE(DBI_MESSAGE_ROW)
#undef DBI_MESSAGE_ROW
};

} // namespace

const char* message_text(long id, char* buffer, size_t size)
{
    if (size == 0)
        return buffer;
    buffer[0] = 0;
    /* the message table first (the string table is made from it): where one module carries the
       resources of several subsystems, as a test program does, another's string of the same
       number must not stand in for ours */
    for (const MessageRow& row : kMessages)
        if (row.id == id) {
            copy_text(buffer, size, row.text);
            return buffer;
        }
    LoadStringA(os_get_instance(), static_cast<UINT>(id), buffer, static_cast<int>(size));
    return buffer;
}

void fail(DBI_SESSION* s, long message_id, const char* arg)
{
    char text[512];
    message_text(message_id, text, sizeof text);
    if (arg != nullptr && strstr(text, "%s") != nullptr) {
        char formatted[768];
        snprintf(formatted, sizeof formatted, text, arg);
        copy_text(s->message, sizeof s->message, formatted);
    } else {
        copy_text(s->message, sizeof s->message, text);
    }
    s->status = DBI_STATUS_INTERFACE;
    s->return_code = DBI_RC_ERROR;
}

void call(DBI_SESSION* s, long request)
{
    s->request = request;
    if (s->entry == nullptr) {
        fail(s, DBI_MSG_NOT_SUPPORTED, s->dbms);
        return;
    }
    reinterpret_cast<DBI_ENTRY>(s->entry)(s);
}

char* dup(DBI_SESSION* s, const char* text)
{
    return text ? qwstg_strdup(s->storage, text, nullptr) : nullptr;
}

void set_text(DBI_SESSION* s, char*& field, const char* text)
{
    char* copy = dup(s, text);
    free_text(s, field);
    field = copy;
}

void free_text(DBI_SESSION* s, char*& field)
{
    if (field != nullptr)
        qwstg_fee(s->storage, field);
    field = nullptr;
}

void copy_text(char* dst, size_t size, const char* src)
{
    if (size == 0)
        return;
    size_t n = 0;
    const bool dbcs = IsDBCS() != 0;
    while (src[n] != 0) {
        size_t step = (dbcs && IsDBCSLeadByte(static_cast<BYTE>(src[n])) && src[n + 1] != 0) ? 2 : 1;
        if (n + step > size - 1)
            break;
        n += step;
    }
    memcpy(dst, src, n);
    dst[n] = 0;
}

bool same_name(const char* a, const char* b)
{
    return CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a, -1, b, -1) == CSTR_EQUAL;
}

} // namespace qw::dbi

using namespace qw::dbi;

long QWAPI DBI_ErrorSQL(DBI_SESSION* session)
{
    return is_error(session) ? 1 : 0;
}

const char* QWAPI DBI_LoadString(long id)
{
    static char buffer[250];
    return message_text(id, buffer, sizeof buffer);
}

long QWAPI DBI_AttrInfo(DBI_SESSION* session)
{
    call(session, session->request);
    return 0;
}

long QWAPI DBI_DatabaseInfo(DBI_SESSION* session)
{
    call(session, session->request);
    return 0;
}

long QWAPI DBI_ThreadSafeEnabled(long* flag)
{
    if (flag != nullptr)
        *flag = g_thread_safe;
    return 0;
}

long QWAPI DBI_FreeMem(DBI_SESSION* session, void* block)
{
    if (session != nullptr && block != nullptr)
        qwstg_fee(session->storage, block);
    return 0;
}
