// Field access of the transaction, staging and description objects, the driver's attribute
// questions and the status helpers every statement ends with.
// Relies on the local objects' field interface and the interpreter's message texts.
#include <string.h>

#include "database/esql/internal.h"

namespace qw::esql {

// Moves values in and out of the runtime's objects and records how a statement ended. Outcomes end
// in rtdb_set_status, which fills the code, native, rows and text fields of the transaction: fail
// and succeed call it with mostly fixed values, and rtdb_check_status derives them from a driver
// session's state. Questions to the driver go through ask, which uses the session itself to carry
// request and answer.
const char* text_field(obthis* s, OB_RTINST* object, unsigned long index)
{
    const char* text = static_cast<const char*>(ob_get_ptr_field(s, object, index));
    return text ? text : "";
}

void set_text_field(obthis* s, OB_RTINST* object, unsigned long index, const char* text)
{
    ob_set_ptr_field(s, object, index, text ? qwstg_strdup(s->storage, text, nullptr) : nullptr);
}

long long_field(obthis* s, OB_RTINST* object, unsigned long index) { return ob_get_long_field(s, object, index); }

void set_long_field(obthis* s, OB_RTINST* object, unsigned long index, long value)
{
    ob_set_long_field(s, object, index, value);
}

OB_RTINST* object_field(obthis* s, OB_RTINST* object, unsigned long index)
{
    return ob_get_inst_field(s, object, index);
}

// The answer is zeroed first, so a request the driver leaves unanswered reads as 0. The driver
// call works on the session itself, so code that relies on its status afterwards has to reset it.
uintptr_t ask(DBI_SESSION* session, long request)
{
    session->request = request;
    session->answer = 0;
    DBI_AttrInfo(session);
    return session->answer;
}

void copy_return_data(obthis* s, OB_RTINST* transaction, DBI_SESSION* session)
{
    set_text_field(s, transaction, RTDB_TR_RETURN_DATA, session->return_data ? session->return_data : "");
}

void fail(obthis* s, OB_RTINST* transaction, long string_id)
{
    rtdb_set_status(s, transaction, -1, 0, 0, string_id, nullptr);
}

void succeed(obthis* s, OB_RTINST* transaction, long code)
{
    rtdb_set_status(s, transaction, code, 0, 0, RTDB_MSG_NONE, nullptr);
}

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

void QWAPI rtdb_set_status(obthis* s, OB_RTINST* transaction, long code, long native, long rows, long string_id,
                           const char* text)
{
    if (!s || !transaction)
        return;
    set_long_field(s, transaction, RTDB_TR_CODE, code);
    set_long_field(s, transaction, RTDB_TR_NATIVE, native);
    set_long_field(s, transaction, RTDB_TR_ROWS, rows);
    // An id of 0 selects the caller's own text. RTDB_MSG_NONE skips the lookup, so the empty
    // buffer is stored.
    if (string_id != 0) {
        char buffer[1000] = {};
        if (string_id != RTDB_MSG_NONE)
            rt_message_text(string_id, buffer, sizeof buffer);
        set_text_field(s, transaction, RTDB_TR_TEXT, buffer);
    } else {
        set_text_field(s, transaction, RTDB_TR_TEXT, text ? text : "");
    }
}

long QWAPI rtdb_check_status(obthis* s, DBI_SESSION* session, OB_RTINST* transaction, long want_rows)
{
    if (!session)
        return 1;
    long rows = 0;
    if (session->status == 0 && want_rows) {
        // The row count is a side question: the statement's own status and code are put back, so a
        // failing DBI_Rows does not turn success into failure.
        const int32_t status = session->status, code = session->return_code;
        DBI_Rows(session, &rows);
        session->status = status;
        session->return_code = code;
    } else {
        session->answer = 0;
    }
    if (session->status != 0) {
        // The extra byte keeps the text terminated even when the message fills its whole array.
        char text[DBI_MESSAGE_SIZE + 1] = {};
        memcpy(text, session->message, DBI_MESSAGE_SIZE);
        rtdb_set_status(s, transaction, session->return_code, session->status, 0, 0, text);
        return 1;
    }
    rtdb_set_status(s, transaction, 0, 0, rows, RTDB_MSG_NONE, nullptr);
    return 0;
}

QW_EXTERN_C_END
