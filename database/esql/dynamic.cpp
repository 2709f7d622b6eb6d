// Dynamic SQL: PREPARE into a staging area, DESCRIBE into a description area, EXECUTE of a
// staging area (its values always written as literals), OPEN and EXECUTE of a staging area's
// cursor or procedure with host variables or a description area, and FETCH into a description
// area.
// Relies on the statement machinery, the cursor statements and the description area's arrays.
#include <string.h>

#include "database/esql/cursor_statements.h"
#include "database/esql/description_area.h"

namespace qw::esql {

namespace {

// The transaction object of a staging area: 20502 for a null area, 20520 without a transaction.
OB_RTINST* staged_transaction(obthis* s, OB_RTINST* staging, long* error)
{
    *error = 0;
    // The null area is tested first because object_field below reads through it. Callers return
    // what rt_error answered unchanged.
    if (!staging) {
        *error = rt_error(s, kNullObject);
        return nullptr;
    }
    // rtdb_prepare stores this field only after the connection has been resolved, so an area on
    // which no PREPARE got that far is refused here.
    OB_RTINST* t = object_field(s, staging, RTDB_SA_TRANSACTION);
    if (!t)
        *error = rt_error(s, kNotPrepared);
    return t;
}

// True when the text starts with insert, update or delete in upper or lower case, after blanks and
// opening parentheses. For "  (Insert into t" the scan stops at i = 3 and the six characters from
// there match. Only a prefix is compared, and one length serves because the three words all have
// six letters. open_dynamic hands the negated answer to open_entry.
bool is_dml(const std::string& text)
{
    size_t i = text.find_first_not_of(" \t\r\n(");
    // Text that is empty or holds nothing but skipped characters gives npos, which must not be
    // used as an offset below.
    if (i == std::string::npos)
        return false;
    for (const char* word : {"insert", "update", "delete"})
        if (text.size() - i >= 6 && _strnicmp(text.c_str() + i, word, 6) == 0)
            return true;
    return false;
}

// Copies the nodes themselves, not what they point to, so the host variables' data must outlive
// the returned vector.
std::vector<OT_DATA_NODE> values_of(const std::vector<HostVar>& vars)
{
    std::vector<OT_DATA_NODE> values;
    for (const HostVar& v : vars)
        values.push_back(*v.node);
    return values;
}

// The input values a description area gives: field 1 of them, each from the array of its type.
std::vector<OT_DATA_NODE> area_inputs(obthis* s, OB_RTINST* area)
{
    std::vector<OT_DATA_NODE> values;
    const long count = ob_get_int_field(s, area, RTDB_DA_INPUTS);
    for (long i = 1; i <= count; ++i) {
        const OT_DATA_NODE* type = area_item(s, area, RTDB_DA_INPUT_TYPES, static_cast<unsigned long>(i));
        // The code is the signed low word of the type entry; an absent or null entry counts as 0,
        // which has no value array. Code 6 (string) selects field 2 + 6 = 8.
        const long code = type && !ot_node_is_null(type) ? static_cast<short>(type->data & 0xFFFF) : 0;
        const OT_DATA_NODE* v =
            code ? area_item(s, area, RTDB_DA_INPUT_BASE + code, static_cast<unsigned long>(i)) : nullptr;
        // A position without a usable value still contributes a null string, so later values keep
        // their marker positions and the size still equals field 1.
        values.push_back(v ? *v : OT_DATA_NODE{0, OT_FLAGS_NULL_APART, OT_TYPE_STRING});
    }
    return values;
}

// Shared by the four OPEN and EXECUTE procedure entries, which differ only in kind and in where
// the values come from. Null objects and an unprepared area raise a runtime error; the refusals
// further down return 1 and leave their message in the transaction's status.
long open_dynamic(obthis* s, unsigned long stmt, OB_RTINST* staging, void* cursor, long kind,
                  const std::vector<OT_DATA_NODE>& values)
{
    long error = 0;
    OB_RTINST* transaction = staged_transaction(s, staging, &error);
    if (!transaction)
        return error;
    if (!cursor)
        return rt_error(s, kNullObject);
    Descriptor cursor_d = Descriptor::at_record(s, cursor);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const std::string text = text_field(s, staging, RTDB_SA_TEXT);
    const std::string name = cursor_d.name();
    if (find_cursor(c, name.c_str(), cursor_d.scope(), kind)) {
        fail(s, transaction, kind == RTDB_KIND_PROCEDURE ? RTDB_MSG_PROCEDURE_EXECUTED : RTDB_MSG_CURSOR_OPEN);
        return 1;
    }
    // The markers are counted afresh from the text, not read from RTDB_SA_MARKERS. Two markers
    // with one value stop here, before anything is opened.
    if (count_markers(text, c->dq_literals != 0) != static_cast<long>(values.size())) {
        fail(s, transaction, RTDB_MSG_MARKER_MISMATCH);
        return 1;
    }
    if (open_entry(s, c, transaction, cursor_d, kind, text, nullptr, {}, &values, !is_dml(text))) {
        // The columns of a dynamic statement are known only once it is open, so the count written
        // into the cursor's descriptor comes from the new entry's binds. The calling statement's
        // own count is the fallback when no entry is found.
        RTDB_CURSOR* entry = find_cursor(c, name.c_str(), cursor_d.scope(), kind);
        const Descriptor d = Descriptor::at_reference(s, stmt);
        cursor_d.set_columns(static_cast<unsigned short>(entry ? entry->bind_count : d.columns()));
    }
    return 1;
}

}  // namespace

}  // namespace qw::esql

using namespace qw::esql;

QW_EXTERN_C_BEGIN

long QWAPI rtdb_prepare(obthis* s, OB_RTINST* staging, const char* text, OB_RTINST* transaction)
{
    if (!s)
        return 0;
    if (!staging || !transaction)
        return rt_error(s, kNullObject);
    // Resolving comes before the area is touched, so a PREPARE on an unconnected transaction
    // leaves the earlier text, count and transaction in place.
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const std::string statement = text ? text : c->blank_text;
    // The count must be stored along with its text: rtdb_describe and rtdb_executedyn use this
    // field and do not count again.
    ob_set_int_field(s, staging, RTDB_SA_MARKERS, count_markers(statement, c->dq_literals != 0));
    set_text_field(s, staging, RTDB_SA_TEXT, statement.c_str());
    ob_set_obinst_field(s, staging, RTDB_SA_TRANSACTION, transaction);
    succeed(s, transaction);
    return 1;
}

// Inputs are described from the marker count saved by PREPARE, without asking the driver; outputs
// come from the driver's column list.
long QWAPI rtdb_describe(obthis* s, OB_RTINST* staging, OB_RTINST* area)
{
    if (!s)
        return 0;
    long error = 0;
    OB_RTINST* transaction = staged_transaction(s, staging, &error);
    if (!transaction)
        return error;
    if (!area)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const long markers = ob_get_int_field(s, staging, RTDB_SA_MARKERS);
    ob_set_int_field(s, area, RTDB_DA_INPUTS, markers);
    // A negative count would become a huge size in the cast, so it is raised to 0.
    resize_inputs(s, area, static_cast<unsigned long>(markers > 0 ? markers : 0));
    DBI_SESSION* session = c->session;
    long outputs = 0;
    bool failed = false;
    std::vector<long> types;
    // A driver that cannot describe output is not an error: outputs stays 0 and the call still
    // ends in succeed.
    if (ask(session, DBIREQ_CAN_DESCRIBE_OUTPUT)) {
        // Cleared first, so that a non-zero status afterwards belongs to this request.
        session->status = 0;
        DBI_DescribeOutput(session, text_field(s, staging, RTDB_SA_TEXT));
        if (session->status == 0) {
            // The codes are copied out here because the column list is cleaned up before the area
            // is filled.
            for (shlist_node* n = session->columns ? session->columns->first : nullptr; n; n = n->next)
                types.push_back(parameter_type_of(static_cast<DBI_COLUMN*>(n->data)->type));
            outputs = static_cast<long>(types.size());
        } else {
            failed = true;
            rtdb_check_status(s, session, transaction, 0);
        }
        DBI_CleanUpColumnList(session);
    }
    // A failure keeps the driver's code; otherwise the status is zeroed, so nothing the cleanup
    // call left there lingers in the session.
    session->status = failed ? session->status : 0;
    ob_set_int_field(s, area, RTDB_DA_OUTPUTS, outputs);
    resize_outputs(s, area, static_cast<unsigned long>(outputs));
    for (size_t i = 0; i < types.size(); ++i)
        if (OT_DATA_NODE* item = area_item(s, area, RTDB_DA_OUTPUT_TYPES, static_cast<unsigned long>(i + 1))) {
            // types[0] goes to position 1. The null flag must be cleared along with setting the
            // data, because readers such as fnGetDynamicNumber test that flag before using the
            // code.
            item->data = static_cast<unsigned long>(types[i]);
            item->flags = static_cast<unsigned short>(item->flags & ~OT_FLAG_NULL);
        }
    // Skipped after a failure, when rtdb_check_status has already copied the driver's error to the
    // status fields.
    if (!failed)
        succeed(s, transaction);
    return 1;
}

long QWAPI rtdb_executedyn(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* staging)
{
    if (!s)
        return 0;
    long error = 0;
    OB_RTINST* transaction = staged_transaction(s, staging, &error);
    if (!transaction)
        return error;
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const Descriptor d = Descriptor::at_reference(s, stmt);
    const std::vector<HostVar> inputs = host_vars(d, n, vars);
    const std::string text = text_field(s, staging, RTDB_SA_TEXT);
    // This compares with the count saved by rtdb_prepare, before any literal is written into the
    // text.
    if (static_cast<long>(inputs.size()) != ob_get_int_field(s, staging, RTDB_SA_MARKERS)) {
        fail(s, transaction, RTDB_MSG_MARKER_MISMATCH);
        return 1;
    }
    const Substitution sub = substitute_markers(s, c, text, values_of(inputs), 0);
    run_text(s, c, c->session, transaction, sub.text, true, nullptr);
    // The cancel follows whatever run_text's outcome was, since the session belongs to the
    // connection and serves later statements.
    DBI_Cancel(c->session);
    return 1;
}

long QWAPI rtdb_opendyn(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* staging,
                        void* cursor)
{
    if (!s)
        return 0;
    const Descriptor d = Descriptor::at_reference(s, stmt);
    return open_dynamic(s, stmt, staging, cursor, RTDB_KIND_CURSOR, values_of(host_vars(d, n, vars)));
}

long QWAPI rtdb_execdynproc(obthis* s, unsigned long stmt, unsigned long n, OT_DATA_NODE* vars, OB_RTINST* staging,
                            void* procedure)
{
    if (!s)
        return 0;
    const Descriptor d = Descriptor::at_reference(s, stmt);
    return open_dynamic(s, stmt, staging, procedure, RTDB_KIND_PROCEDURE, values_of(host_vars(d, n, vars)));
}

long QWAPI rtdb_opendynwithdesc(obthis* s, unsigned long stmt, void* staging, void* area, void* cursor)
{
    if (!s)
        return 0;
    // The area is tested here because area_inputs reads it while the arguments are built, before
    // open_dynamic checks anything. A null area is therefore reported ahead of a null staging
    // area.
    if (!area)
        return rt_error(s, kNullObject);
    return open_dynamic(s, stmt, static_cast<OB_RTINST*>(staging), cursor, RTDB_KIND_CURSOR,
                        area_inputs(s, static_cast<OB_RTINST*>(area)));
}

long QWAPI rtdb_execdynwithdesc(obthis* s, unsigned long stmt, void* staging, void* area, void* procedure)
{
    if (!s)
        return 0;
    if (!area)
        return rt_error(s, kNullObject);
    return open_dynamic(s, stmt, static_cast<OB_RTINST*>(staging), procedure, RTDB_KIND_PROCEDURE,
                        area_inputs(s, static_cast<OB_RTINST*>(area)));
}

long QWAPI rtdb_fetchwithdesc(obthis* s, unsigned long, void* staging_object, void* area_object, void* cursor)
{
    if (!s)
        return 0;
    auto* staging = static_cast<OB_RTINST*>(staging_object);
    auto* area = static_cast<OB_RTINST*>(area_object);
    long error = 0;
    OB_RTINST* transaction = staged_transaction(s, staging, &error);
    if (!transaction)
        return error;
    if (!area || !cursor)
        return rt_error(s, kNullObject);
    RTDB_CONNECTION* c = rtdb_transaction_resolve(s, transaction, 1);
    if (!c)
        return 1;
    const Descriptor cursor_d = Descriptor::at_record(s, cursor);
    const std::string name = cursor_d.name();
    RTDB_CURSOR* entry = find_cursor(c, name.c_str(), cursor_d.scope(), 0);
    if (!entry) {
        fail(s, transaction, RTDB_MSG_CURSOR_NOT_OPEN);
        return 1;
    }
    // Without binds there are no column types to pick arrays by, so the fetch stops before the
    // area is changed.
    if (!entry->binds) {
        fail(s, transaction, RTDB_MSG_NEEDS_DESCRIPTOR);
        return 1;
    }
    // The outputs are the area's value arrays: one reference per column into the array of its type.
    const unsigned long count = static_cast<unsigned long>(entry->bind_count);
    if (area_count(s, area, RTDB_DA_OUTPUT_TYPES) != count)
        resize_outputs(s, area, count);
    // Both vectors get their full size at once: outputs keeps pointers into refs, and a growing
    // vector would move its elements.
    std::vector<OT_DATA_NODE> refs(count);
    std::vector<HostVar> outputs(count);
    for (unsigned long i = 0; i < count; ++i) {
        const long code = parameter_type_of(entry->binds[i].type);
        if (OT_DATA_NODE* item = area_item(s, area, RTDB_DA_OUTPUT_TYPES, i + 1)) {
            item->data = static_cast<unsigned long>(code);
            item->flags = static_cast<unsigned short>(item->flags & ~OT_FLAG_NULL);
        }
        // A string column (code 6) lands in field 16 + 6 = 22, at the column's own position.
        OT_DATA_NODE* value = area_item(s, area, RTDB_DA_OUTPUT_BASE + code, i + 1);
        const unsigned short type = script_type_of(code);
        if (value)
            value->type = type;
        OT_REFPAK* pack = value ? ot_build_simple_refpak(s, value, OB_NO_GROUP) : nullptr;
        // The cast relies on 4-byte pointers, as do the record offsets asserted in esql.h. Without
        // a value node the entry gets data 0 and no pass flag, and the release loop skips it.
        refs[i] = {reinterpret_cast<unsigned long>(pack), static_cast<unsigned short>(pack ? OT_PASS_BYREF : 0), type};
        outputs[i].node = &refs[i];
    }
    fetch_into(s, c, transaction, cursor_d, outputs, true);
    // The reference packs were built for this call alone, so they are freed whether or not the
    // fetch succeeded.
    for (OT_DATA_NODE& r : refs)
        if (r.data)
            ot_free_refpak(s, static_cast<OT_REFPAK*>(ot_node_ptr(&r)));
    return 1;
}

QW_EXTERN_C_END
