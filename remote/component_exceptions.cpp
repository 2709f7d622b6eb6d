// Exceptions of component calls: on the serving side a thrown object becomes a user exception (its
// repository id and members) or a CORBA system-exception status, and a runtime error becomes the
// user exception "IDL:ZVK/QWUserException:1.0" with its six fields in one message; on the calling
// side the reply's status and what follows become an error record and an exception object of the
// right class, which the connection driver raises in the calling script.
#include "remote/appserver.h"
#include "remote/component_marshaller.h"

#include <mbstring.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "sessions/sessions.h"

namespace {

// This code and the next are compared with the high 16 bits of a class handle in descends_from.
// WriteException tests this one first, so kSystemExceptionClass matters only for objects that also
// descend from this class.
constexpr unsigned short kRuntimeErrorClass = 16631;
constexpr unsigned short kSystemExceptionClass = 16634;
/* The component log's lines of an exception a served routine threw. */
constexpr char kLogSystemException[] = "CORBA System Exception in QW Component: %s";
constexpr char kLogRuntimeError[] = "Runtime Error in QW Component: %s";
// This and the two numbers after it select the text that _rt_build_error_struct fills with one
// argument: the operation, the repository id or the exception's text name.
constexpr long kErrExternalCall = 20535;
constexpr long kErrUserException = 20593;   // "CORBA User Exception: %s"
constexpr long kErrSystemException = 20594; // "CORBA System Exception: %s"
// ReadException recognises this id by the lowercased part "qwuserexception" alone. Renaming it
// here without changing that search would send runtime errors down the path for user classes.
const char kQwUserExceptionId[] = "IDL:ZVK/QWUserException:1.0";

/* By status code: the error text name and the script class of the exception object. */
struct ExceptionRow {
    const char* text_name;
    const char* class_name;
};
// The row index is the status code that crosses the wire: CorbaExceptionCode turns a class name
// into an index and ReadException turns the index back into a row. Inserting or moving a row
// changes the meaning of the codes after it for the other side.
const ExceptionRow kExceptions[] = {
    {"DUMMY_ENTRY", "DUMMY_ENTRY"},
    {"CORBA_USER_EXCEPTION", "CORBAUserException"},
    {"CORBA_BAD_CONTEXT", "CORBABadContext"},
    {"CORBA_BAD_INV_ORDER", "CORBABadInvOrder"},
    {"CORBA_BAD_PARAM", "CORBABadParam"},
    {"CORBA_BAD_OPERATION", "CORBABadOperation"},
    {"CORBA_BAD_TYPECODE", "CORBABadTypecode"},
    {"CORBA_COMM_FAILURE", "CORBACommFailure"},
    {"CORBA_DATA_CONVERSION", "CORBADataConversion"},
    {"CORBA_FREE_MEM", "CORBAFreeMem"},
    {"CORBA_IMP_LIMIT", "CORBAImpLimit"},
    {"CORBA_INTERNAL", "CORBAInternal"},
    {"CORBA_INTF_REPOS", "CORBAIntfRepos"},
    {"CORBA_INV_FLAG", "CORBAInvFlag"},
    {"CORBA_INV_IDENT", "CORBAInvIdent"},
    {"CORBA_INV_OBJREF", "CORBAInvObjref"},
    {"CORBA_INVALID_TRANSACTION", "CORBAInvalidTransaction"},
    {"CORBA_INITIALIZE", "CORBAInitialize"},
    {"CORBA_MARSHAL", "CORBAMarshal"},
    {"CORBA_NO_IMPLEMENT", "CORBANoImplement"},
    {"CORBA_NO_MEMORY", "CORBANoMemory"},
    {"CORBA_NO_RESOURCES", "CORBANoResources"},
    {"CORBA_NO_RESPONSE", "CORBANoResponse"},
    {"CORBA_NO_PERMISSION", "CORBANoPermission"},
    {"CORBA_OBJ_ADAPTER", "CORBAObjAdapter"},
    {"CORBA_OBJECT_NOT_EXIST", "CORBAObjectNotExist"},
    {"CORBA_PERSIST_STORE", "CORBAPersistStore"},
    {"CORBA_TRANSACTION_REQUIRED", "CORBATransactionRequired"},
    {"CORBA_TRANSACTION_ROLLEDBACK", "CORBATransactionRolledback"},
    {"CORBA_TRANSIENT", "CORBATransient"},
    {"CORBA_UNKNOWN", "CORBAUnknown"},
};
// The lookups below use the literal 30 both as their upper bound and as the unknown code, so a
// change in the number of rows must change them too.
static_assert(sizeof kExceptions / sizeof kExceptions[0] == 31, "codes 0 to 30");

/* Whether the object's class is, or descends from, the system class of the code. */
bool descends_from(obthis*, OB_RTINST* object, unsigned short code)
{
    // The depth limit ends the walk after 64 classes, so a looped or damaged ancestor chain cannot
    // hang the call.
    int depth = 0;
    for (OB_RUNTIME_CLASS* c = ob_get_rtinst_class_ref(object); c && depth < 64; c = c->ancestor, ++depth)
        if ((c->class_handle >> 16) == code)
            return true;
    return false;
}

// Null covers a failed read, a null field and a field that is not a string. Otherwise the result
// points at the value itself, not at a copy.
const char* field_text(OB_RTINST* object, obthis* s, unsigned long index)
{
    OT_DATA_NODE field = {};
    if (object->getField(index, &field) < 0 || ot_node_is_null(&field) || field.type != OT_TYPE_STRING)
        return nullptr;
    return static_cast<const char*>(ot_get_valptr(s, &field));
}

// A field that cannot be read or is null gives 0, which callers cannot tell from a stored 0.
long field_long(OB_RTINST* object, obthis* s, unsigned long index)
{
    OT_DATA_NODE field = {};
    if (object->getField(index, &field) < 0 || ot_node_is_null(&field))
        return 0;
    return ot_get_long_value(s, &field);
}

// The size includes the terminating zero. The result is null when the session cannot allocate, and
// the record then carries a null text.
char* session_copy(obthis* s, const std::string& text)
{
    char* copy = ob_alloc_string(s, static_cast<unsigned long>(text.size() + 1));
    if (copy)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

}  // namespace

namespace qw::remote {

// The search starts at 1 to pass over the dummy row and ignores case: "corbamarshal" gives 18. A
// null or unlisted name keeps 30, the unknown code, and the return value is 0 either way.
long CorbaExceptionCode(const char* class_name, long* code)
{
    *code = 30;
    for (long i = 1; class_name && i <= 30; ++i) {
        if (_mbsicmp(reinterpret_cast<const unsigned char*>(class_name),
                     reinterpret_cast<const unsigned char*>(kExceptions[i].class_name)) == 0) {
            *code = i;
            break;
        }
    }
    return 0;
}

// Code 0 and codes outside the table give null, so the dummy row is never handed out.
const char* corba_exception_class(long code) { return code >= 1 && code <= 30 ? kExceptions[code].class_name : nullptr; }
const char* corba_exception_text_name(long code) { return code >= 1 && code <= 30 ? kExceptions[code].text_name : nullptr; }

/* The message of the runtime-error user exception: six fields, each followed by ";", a missing
 * name written as one blank. */
std::string runtime_error_message(const RT_ERROR_STRUCT* e)
{
    auto name = [](const char* text) { return std::string(text && *text ? text : " "); };
    char numbers[32];
    std::string message = std::string(e->text ? e->text : "") + ";";
    snprintf(numbers, sizeof numbers, "%u;%u;", static_cast<unsigned>(e->number), static_cast<unsigned>(e->line));
    message += numbers;
    message += name(e->window) + ";" + name(e->object) + ";" + name(e->routine) + ";";
    return message;
}

/* The runtime-error hook of a served call: reports the error to the waiting caller as the
 * runtime-error user exception. */
void ReportComponentRuntimeError(ZOR_MARSHALING* m, RT_ERROR_STRUCT* error, long* handled, long* reported)
{
    *handled = 1;
    *reported = 1;
    // Both flags are already set here, so the caller sees the error as handled and reported even
    // on the early return below, which writes nothing to the stream.
    obthis* s = m->s;
    if (!s || (s->flags & OB_FLAG_RAW_ERRORS))
        return;
    // Ownership: "own" is set only for a record obtained here and is freed at the end. The
    // caller's record is borrowed and must not be freed, since WriteException passes one from its
    // stack.
    RT_ERROR_STRUCT* own = nullptr;
    RT_ERROR_STRUCT* record = error;
    if (!record || !record->text || !*record->text) {
        // Without a text in the given record, the session's current error is tried. If that has no
        // text either, it is freed and a general external-call error naming the operation takes
        // its place.
        own = _rt_get_current_error_struct(s, s);
        if (!own || !own->text || !*own->text) {
            if (own)
                rt_free_error_struct(s, own);
            own = _rt_build_error_struct(s, kErrExternalCall, m->operation ? m->operation : "");
        }
        record = own;
    }
    // Only a caller that waits for a reply can receive the exception; for others the record is
    // just released. The id goes before the message because ReadException reads them in that
    // order.
    if (record && m->wait && m->stream) {
        const std::string message = runtime_error_message(record);
        ZorStream* st = m->stream;
        st->ops->begin_user_exception(st);
        st->ops->write_string(st, kQwUserExceptionId, 0);
        st->ops->write_string(st, message.c_str(), static_cast<unsigned long>(message.size()));
        st->status = ZOR_USER_EXCEPTION;
    }
    if (own)
        rt_free_error_struct(s, own);
}

}  // namespace qw::remote

long ZOR_MARSHALING::WriteException(OB_RTINST* object)
{
    if (!object || !stream)
        return 0;
    const char* class_name = nullptr;
    object->getClassName(&class_name);
    // Any object outside the runtime-error family travels as a user exception with its own id and
    // members. Package "sales" and class "n_ex" give "IDL:sales/n_ex:1.0", the form that
    // ReadException takes apart again.
    if (!descends_from(s, object, kRuntimeErrorClass)) {
        const char* package = nullptr;
        if (context)
            context->GetPackageName(&package);
        char id[512];
        snprintf(id, sizeof id, "IDL:%s/%s:1.0", package ? package : "", class_name ? class_name : "");
        stream->ops->begin_user_exception(stream);
        stream->ops->write_string(stream, id, 0);
        WriteStructure(object, 1);  // its failures are not reported further
        stream->status = ZOR_USER_EXCEPTION;
        return 0;
    }
    // A system exception is reported by its status code alone; no id or members are written. A
    // descendant whose own name is not in the table goes out as 30.
    if (descends_from(s, object, kSystemExceptionClass)) {
        long code = 30;
        qw::remote::CorbaExceptionCode(class_name, &code);
        stream->status = code;
        QWZorLog(kLogSystemException, class_name ? class_name : "");
        return 0;
    }
    // The record lives on the stack and its texts point into the object's fields, so it is valid
    // only while the object is. The fields are not in record order: 1 is the text, 2 to 4 the
    // names, 5 the line and 6 the number.
    RT_ERROR_STRUCT record = {};
    record.session = s;
    record.text = const_cast<char*>(field_text(object, s, 1));
    record.number = static_cast<unsigned short>(field_long(object, s, 6));
    record.line = static_cast<unsigned short>(field_long(object, s, 5));
    record.window = const_cast<char*>(field_text(object, s, 2));
    record.object = const_cast<char*>(field_text(object, s, 3));
    record.routine = const_cast<char*>(field_text(object, s, 4));
    long handled = 0;
    long reported = 0;
    qw::remote::ReportComponentRuntimeError(this, &record, &handled, &reported);
    QWZorLog(kLogRuntimeError, record.text ? record.text : "");
    return 0;
}

long ZOR_MARSHALING::ReadException()
{
    // The status is kept in a local because the stream's own is cleared before the reads; every
    // later choice must use "code". Zero means there is no exception, and nothing is read or
    // changed.
    long code = stream->status;
    if (code == 0)
        return 0;
    stream->status = 0;
    char* id = nullptr;
    unsigned long length = 0;
    stream->ops->read_string(stream, &id, &length);
    const std::string x = id ? id : "";
    // The string came from the stream, so it goes back through the library's own free, after its
    // text has been copied.
    orb->ZorMemory__free(id, 1);
    RT_ERROR_STRUCT* record = nullptr;
    OB_RTINST* exception = nullptr;
    if (code == ZOR_USER_EXCEPTION) {
        std::string lower = x;
        for (char& c : lower)
            c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (lower.find("qwuserexception") != std::string::npos) {
            char* text = nullptr;
            stream->ops->read_string(stream, &text, &length);
            std::string message = text ? text : "";
            orb->ZorMemory__free(text, 1);
            std::vector<std::string> fields;
            size_t start = 0;
            // Empty pieces are skipped, while a blank one counts as a field. The closing ";" moves
            // start to the end of the message, which ends the loop without a seventh field.
            while (start < message.size()) {
                const size_t end = message.find(';', start);
                const size_t stop = end == std::string::npos ? message.size() : end;
                if (stop > start)
                    fields.push_back(message.substr(start, stop - start));
                start = stop + 1;
            }
            // Padding to six makes the fixed indexes below valid for a short message; missing
            // names become empty texts and missing numbers 0.
            fields.resize(6);
            record = static_cast<RT_ERROR_STRUCT*>(qwstg_alc(s->storage, sizeof(RT_ERROR_STRUCT), s->lvalue_pool));
            if (record) {
                memset(record, 0, sizeof *record);
                record->session = s;
                record->text = session_copy(s, fields[0]);
                record->number = static_cast<unsigned short>(strtoul(fields[1].c_str(), nullptr, 10));
                record->line = static_cast<unsigned short>(strtoul(fields[2].c_str(), nullptr, 10));
                record->window = session_copy(s, fields[3]);
                record->object = session_copy(s, fields[4]);
                record->routine = session_copy(s, fields[5]);
                exception = rt_create_error_exception(s, record, nullptr);
            }
        } else {
            // This general record is built even when the user's class is found. It then
            // accompanies that object, and otherwise the fallback exception is made from it.
            record = _rt_build_error_struct(s, kErrUserException, x.c_str());
            // IDL:Module/Name:1.0: the scoped name is the second ":" field.
            std::string scoped;
            const size_t first = x.find(':');
            if (first != std::string::npos) {
                const size_t second = x.find(':', first + 1);
                scoped = x.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
            }
            std::string joined = scoped;
            for (char& c : joined)
                if (c == '/')
                    c = '_';
            const size_t slash = scoped.rfind('/');
            const std::string last = slash == std::string::npos ? scoped : scoped.substr(slash + 1);
            // "IDL:sales/n_ex:1.0" is tried as "sales_n_ex" and then as "n_ex". The first name
            // that can be created ends the search, even if reading its members fails.
            for (const std::string& name : {joined, last}) {
                OB_RTINST* probe = nullptr;
                if (name.empty() || rt_create_obinst(s, name.c_str(), &probe) != 1 || !probe)
                    continue;
                unsigned short group_id = 0xFFFF;
                unsigned short class_id = OT_NO_CLASS;
                ob_get_rtinst_class_id(s, probe, &group_id, &class_id);
                // The probe serves only to turn the name into class and group ids; the object
                // handed on comes from ReadStructure.
                ob_destroy_obinst(s, probe);
                OT_DATA_NODE node = {0, static_cast<unsigned short>(OT_FLAGS_NULL_APART | OT_FLAG_AUTOINST), class_id};
                if (ReadStructure(&node, 1, 0, &group_id) == 0)
                    exception = static_cast<OB_RTINST*>(ot_node_ptr(&node));
                break;
            }
            // Reached with no object when neither name could be created or the members could not
            // be read, so the script still gets an exception carrying the id.
            if (!exception && record)
                exception = rt_create_error_exception(s, record, nullptr);
        }
    } else {
        // The limit must come before the table is indexed: a status of 500 or -1 becomes 30 and is
        // raised as CORBAUnknown.
        if (code > 30 || code < 1)
            code = 30;  // a status beyond the table is reported as unknown
        record = _rt_build_error_struct(s, kErrSystemException, kExceptions[code].text_name);
        if (record)
            exception = rt_create_error_exception(s, record, kExceptions[code].class_name);
    }
    // The error of an earlier reply is freed before it is replaced. The new record is not freed
    // here: it belongs to raised_error from now on.
    if (raised_error)
        rt_free_error_struct(s, raised_error);
    raised_error = record;
    raised_exception = exception;
    reply_received = true;
    return 0;
}
