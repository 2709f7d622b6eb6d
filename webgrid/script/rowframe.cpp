// nv_remote_rowframe, the class behind every method of the web grid component: one windowless
// grid (an nv_datastore) with the component's configuration, the guard that freezes the grid
// definition, the guard that forbids retrieval, text forms for dates, times, buffers, item states
// and save-as types, a trace through the logging context service, and a transaction vote after
// every call. Its state is a record per script instance, made by the constructor event (or the
// first routine that runs) and dropped by the destructor event.
#include <windows.h>

#include <ctype.h>
#include <stdio.h>

#include <map>
#include <memory>
#include <string>

#include "database/esql/esql.h"
#include "foundation/secrets.h"
#include "objects/instances/local/local.h"
#include "objects/objects.h"
#include "sessions/sessions.h"
#include "webgrid/methods/call_shape.h"
#include "webgrid/script/natives.h"
#include "webgrid/script/retrieval_args.h"
#include "webgrid/script/store_calls.h"

namespace qw::webgrid::script {
namespace {

// Prefix of the component's property names. load_property appends a suffix that starts with a dot,
// such as ".trace" or ".trans.dbms", and looks the whole name up as one environment variable.
constexpr const char* kPropertyPrefix = "com.corvane.Rowframe";
constexpr const char* kStoreClass = "nv_datastore";
constexpr const char* kTransactionClassName = "transaction";
// Applied to the grid after a successful load or Create, since a new definition replaces the
// settings of the one before. On the SRG path it runs twice, once in create and once in
// after_load, with the same values.
constexpr const char* kHtmlModify = "Rowframe.htmlrf='yes' Rowframe.NoUserPrompt='yes'";
// This and kFixedModify are returned as the routine's result text. The text-returning setters use
// empty text for success, so a non-empty sentence like this one is what tells the caller that the
// call was refused.
constexpr const char* kFixedCreate = "Component has been marked as fixed.  Cannot call Create()";
constexpr const char* kFixedModify = "Component has been marked as fixed.  Cannot call Modify()";
constexpr const char* kPasswordMask = "********";
constexpr const char* kNotAColumnName = "SetColumnLink: '%s' is not a column name";
// Blanks per nesting level in the trace: a message written at indent 2 starts with "HTMLRF: " and
// six blanks.
constexpr size_t kIndent = 3;
// Largest row count handed back to the caller, the top of the signed 16-bit range. The trace line
// is written before the clamp, so 40000 rows are traced as 40000 and returned as 32767.
constexpr long kRetrieveLimit = 32767;
// More arguments than this make retrieveex answer -1 before any argument node is built or the grid
// is called.
constexpr size_t kMaxRetrieveArgs = 16;

// The transaction object's fields the seven log-in settings go to, in settrans order (DBMS,
// DBParm, Lock, LogID, LogPass, Database, ServerName).
constexpr unsigned long kTransFields[7] = {RTDB_TR_DBMS,    RTDB_TR_DBPARM,    RTDB_TR_CONNECT_D, RTDB_TR_LOGIN_B,
                                           RTDB_TR_LOGIN_C, RTDB_TR_CONNECT_A, RTDB_TR_LOGIN_A};
// The log-in texts the grid takes from the object (the user and database password among them,
// which the component never sets): empty, not null, in a new object.
constexpr unsigned long kTransTexts[] = {RTDB_TR_DBMS,      RTDB_TR_CONNECT_A, RTDB_TR_CONNECT_B,
                                         RTDB_TR_CONNECT_C, RTDB_TR_LOGIN_B,   RTDB_TR_LOGIN_C,
                                         RTDB_TR_LOGIN_A,   RTDB_TR_CONNECT_D, RTDB_TR_DBPARM};
// Property suffixes after ".trans.", in the same order as kTransFields and Rowframe::trans. The
// three are matched by index alone, so they must be reordered together. Index 4 is the log-in
// password, which construct relies on when it masks the trace.
constexpr const char* kTransNames[7] = {"dbms", "dbparm", "lock", "logid", "logpass", "database", "servername"};

// State of one script instance, from its first routine or event to its destructor event. The grid
// and transaction objects are released in destroy_record, not by this struct's own destructor,
// because releasing them needs a session.
struct Rowframe {
    // The instance this record belongs to. It is the key in Records and the owner passed when the
    // grid and the transaction object are created; no reference is counted for it here.
    OB_RTINST* self = nullptr;
    OB_RTINST* store = nullptr;        // counted reference
    OB_RTINST* transaction = nullptr;  // counted reference
    // `fixed` refuses Create, Modify, SetTrans and a change of definition, but not the setters
    // that go through set_modify. `allowretrieve` is cleared when a report brings its own rows and
    // set again by activate. `didupdate` and `updatefailed` carry the outcome of the last update
    // or action to complete_work. `rfobjectset` and `transactionset` tell whether a definition is
    // loaded and whether it already has its transaction.
    bool fixed = false, serverside = false, trace = false, allowretrieve = true, didupdate = false,
         updatefailed = false, rfobjectset = false, transactionset = false;
    // Configured values read once by construct. The object name, modify string and service classes
    // are kept because initialize_from_declarative applies them again after each successful load.
    std::string sourcefilename, rfobjectname, htmlobjectname, modifystring, serviceclassnames;
    // Configured log-in settings in kTransFields order. An empty trans[0], the DBMS, means no
    // log-in is configured and the other six are ignored.
    std::string trans[7];
    // The library list as it was at construction. Libraries that setrfobject adds later are not
    // written back here.
    std::string default_library_list;
    // Current nesting depth of the trace. It is counted even while tracing is off, and log treats
    // a negative depth as zero.
    long indent = 0;
};

// Records by instance, for the sessions of every thread.
struct Records {
    // Guards the map, not the records in it. A Rowframe is used after the lock is left, so the
    // lock gives no protection to two threads working on the same instance.
    CRITICAL_SECTION lock;
    // Held through unique_ptr so that a record keeps its address for as long as it is in the map,
    // whatever other instances are added or dropped. record_of returns that bare address.
    std::map<OB_RTINST*, std::unique_ptr<Rowframe>> rows;
    Records() { InitializeCriticalSection(&lock); }
};
Records& records()
{
    // A function-local static is initialised once, on first use, even when several threads arrive
    // together, so the critical section is ready before anyone can enter it.
    static Records r;
    return r;
}

OB_RTINST* this_object(obthis* s)
{
    OB_RTINST* o = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &o, &null);
    return null ? nullptr : o;
}

// ---- trace and votes

LoggingContextService* logger()
{
    // Null when there is no logging service or its code is not positive. The transaction service
    // below has a different test: any code but zero counts there, negative ones included.
    auto* l = static_cast<LoggingContextService*>(QW_GetContextService(QW_CONTEXT_LOGGING));
    return l && l->server_code() > 0 ? l : nullptr;
}

TransactionContextService* transaction_server()
{
    auto* t = static_cast<TransactionContextService*>(QW_GetContextService(QW_CONTEXT_TRANSACTION));
    return t && t->server_code() != 0 ? t : nullptr;
}

void log(Rowframe& rf, const std::string& msg)
{
    // Tested before the service is looked up, so an untraced call costs no lookup. The message
    // itself has already been built by the caller, which is why costly texts are fetched behind
    // their own rf.trace test.
    if (!rf.trace)
        return;
    if (LoggingContextService* l = logger())
        l->WriteLog(
            ("HTMLRF: " + std::string(static_cast<size_t>(rf.indent > 0 ? rf.indent : 0) * kIndent, ' ') + msg)
                .c_str());
}
void log_enter(Rowframe& rf, const std::string& msg)
{
    // Written before the depth is raised, while log_exit lowers the depth before writing, so the
    // two lines of one routine stand at the same indent and everything traced between them is
    // three blanks deeper.
    log(rf, "Entering " + msg);
    ++rf.indent;
}
void log_exit(Rowframe& rf, const std::string& msg)
{
    --rf.indent;
    log(rf, "Exiting " + msg);
}

void continue_work(Rowframe& rf, bool allow_commit)
{
    // Without a transaction service the vote is skipped silently, and nothing is traced either. A
    // routine that calls others, such as create calling modify, votes once for each of them and
    // once more for itself.
    TransactionContextService* t = transaction_server();
    if (!t)
        return;
    log(rf, allow_commit ? "EnableCommit()" : "DisableCommit()");
    if (allow_commit)
        t->EnableCommit();
    else
        t->DisableCommit();
}

void complete_work(Rowframe& rf)
{
    // Final vote for a page, cast by generate in place of continue_work.
    TransactionContextService* t = transaction_server();
    if (!t)
        return;
    // A failed update is tested first, so it aborts even when state is kept on the server. Next,
    // kept state without an update votes EnableCommit, which allows a commit without declaring the
    // work finished. What remains, such as a successful update with serverside on, ends in
    // SetComplete.
    if (rf.updatefailed) {
        log(rf, "SetAbort()");
        t->SetAbort();
    } else if (rf.serverside && !rf.didupdate) {
        log(rf, "EnableCommit()");
        t->EnableCommit();
    } else {
        log(rf, "SetComplete()");
        t->SetComplete();
    }
}

// ---- small helpers

std::string escape_quotes(const std::string& in)
{
    std::string out;
    // One pass over the input, so tildes put in as escapes are not escaped again: a~b'c becomes
    // a~~b~'c. Both kinds of quote are escaped because callers wrap values in either one.
    for (char c : in) {
        if (c == '~')
            out += "~~";
        else if (c == '"')
            out += "~\"";
        else if (c == '\'')
            out += "~'";
        else
            out += c;
    }
    return out;
}

// A caller's text as the value of a Modify statement: its quotes and tildes escaped, and its
// control characters put out as blanks first. A TAB in an attribute's value starts the
// attribute's expression, and these values come from the page's request (a browser's name, a
// link, an object name), which may never become an expression.
std::string modify_value(const std::string& in)
{
    std::string plain = in;
    // The cast matters where char is signed: a byte such as 0xE9 would be negative, count as less
    // than 0x20 and be blanked. With it only 0x00 to 0x1F change, so "a<TAB>b" becomes "a b".
    for (char& c : plain)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return escape_quotes(plain);
}

std::string extension_of(const std::string& file)
{
    // At most three characters after the last dot, in upper case: "orders.qwl" gives "QWL" and
    // "orders.srgx" gives "SRG". The whole path is searched, so a dot in a folder name counts when
    // the file name has none.
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? "" : upper(file.substr(dot + 1, 3));
}

bool file_exists(const std::string& file)
{
    // A directory of that name does not count as a file.
    const DWORD a = GetFileAttributesA(file.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string read_file(const std::string& file)
{
    // Sharing is for reading only, so the open fails while another process has the file open for
    // writing. A file that cannot be opened and an empty file both give empty text, which
    // setrfobject reports as an unreadable source.
    HANDLE h = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "";
    std::string text;
    char piece[32765];
    DWORD got = 0;
    // Ends at the end of the file or at a read error; in the second case the text read so far is
    // returned.
    while (ReadFile(h, piece, sizeof piece, &got, nullptr) && got > 0)
        text.append(piece, got);
    CloseHandle(h);
    return text;
}

// A component property: the Keyword service of a component without a hosting server answers
// from the environment variable of the property's name.
std::string load_property(const char* suffix)
{
    const std::string name = std::string(kPropertyPrefix) + suffix;
    char value[1024];
    // The API returns the length without the terminator when the value fits, and the size needed
    // when it doesn't. A value of up to 1023 characters is therefore accepted, and a longer one
    // reads as if the property were not set, not as a cut-off text.
    const DWORD n = GetEnvironmentVariableA(name.c_str(), value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

bool yes(const std::string& v)
{
    // Case is ignored, but these two words are the whole vocabulary: "1", "on" and an unset
    // property all mean no.
    const std::string u = upper(v);
    return u == "YES" || u == "TRUE";
}

std::string library_list(obthis* s)
{
    unsigned long count = 0;
    char** names = ob_get_liblist(s, &count);
    std::string list;
    // A null array gives an empty list. A null entry still gets its comma, so the later names keep
    // their positions.
    for (unsigned long i = 0; names && i < count; ++i) {
        if (i)
            list += ",";
        list += names[i] ? names[i] : "";
    }
    if (names)
        ob_free_memory(s, names);
    return list;
}

OB_RTINST* create_object(obthis* s, OB_RTINST* owner, const char* cls, OB_RTINST** slot)
{
    // On failure the answer is null and the slot is left as it was. On success the reference is
    // counted for the slot, and destroy_record gives it back through ob_clear_instance_ref.
    OT_DATA_NODE node = {};
    if (ob_create_object_using(s, &node, owner, cls) != 0 || ot_node_is_null(&node))
        return nullptr;
    auto* o = static_cast<OB_RTINST*>(ot_node_ptr(&node));
    ob_insert_inst_ref_dbg(s, o, slot, __FILE__, __LINE__);
    *slot = o;
    return o;
}

// The store's grid definition named by a script assignment (which loads it).
void set_definition(obthis* s, OB_RTINST* store, const std::string& name)
{
    // Nothing is reported back, neither a field reference that could not be built nor a definition
    // that could not be loaded. load_from_libraries therefore asks the grid to describe itself
    // afterwards.
    OT_REFPAK* pack = ot_build_field_refpak(s, OB_NO_GROUP, store, kDefinitionField, 0, OT_REFPAK_NOTIFY_FIELD);
    if (!pack)
        return;
    // The assignment is given a copy made in the session's storage, since `name` belongs to the
    // caller and may be gone while the grid still holds its definition.
    ot_assign_ref_string(s, pack, qwstg_strdup(s->storage, name.c_str(), nullptr), 0);
    ot_free_refpak(s, pack);
}

std::string describe(obthis* s, Rowframe& rf, const std::string& what)
{
    Args a;
    a.text(what);
    Result r = call(s, rf.store, kDescribe, a);
    // The text is copied into a std::string before drop gives up the result it was read from.
    std::string t = r.text();
    drop(s, r);
    return t;
}

std::string store_modify(obthis* s, Rowframe& rf, const std::string& syntax)
{
    // The unguarded, untraced way to change the grid: it doesn't look at `fixed`. modify adds that
    // check and the trace, while set_modify and after_load come here directly and so work on a
    // fixed component too.
    Args a;
    a.text(syntax);
    Result r = call(s, rf.store, kModify, a);
    std::string t = r.text();
    drop(s, r);
    return t;
}

// ---- the record of the running instance

void construct(obthis* s, Rowframe& rf);

// Finds or makes the record of the running instance; null when there is no current instance. Every
// public routine and event starts here, so whichever comes first triggers the construction.
Rowframe* record_of(obthis* s)
{
    OB_RTINST* self = this_object(s);
    if (!self)
        return nullptr;
    Records& all = records();
    Rowframe* rf = nullptr;
    bool made = false;
    EnterCriticalSection(&all.lock);
    // operator[] adds an empty slot for an unknown instance, so the lookup and the claim on the
    // slot happen under one hold of the lock.
    auto& slot = all.rows[self];
    if (!slot) {
        slot = std::make_unique<Rowframe>();
        slot->self = self;
        made = true;
    }
    rf = slot.get();
    LeaveCriticalSection(&all.lock);
    // Runs outside the lock, because construct creates objects and may load a grid, which would
    // block the sessions of other threads. The record is already in the map by then, so a call
    // that comes back for the same instance finds it and does not construct it again.
    if (made)
        construct(s, *rf);
    return rf;
}

void destroy_record(obthis* s)
{
    OB_RTINST* self = this_object(s);
    std::unique_ptr<Rowframe> rf;
    Records& all = records();
    EnterCriticalSection(&all.lock);
    auto it = all.rows.find(self);
    if (it != all.rows.end()) {
        // Ownership moves to the local pointer under the lock, and the references are released
        // after the lock is left. Releasing an object can run its own destruction, which should
        // not happen while other sessions wait for the map.
        rf = std::move(it->second);
        all.rows.erase(it);
    }
    LeaveCriticalSection(&all.lock);
    if (!rf)
        return;
    if (rf->store)
        ob_clear_instance_ref(s, &rf->store);
    if (rf->transaction)
        ob_clear_instance_ref(s, &rf->transaction);
}

// ---- the routines told step by step

long settrans(obthis* s, Rowframe& rf, const std::vector<Value>& a)
{
    // The arguments are left out of the trace because the log-in password is among them.
    log_enter(rf, "SetTrans()");
    long result;
    // The retrieval guard is tested before `fixed`: once a report has supplied the rows, the
    // answer is 1 even on a fixed component, and neither the transaction object nor the grid is
    // touched.
    if (!rf.allowretrieve) {
        result = 1;
    } else if (rf.fixed) {
        result = -1;
    } else {
        // The transaction object is made on first use and reused by later calls. The empty texts
        // are written just after creation; a later call overwrites the seven settings and leaves
        // the rest.
        if (!rf.transaction && create_object(s, rf.self, kTransactionClassName, &rf.transaction))
            for (unsigned long field : kTransTexts)
                ob_set_ptr_field(s, rf.transaction, field, qwstg_strdup(s->storage, "", nullptr));
        // A null setting is stored as empty text, so it replaces the value of an earlier call and
        // doesn't keep it.
        if (rf.transaction)
            for (size_t i = 0; i < 7 && i < a.size(); ++i)
                ob_set_ptr_field(s, rf.transaction, kTransFields[i],
                                 qwstg_strdup(s->storage, a[i].null ? "" : a[i].text.c_str(), nullptr));
        Args args;
        args.object(rf.transaction, kTransactionClass);
        Result r = call(s, rf.store, kSetTrans, args);
        result = r.number();
        drop(s, r);
    }
    // Tells initialize_from_declarative that the log-in is settled. after_load clears it again, so
    // each newly loaded definition gets the configured log-in anew.
    if (result == 1)
        rf.transactionset = true;
    log_exit(rf, "SetTrans() = " + std::to_string(result));
    continue_work(rf, true);
    return result;
}

std::string modify(obthis* s, Rowframe& rf, const std::string& syntax)
{
    log_enter(rf, "Modify('" + syntax + "')");
    // Empty text means the grid took the syntax; any other text is its error message or the
    // refusal for a fixed component.
    const std::string result = rf.fixed ? kFixedModify : store_modify(s, rf, syntax);
    log_exit(rf, "Modify() = '" + result + "'");
    continue_work(rf, true);
    return result;
}

std::string create(obthis* s, Rowframe& rf, const std::string& syntax)
{
    log_enter(rf, "Create()");
    std::string result;
    if (rf.fixed) {
        result = kFixedCreate;
    } else {
        // Receives the grid's error text by reference. The pack points at this local node, so both
        // have to last until the call has returned and the text has been read.
        OT_DATA_NODE error = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
        OT_REFPAK* pack = ot_build_simple_refpak(s, &error, OB_NO_GROUP);
        Args args;
        args.text(syntax).reference(pack, OT_TYPE_STRING);
        Result r = call(s, rf.store, kCreate, args);
        const long answer = r.number();
        drop(s, r);
        // On success the caller gets the result of the follow-up modify, so a created grid that
        // rejects the HTML settings still returns a non-empty text.
        if (answer == 1)
            result = modify(s, rf, kHtmlModify);
        else
            result = !ot_node_is_null(&error) && ot_node_ptr(&error)
                         ? static_cast<const char*>(ot_node_ptr(&error))
                         : "";
        // The text was allocated by the call and is freed here, after it has been copied into
        // `result` above.
        if (!ot_node_is_null(&error) && ot_node_ptr(&error))
            qwstg_fee(s->storage, ot_node_ptr(&error));
        if (pack)
            ot_free_refpak(s, pack);
    }
    log_exit(rf, "Create() = '" + result + "'");
    continue_work(rf, true);
    return result;
}

std::string set_modify(obthis* s, Rowframe& rf, const char* trace_name, const std::string& entry,
                       const std::vector<std::string>& texts)
{
    log_enter(rf, entry);
    std::string result;
    // Each statement runs even if an earlier one failed, and the error texts are joined without a
    // separator. With no statements the routine still traces and votes, and returns empty text,
    // which reads as success.
    for (const std::string& t : texts)
        result += store_modify(s, rf, t);
    log_exit(rf, std::string(trace_name) + "() = '" + result + "'");
    continue_work(rf, true);
    return result;
}

std::string setbrowser(obthis* s, Rowframe& rf, const Value& name)
{
    std::vector<std::string> m;
    // Null or empty leaves the current browser setting alone; there is no way to clear it through
    // this routine.
    if (!name.null && !name.text.empty())
        m.push_back("Rowframe.htmlgen.Browser='" + modify_value(name.text) + "'");
    return set_modify(s, rf, "SetBrowser", "SetBrowser('" + name.text + "')", m);
}

std::string sethtmlobjectname(obthis* s, Rowframe& rf, const Value& name)
{
    std::vector<std::string> m;
    if (!name.null && !name.text.empty())
        m.push_back("Rowframe.htmlgen.ObjectName='" + modify_value(name.text) + "'");
    return set_modify(s, rf, "SetHTMLObjectName", "SetHTMLObjectName('" + name.text + "')", m);
}

std::string setselflink(obthis* s, Rowframe& rf, const Value& link, const Value& args)
{
    std::vector<std::string> m;
    if (!link.null && !link.text.empty())
        m.push_back("Rowframe.htmlgen.SelfLink='" + modify_value(link.text) + "'");
    // Empty arguments are written, unlike an empty link: a link of "" with arguments of "" leaves
    // SelfLink as it is and sets SelfLinkArgs to nothing. Null is what leaves the arguments
    // unchanged.
    if (!args.null)
        m.push_back("Rowframe.htmlgen.SelfLinkArgs=\"" + modify_value(args.text) + "\"");
    return set_modify(s, rf, "SetSelfLink", "SetSelfLink('" + link.text + "', '" + args.text + "')", m);
}

long setserverserviceclasses(obthis* s, Rowframe& rf, const std::string& names)
{
    log_enter(rf, "SetServerServiceClasses('" + names + "')");
    // Filled by reference with the names of the classes that could not be found. As in create, the
    // text is copied out first and then freed here.
    OT_DATA_NODE notfound = {0, OT_FLAGS_NULL_APART, OT_TYPE_STRING};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &notfound, OB_NO_GROUP);
    OT_DATA_NODE args[2] = {
        {reinterpret_cast<unsigned long>(names.c_str()), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING},
        {reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_STRING}};
    OT_DATA_NODE out = {};
    long result = -1;
    // Called by name, with the class list lent to the call and not handed over. A negative answer
    // means that the call itself failed, and the result stays -1.
    if (ob_invoke_dynamic(rf.store, nullptr, 0, "setserviceclasses", 2, args, &out) >= 0)
        result = static_cast<short>(out.data & 0xFFFF);
    const std::string missing = !ot_node_is_null(&notfound) && ot_node_ptr(&notfound)
                                    ? static_cast<const char*>(ot_node_ptr(&notfound))
                                    : "";
    if (result != 1)
        log(rf, "Could not find the following classes '" + missing + "'");
    if (!ot_node_is_null(&notfound) && ot_node_ptr(&notfound))
        qwstg_fee(s->storage, ot_node_ptr(&notfound));
    if (pack)
        ot_free_refpak(s, pack);
    log_exit(rf, "SetServerServiceClasses() = " + std::to_string(result));
    continue_work(rf, true);
    return result;
}

// Applies the configured settings to a definition that has just been loaded: service classes, HTML
// object name, modify string, then the log-in. From the object name on, the first failure gives -1
// and stops the later steps. A failure of the service classes is traced but does not count.
long initialize_from_declarative(obthis* s, Rowframe& rf)
{
    log_enter(rf, "of_initializeFromDeclarative()");
    // The guard is lifted while the component's own configuration goes in, since modify and
    // settrans would refuse it on a fixed component. It is put back before the return, so a return
    // added in between would leave the component unfixed.
    const bool fixed = rf.fixed;
    rf.fixed = false;
    long result = 1;
    if (!rf.rfobjectset) {
        result = -1;
    } else {
        if (!rf.serviceclassnames.empty())
            setserverserviceclasses(s, rf, rf.serviceclassnames);
        if (!rf.htmlobjectname.empty()) {
            Value v;
            v.null = false;
            v.text = rf.htmlobjectname;
            // The setter returns text, and anything but empty is an error.
            if (!sethtmlobjectname(s, rf, v).empty())
                result = -1;
        }
        if (result == 1 && !rf.modifystring.empty() && !modify(s, rf, rf.modifystring).empty())
            result = -1;
        // Skipped when no DBMS is configured. The settings are passed as Values in kTransFields
        // order, just as a page's SetTrans call would pass them.
        if (result == 1 && !rf.transactionset && !rf.trans[0].empty()) {
            std::vector<Value> t(7);
            for (size_t i = 0; i < 7; ++i) {
                t[i].null = false;
                t[i].text = rf.trans[i];
            }
            result = settrans(s, rf, t);
        }
    }
    rf.fixed = fixed;
    log_exit(rf, "of_initializeFromDeclarative() = " + std::to_string(result));
    return result;
}

// Loads the library case: the grid names the object, found when its units can be described.
long load_from_libraries(obthis* s, Rowframe& rf, const std::string& name, const std::string& list,
                         const char* who)
{
    set_definition(s, rf.store, name);
    // An assignment gives no result, so a definition that can state its units counts as loaded. On
    // failure the name stays assigned to the grid.
    if (describe(s, rf, "rowframe.units").empty()) {
        log(rf,
            std::string(who) + ": ERROR - Could not find rowframe '" + name + "' in library list '" + list + "'");
        return -1;
    }
    return 1;
}

void after_load(obthis* s, Rowframe& rf, long result)
{
    // Without a successful load nothing is applied and both flags keep their values.
    if (result <= 0)
        return;
    store_modify(s, rf, kHtmlModify);
    // Has to be set before the call below, which answers -1 while no definition is loaded.
    // transactionset is cleared for the same reason: left true, it would keep the configured
    // log-in from reaching the new definition. The result of that call is not passed on, so a load
    // counts as successful even when a setting failed.
    rf.rfobjectset = true;
    rf.transactionset = false;
    initialize_from_declarative(s, rf);
}

// Loads a definition by the extension of the file: QWD or QWL from a library by object name, MTR
// as a saved report, SRG as source text through create, and no file at all from the libraries
// already in the list. A null file, an unknown extension or a fixed component gives -1.
long setrfobject(obthis* s, Rowframe& rf, const Value& file_value, const Value& name_value)
{
    const std::string& file = file_value.text;
    const std::string& name = name_value.text;
    log_enter(rf, "SetRFObject('" + file + "','" + name + "')");
    long result = -1;
    if (rf.fixed) {
        log(rf, "SetRFObject: ERROR - Component is marked as fixed.  Cannot change RF definition");
    } else if (!file_value.null) {
        const std::string ext = extension_of(file);
        if (ext == "QWD" || ext == "QWL") {
            log(rf, "Doing QWL/QWD");
            if (!file_exists(file)) {
                log(rf, "SetRFObject: ERROR - Could not find library '" + file + "'");
            } else {
                // A copy used for the error message alone: the file is appended here when it was
                // added to the session's list, while default_library_list stays as it was.
                std::string list = rf.default_library_list;
                if (rf.default_library_list.find(file) == std::string::npos) {
                    const char* names[] = {file.c_str()};
                    const long added = ob_add_liblist(s, names, 1);
                    log(rf, "AddToLibraryList(" + file + ") = " + std::to_string(added));
                    list += "," + file;
                }
                result = load_from_libraries(s, rf, name, list, "SetRFObject");
            }
        } else if (ext == "MTR") {
            log(rf, "Doing MTR");
            if (file_exists(file)) {
                set_definition(s, rf.store, file);
                // From here until activate, retrieve answers with the row count, and settrans and
                // retrieveex answer 1 without calling the grid.
                rf.allowretrieve = false;  // the rows came with the report
                result = 1;
            } else {
                log(rf, "SetRFObject: ERROR - Could not find file '" + file + "'");
            }
        } else if (ext == "SRG") {
            log(rf, "Doing SRG");
            const std::string source = read_file(file);
            if (source.empty()) {
                log(rf, "SetRFObject: ERROR - Could not read source '" + file + "'");
            } else {
                // `fixed` is known to be off on this path, so a non-empty text comes from the grid
                // or from the HTML settings, not from the guard.
                const std::string error = create(s, rf, source);
                if (error.empty())
                    result = 1;
                else
                    log(rf, "SetRFObject: ERROR - Create from SRG failed for '" + file + "', Error String = '" +
                                error + "'");
            }
        } else if (ext.empty() && file.empty()) {
            log(rf, "Unspecified library, assuming component specifies proper library list");
            result = load_from_libraries(s, rf, name, rf.default_library_list, "SetRFObject");
        } else {
            log(rf, "SetRFObject: ERROR - Unrecognized extension for '" + file +
                        "' Expecting one of (QWL, QWD, MTR or SRG)");
        }
    }
    after_load(s, rf, result);
    log_exit(rf, "SetRFObject() = " + std::to_string(result));
    continue_work(rf, true);
    return result;
}

long setrfobjectex(obthis* s, Rowframe& rf, const std::string& name)
{
    log_enter(rf, "SetRFObjectEx('" + name + "')");
    long result = -1;
    if (rf.fixed)
        log(rf, "SetRFObjectEx: ERROR - Component is marked as fixed.  Cannot change RF definition");
    else
        result = load_from_libraries(s, rf, name, rf.default_library_list, "SetRFObjectEx");
    after_load(s, rf, result);
    log_exit(rf, "SetRFObjectEx() = " + std::to_string(result));
    continue_work(rf, true);
    return result;
}

std::string last_error_text(obthis* s, Rowframe& rf)
{
    OT_DATA_NODE out = {};
    OT_DATA_NODE none = {};
    // A failed call, a null and a missing text all come back as empty text. onetrip goes on to its
    // next step in that case, because it takes empty text to mean success.
    if (ob_invoke_dynamic(rf.store, nullptr, 0, "getlasterrorstring", 0, &none, &out) < 0 ||
        ot_node_is_null(&out) || !ot_node_ptr(&out))
        return "";
    std::string t = static_cast<const char*>(ot_node_ptr(&out));
    // Frees the value the call returned, after the copy above has been taken.
    ot_free_val_ptr(s, &out);
    return t;
}

long last_error(Rowframe& rf)
{
    OT_DATA_NODE out = {};
    OT_DATA_NODE none = {};
    // 0 also stands for a call that failed or returned null, so it does not prove that the last
    // operation succeeded.
    if (ob_invoke_dynamic(rf.store, nullptr, 0, "getlasterror", 0, &none, &out) < 0 || ot_node_is_null(&out))
        return 0;
    return static_cast<long>(out.data);
}

// Caps the upper end only; negative error codes pass through unchanged.
long clamp_retrieval(long result) { return result > kRetrieveLimit ? kRetrieveLimit : result; }

long retrieve(obthis* s, Rowframe& rf)
{
    log_enter(rf, "Retrieve()");
    long result;
    if (rf.allowretrieve) {
        Result r = call(s, rf.store, kRetrieve);
        // A call that could not be made counts as a failed retrieval. The row-count branch below
        // uses the number as it comes.
        result = r.ok ? r.number() : -1;
        drop(s, r);
    } else {
        log(rf, "Retrieve not allowed, returning row count");
        Result r = call(s, rf.store, kRowCount);
        result = r.number();
        drop(s, r);
    }
    // Asks before fetching the error text, because log's argument would otherwise cost a call on
    // the grid even with tracing off.
    if (rf.trace && result < 0) {
        log(rf, "Retrieve Failed, DB message below");
        log(rf, last_error_text(s, rf));
    }
    log_exit(rf, "Retrieve() = " + std::to_string(result));
    continue_work(rf, true);
    return clamp_retrieval(result);
}

long retrieveex(obthis* s, Rowframe& rf, const Value& argstring)
{
    log_enter(rf, "RetrieveEx('" + argstring.text + "')");
    // Stays 1 when retrieval is not allowed: the argument text is then not even parsed, and the
    // caller gets 1 where retrieve would give the row count.
    long result = 1;
    if (rf.allowretrieve) {
        std::vector<RetrievalArg> args;
        // Null or empty text means a retrieval without arguments. Otherwise the grid's own
        // declaration decides how each line is read, and an unknown type makes the result -1.
        if (!argstring.null && !argstring.text.empty())
            result = parse_retrieval_args(describe(s, rf, "rowframe.table.arguments"), argstring.text, &args);
        if (result == 1) {
            if (args.size() > kMaxRetrieveArgs) {
                result = -1;
            } else {
                Args a;
                // Owns the dates, times and lists that the argument nodes point to, so it must
                // stay in scope until the grid call below has returned.
                RetrievalValues values(s);
                for (size_t i = 0; i < args.size() && result == 1; ++i)
                    if (!values.append(a, args[i]))
                        result = -1;
                if (result == 1) {
                    Result r = call(s, rf.store, kRetrieve, a);
                    result = r.ok ? r.number() : -1;
                    drop(s, r);
                }
            }
        }
    }
    if (rf.trace && result < 0) {
        log(rf, "RetrieveEX Failed, DB message below");
        log(rf, last_error_text(s, rf));
    }
    log_exit(rf, "RetrieveEx() = " + std::to_string(result));
    continue_work(rf, true);
    return clamp_retrieval(result);
}

long setaction(obthis* s, Rowframe& rf, const Value& action, const Value& context)
{
    log_enter(rf, "SetAction('" + action.text + "')");
    // The comparison is exact, so "update" in lower case does not count. Any other action clears
    // this flag, and `updatefailed` with it a few lines down.
    rf.didupdate = !action.null && action.text == "Update";
    Args a;
    a.text_or_null(action).text_or_null(context);
    Result r = call(s, rf.store, kSetHTMLAction, a);
    const long result = r.number();
    drop(s, r);
    log_exit(rf, "SetAction() = " + std::to_string(result));
    // For an Update action, results of 1 and -4 are not counted as failures. A result of -1 is:
    // the vote becomes DisableCommit, and a generate that follows while the flag stands ends in
    // SetAbort.
    rf.updatefailed = rf.didupdate && result != 1 && result != -4;
    continue_work(rf, !rf.updatefailed);
    return result;
}

long update(obthis* s, Rowframe& rf, const std::vector<Value>& a)
{
    // Update and UpdateEx share this routine and differ by their arguments. Without any, the grid
    // is called with none; otherwise exactly two flags are passed, and a null flag is marked as
    // null.
    const bool ex = !a.empty();
    log_enter(rf, ex ? "UpdateEx(" + std::to_string(a[0].number) + ", " + std::to_string(a[1].number) + ")"
                     : std::string("Update()"));
    rf.didupdate = true;
    Args args;
    if (ex)
        args.flag(a[0].number, a[0].null).flag(a[1].number, a[1].null);
    Result r = call(s, rf.store, kUpdate, args);
    const long result = r.number();
    drop(s, r);
    log_exit(rf, (ex ? "UpdateEx() = " : "Update() = ") + std::to_string(result));
    // Stricter than setaction: any result but 1 counts as a failure and holds back the commit.
    rf.updatefailed = result != 1;
    continue_work(rf, !rf.updatefailed);
    return result;
}

std::string generate(obthis* s, Rowframe& rf)
{
    log_enter(rf, "Generate()");
    // Describing this attribute is what makes the grid render its page. The trace gives the length
    // and not the page.
    const std::string page = describe(s, rf, "Rowframe.Data.HTML");
    log_exit(rf, "Generate(), length = " + std::to_string(page.size()));
    // Ends the page's unit of work, so updates and actions have to come before it; their flags
    // decide the vote.
    complete_work(rf);
    return page;
}

// Runs a whole page request: names, browser, links, retrieval, action, page. A step runs only
// while `result` is still empty, so the first error text stops the steps after it up to the page
// itself.
std::string onetrip(obthis* s, Rowframe& rf, const std::vector<Value>& a, bool ex)
{
    // onetrip: object, browser, link, link args, action, context; onetripex adds the argument
    // text after the object.
    const size_t o = ex ? 1 : 0;
    // `o` shifts the indexes past the extra argument: the browser is a[1] for onetrip and a[2] for
    // onetripex, the action a[4] and a[5].
    log_enter(rf, ex ? "OnTripEx()" : "OneTrip()");
    std::string result;
    if (ex || !a[0].text.empty())
        result = sethtmlobjectname(s, rf, a[0]);
    if (result.empty())
        result = setbrowser(s, rf, a[1 + o]);
    if (result.empty())
        result = setselflink(s, rf, a[2 + o], a[3 + o]);
    if (result.empty()) {
        // onetripex calls retrieveex even when retrieval is not allowed, which then gives 1.
        // onetrip skips the retrieval itself in that case.
        if (ex) {
            if (retrieveex(s, rf, a[1]) < 0)
                result = last_error_text(s, rf);
        } else if (rf.allowretrieve && retrieve(s, rf) < 0) {
            result = last_error_text(s, rf);
        }
    }
    if (result.empty() && setaction(s, rf, a[4 + o], a[5 + o]) < 0)
        result = last_error_text(s, rf);
    // onetripex generates a page in every case and puts it after any error text. onetrip returns
    // either the error or the page, and on an error it casts no final vote through generate.
    if (ex)
        result += generate(s, rf);
    else if (result.empty())
        result = generate(s, rf);
    log_exit(rf, ex ? "OneTripEx()" : "OneTrip()");
    return result;
}

// A column's name or number (#n), which a page may not widen into further Modify statements.
bool is_column_name(const std::string& name)
{
    if (name.empty())
        return false;
    // The name is placed in front of the attribute without quotes, so escaping cannot protect it
    // and the character set has to. "#3" and "unit_price" pass; "a.x='1' b" fails at the dot. The
    // cast keeps bytes above 0x7F within the range isalnum accepts.
    for (char c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '#' && c != '$')
            return false;
    return true;
}

std::string setcolumnlink(obthis* s, Rowframe& rf, const std::vector<Value>& a)
{
    const Value &column = a[0], &link = a[1], &args = a[2], &target = a[3];
    // A null column passes this test but adds no statement below, so it returns empty text and
    // changes nothing.
    if (!column.null && !is_column_name(column.text)) {
        char text[512];
        // The name is cut to 400 characters so that it fits the 512-byte buffer together with the
        // message around it.
        snprintf(text, sizeof text, kNotAColumnName, column.text.substr(0, 400).c_str());
        log(rf, text);
        continue_work(rf, true);
        return text;
    }
    std::vector<std::string> m;
    if (!column.null) {
        if (!link.null && !link.text.empty())
            m.push_back(column.text + ".HTML.Link='" + modify_value(link.text) + "'");
        if (!target.null && !link.text.empty())
            m.push_back(column.text + ".HTML.LinkTarget='" + modify_value(target.text) + "'");
        // Empty arguments are written and so clear the old ones; null leaves them as they are.
        if (!args.null)
            m.push_back(column.text + ".HTML.LinkArgs=\"" + modify_value(args.text) + "\"");
    }
    return set_modify(s, rf, "SetColumnLink",
                      "SetColumnLink('" + column.text + "', '" + link.text + "', '" + args.text + "', '" +
                          target.text + "')",
                      m);
}

std::string setweight(obthis* s, Rowframe& rf, const std::vector<Value>& a)
{
    static const char* const kSettings[] = {
        "Rowframe.htmlgen.ClientValidation='", "Rowframe.htmlgen.ClientEvents='",
        "Rowframe.htmlgen.ClientScriptable='", "Rowframe.htmlgen.ClientFormatting='"};
    std::vector<std::string> m;
    // Only a first argument that is given and false adds this statement. True or null adds
    // nothing, so it does not switch the preview off again.
    if (!a[0].null && !a[0].number)
        m.push_back("Rowframe.print.preview=true");
    // Arguments 1 to 4 go with kSettings 0 to 3. The setting's text already holds the opening
    // quote and this line adds the closing one: a[1] = 1 gives
    // Rowframe.htmlgen.ClientValidation='true'. A null argument leaves its setting alone.
    for (size_t i = 1; i < 5; ++i)
        if (!a[i].null)
            m.push_back(std::string(kSettings[i - 1]) + (a[i].number ? "true" : "false") + "'");
    std::string entry = "SetWeight(";
    for (size_t i = 0; i < 5; ++i)
        entry += (i ? ", " : "") + std::string(a[i].number ? "true" : "false");
    return set_modify(s, rf, "SetWeight", entry + ")", m);
}

std::string setpagesize(obthis* s, Rowframe& rf, const Value& size)
{
    std::vector<std::string> m;
    // A number turned into text holds digits and perhaps a sign, so it needs no escaping.
    if (!size.null)
        m.push_back("Rowframe.htmlgen.PageSize='" + std::to_string(size.number) + "'");
    return set_modify(s, rf, "SetPageSize", "SetPageSize(" + std::to_string(size.number) + ")", m);
}

// ---- construction

void construct(obthis* s, Rowframe& rf)
{
    rf.default_library_list = library_list(s);
    create_object(s, rf.self, kStoreClass, &rf.store);
    rf.trace = yes(load_property(".trace"));
    rf.fixed = yes(load_property(".fixed"));
    rf.serverside = yes(load_property(".maintainServerSideState"));
    rf.sourcefilename = load_property(".sourceFileName");
    rf.rfobjectname = load_property(".rfObjectName");
    rf.htmlobjectname = load_property(".HTMLObjectName");
    rf.modifystring = load_property(".modifyString");
    for (size_t i = 0; i < 7; ++i)
        rf.trans[i] = load_property((std::string(".trans.") + kTransNames[i]).c_str());
    rf.serviceclassnames = load_property(".serverServiceClasses");
    // Decided once here: if there is no logging service at construction, tracing stays off for the
    // life of the record.
    if (!logger())
        rf.trace = false;
    if (rf.trace) {
        log(rf, "Remote Rowframe Component logging enabled");
        log(rf, "Default Library List = '" + rf.default_library_list + "'");
        log(rf, "Loaded component properties:");
        log(rf, "    sourceFileName = '" + rf.sourcefilename + "'");
        log(rf, "    rfObjectName = '" + rf.rfobjectname + "'");
        log(rf, "    HTMLObjectName = '" + rf.htmlobjectname + "'");
        log(rf, "    modifyString = '" + rf.modifystring + "'");
        log(rf, std::string("    fixed = '") + (rf.fixed ? "yes" : "no") + "'");
        log(rf, std::string("    serverSideState = '") + (rf.serverside ? "yes" : "no") + "'");
        // The password at index 4 is replaced by a constant mask, so not even its length shows.
        // The other six go through the masking helper.
        for (size_t i = 0; i < 7; ++i)
            log(rf, std::string("    trans.") + kTransNames[i] + " = '" + (i == 4 ? kPasswordMask : qw::secrets::masked(rf.trans[i].c_str())) +
                        "'");
        log(rf, "    serverServiceClasses = '" + rf.serviceclassnames + "'");
    }
    Value file, name;
    file.null = name.null = false;
    file.text = rf.sourcefilename;
    name.text = rf.rfobjectname;
    // A file needs an object name beside it. With a name alone the session's libraries are
    // searched, and with a file alone nothing is loaded and the grid stays without a definition.
    if (!rf.sourcefilename.empty() && !rf.rfobjectname.empty())
        setrfobject(s, rf, file, name);
    else if (!rf.rfobjectname.empty())
        setrfobjectex(s, rf, rf.rfobjectname);
}

// ---- the forwarding routines: one call on the grid, the routine's arguments converted first

struct Forward {
    std::string_view name;
    const char* trace;
    // Several routines may share a grid call. SetItemString, SetItemNumber and SetItemDate all end
    // in kSetItem and differ in their conversions, and the ByColNum forms in the type of the
    // column argument.
    StoreRow row;
    // Per argument: '.' as received, 'b' buffer text, 's' item-status text, 'a' save-as text,
    // 'd' date text, 't' time text, 'w' date-time text; '#' as received, traced in quotes.
    const char* convert;
    // '.' the grid's result, 'd' 't' 'w' as date, time or date-time text, 's' as status text.
    char result;
};

// run_forward indexes the conversion text by argument position, so it needs one letter for each
// argument: "..b." leaves the first, second and fourth as received and reads the third as a buffer
// name. A result of 'W' is formatted like 'w', but its text is left out of the trace.
constexpr Forward kForwards[] = {
    {"deletedcount", "DeletedCount", kDeletedCount, "", '.'},
    {"getcolumn", "GetColumn", kGetColumn, "", '.'},
    {"getcolumnname", "GetColumnName", kGetColumnName, "", '.'},
    {"filteredcount", "FilteredCount", kFilteredCount, "", '.'},
    {"getformat", "GetFormat", kGetFormat, ".", '.'},
    {"getvalidate", "GetValidate", kGetValidate, ".", '.'},
    {"getvalue", "GetValue", kGetValue, "..", '.'},
    {"getrow", "GetRow", kGetRow, "", '.'},
    {"groupcalc", "GroupCalc", kGroupCalc, "", '.'},
    {"importstring", "ImportString", kImportString, ".", '.'},
    {"modifiedcount", "ModifiedCount", kModifiedCount, "", '.'},
    {"reset", "Reset", kReset, "", '.'},
    {"resetupdate", "ResetUpdate", kResetUpdate, "", '.'},
    {"rowcount", "RowCount", kRowCount, "", '.'},
    {"setcolumn", "SetColumn", kSetColumn, ".", '.'},
    {"setfilter", "SetFilter", kSetFilter, ".", '.'},
    {"describe", "Describe", kDescribe, ".", '.'},
    {"clearvaluesbycolnum", "ClearValuesByColNum", kClearValues, ".", '.'},
    {"deleterow", "DeleteRow", kDeleteRow, ".", '.'},
    {"find", "Find", kFind, "...", '.'},
    {"findgroupchange", "FindGroupChange", kFindGroupChange, "..", '.'},
    {"getformatbycolnum", "GetFormatByColNum", kGetFormat, ".", '.'},
    {"getitemnumber", "GetItemNumber", kGetItemNumber, "..", '.'},
    {"getitemstring", "GetItemString", kGetItemString, "..", '.'},
    {"getitemstringbycolnum", "GetItemStringByColNum", kGetItemString, "..", '.'},
    {"getvalidatebycolnum", "GetValidateByColNum", kGetValidate, ".", '.'},
    {"getvaluebycolnum", "GetValueByColNum", kGetValue, "..", '.'},
    {"insertrow", "InsertRow", kInsertRow, ".", '.'},
    {"reselectrow", "ReselectRow", kReselectRow, ".", '.'},
    {"setcolumnbycolnum", "SetColumnByColNum", kSetColumn, ".", '.'},
    {"setformat", "SetFormat", kSetFormat, "..", '.'},
    {"setformatbycolnum", "SetFormat", kSetFormat, "..", '.'},
    {"setitemnumber", "SetItemNumber", kSetItem, "...", '.'},
    {"setitemnumberbycolnum", "SetItemNumberByColNum", kSetItem, "...", '.'},
    {"setitemstring", "SetItemString", kSetItem, "...", '.'},
    {"setitemstringbycolnum", "SetItemStringByColNum", kSetItem, ".#.", '.'},
    {"setposition", "SetPosition", kSetPosition, "...", '.'},
    {"setrow", "SetRow", kSetRow, ".", '.'},
    {"setsort", "SetSort", kSetSort, ".", '.'},
    {"setsqlselect", "SetSQLSelect", kSetSQLSelect, ".", '.'},
    {"setvalidate", "SetValidate", kSetValidate, "..", '.'},
    {"setvalidatebycolnum", "SetValidateByColNum", kSetValidate, "..", '.'},
    {"setvaluebycolnum", "SetValueByColNum", kSetValue, "...", '.'},
    {"setvalue", "SetValue", kSetValue, "...", '.'},
    {"filter", "Filter", kFilter, "", '.'},
    {"sort", "Sort", kSort, "", '.'},
    {"setdetailheight", "SetDetailHeight", kSetDetailHeight, "...", '.'},
    {"getitemnumberbycolnum", "GetItemNumberByColNum", kGetItemNumber, "..", '.'},
    {"getitemnumberbycolnumex", "GetItemNumberByColNumEx", kGetItemNumber, "..b.", '.'},
    {"getitemnumberex", "GetItemNumberEx", kGetItemNumber, "..b.", '.'},
    {"getitemstringex", "GetItemStringEx", kGetItemString, "..b.", '.'},
    {"getitemstringbycolnumex", "GetItemStringByColNumEx", kGetItemString, "..b.", '.'},
    {"getitemstatus", "GetItemStatus", kGetItemStatus, "..b", 's'},
    {"getitemstatusbycolnum", "GetItemStatusByColNum", kGetItemStatus, "..b", 's'},
    {"rowsdiscard", "RowsDiscard", kRowsDiscard, "..b", '.'},
    {"saveas", "SaveAs", kSaveAs, ".a.", '.'},
    {"setitemstatus", "SetItemStatus", kSetItemStatus, "..bs", '.'},
    {"setitemstatusbycolnum", "SetItemStatusByColNum", kSetItemStatus, "..bs", '.'},
    {"setitemdate", "SetItemDate", kSetItem, "..d", '.'},
    {"setitemdatebycolnum", "SetItemDateByColNum", kSetItem, ".#d", '.'},
    {"setitemtime", "SetItemTime", kSetItem, "..t", '.'},
    {"setitemtimebycolnum", "SetItemTimeByColNum", kSetItem, ".#t", '.'},
    {"setitemdatetimebycolnum", "SetItemDateTimeByColNum", kSetItem, ".#w", '.'},
    {"setitemdatetime", "SetItemDateTime", kSetItem, "..w", '.'},
    {"getitemdatetimeex", "GetItemDateTimeEx", kGetItemDateTime, "..b.", 'W'},
    {"getitemdatebycolnum", "GetItemDateByColNum", kGetItemDate, "..", 'd'},
    {"getitemdate", "GetItemDate", kGetItemDate, "..", 'd'},
    {"getitemdatebycolnumex", "GetItemDateByColNumEx", kGetItemDate, "..b.", 'd'},
    {"getitemdateex", "GetItemDateEx", kGetItemDate, "..b.", 'd'},
    {"getitemdatetime", "GetItemDateTime", kGetItemDateTime, "..", 'w'},
    {"getitemdatetimebycolnum", "GetItemDateTimeByColNum", kGetItemDateTime, "..", 'w'},
    {"getitemdatetimebycolnumex", "GetItemDateTimeByColNumEx", kGetItemDateTime, "..b.", 'w'},
    {"getitemtime", "GetItemTime", kGetItemTime, "..", 't'},
    {"getitemtimebycolnum", "GetItemTimeByColNum", kGetItemTime, "..", 't'},
    {"getitemtimebycolnumex", "GetItemTimeByColNumEx", kGetItemTime, "..b.", 't'},
    {"getitemtimeex", "GetItemTimeEx", kGetItemTime, "..b.", 't'},
    {"clearvalues", "ClearValues", kClearValues, ".", '.'},
    {"importstringex", "ImportStringEx", kImportString, "a......", '.'},
    {"getitemformattedstring", "GetItemFormattedString", kGetItemFormattedString, "..", '.'},
    {"getitemformattedstringbycolnum", "GetItemFormattedStringByColNum", kGetItemFormattedString, "..", '.'},
    {"getitemformattedstringbycolnumex", "GetItemFormattedStringByColNumEx", kGetItemFormattedString, "..b.", '.'},
    {"getitemformattedstringex", "GetItemFormattedStringEx", kGetItemFormattedString, "..b.", '.'},
    {"getitemunformattedstring", "GetItemUnformattedString", kGetItemUnformattedString, "..", '.'},
    {"getitemunformattedstringbycolnum", "GetItemUnformattedStringByColNum", kGetItemUnformattedString, "..", '.'},
    {"getitemunformattedstringbycolnumex", "GetItemUnformattedStringByColNumEx", kGetItemUnformattedString, "..b.",
     '.'},
    {"getitemunformattedstringex", "GetItemUnformattedStringEx", kGetItemUnformattedString, "..b.", '.'},
};
// A routine added or removed has to change this number too, so a row lost by accident stops the
// build.
static_assert(sizeof kForwards / sizeof kForwards[0] == 86, "86 routines forward to the grid");

// A null answer is normal: it means the routine is one of those public_routine handles by name.
const Forward* forward_of(std::string_view name)
{
    for (const Forward& f : kForwards)
        if (f.name == name)
            return &f;
    return nullptr;
}

std::string traced_arg(const Value& v, bool quote)
{
    std::string t;
    // Text is quoted whatever `quote` says; the flag matters for numbers and booleans. A '#'
    // column 3 is traced as '3' and a plain one as 3. Doubles show six decimals, so 1.5 becomes
    // 1.500000.
    if (v.type == OT_TYPE_STRING)
        return "'" + v.text + "'";
    if (v.type == OT_TYPE_DOUBLE)
        t = std::to_string(v.real);
    else if (v.type == OT_TYPE_BOOL)
        t = v.number ? "true" : "false";
    else
        t = std::to_string(v.number);
    return quote ? "'" + t + "'" : t;
}

// The result as the routine's declared type (I, L, D or S).
long return_as(obthis* s, char type, const Result& r, const std::string* text)
{
    switch (type) {
    case 'I':
        return return_int(s, r.number(), r.null());
    case 'L':
        return return_long(s, r.number(), r.null());
    case 'D':
        return return_double(s, r.real(), r.null());
    default:
        // A converted text is returned as not null. A null date therefore reaches the caller as
        // empty text, whereas a text taken straight from the grid keeps its null.
        return text ? return_text(s, *text, false) : return_text(s, r.text(), r.null());
    }
}

// Converts the arguments by the letters of the table row, makes the one grid call, converts the
// result and votes to allow the commit.
long run_forward(obthis* s, Rowframe& rf, const MethodRow& m, const Forward& f, const std::vector<Value>& a)
{
    std::string entry;
    if (rf.trace) {
        entry = std::string(f.trace) + "(";
        for (size_t i = 0; i < a.size(); ++i)
            entry += (i ? ", " : "") + traced_arg(a[i], f.convert[i] == '#');
        entry += ")";
        if (m.name == "getvalue")
            entry = "GetValue('" + a[0].text + ", " + std::to_string(a[1].number) + "')";
        log_enter(rf, entry);
    }
    Args args;
    // Sized in full before the loop, because the arguments are given addresses of its elements;
    // growing it later would move them while the call still needs them.
    std::vector<PSH_TIME> records(a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const Value& v = a[i];
        long e = 0;
        switch (f.convert[i]) {
        case 'b':
            // A null and a text that names no buffer are treated alike: the argument goes out as
            // null. The item-status and save-as cases follow the same rule.
            args.enumeration(e, kBufferEnum, v.null || !buffer_of(v.text, &e));
            break;
        case 's':
            args.enumeration(e, kItemStatusEnum, v.null || !item_status_of(v.text, &e));
            break;
        case 'a':
            args.enumeration(e, kSaveAsEnum, v.null || !saveas_of(v.text, &e));
            break;
        case 'd':
            // Text that does not parse as a date is passed as null, just like a null argument, so
            // the grid and not this routine decides what to do with it. Times and date-times work
            // the same way.
            args.time(!v.null && parse_date(v.text, &records[i]) ? &records[i] : nullptr, OT_TYPE_DATE);
            break;
        case 't':
            args.time(!v.null && parse_time(v.text, &records[i]) ? &records[i] : nullptr, OT_TYPE_TIME);
            break;
        case 'w':
            args.time(!v.null && parse_datetime(v.text, &records[i]) ? &records[i] : nullptr, OT_TYPE_DATETIME);
            break;
        default:
            args.same(v);
            break;
        }
    }
    Result r = call(s, rf.store, f.row, args);
    std::string text;
    const std::string* converted = nullptr;
    switch (f.result) {
    case 'd':
    case 't':
    case 'w':
    case 'W':
        text = r.null() ? ""
                        : format_time(r.record(), f.result == 'd'   ? kDateMask
                                                  : f.result == 't' ? kTimeMask
                                                                    : kDateTimeMask);
        converted = &text;
        break;
    case 's':
        // A null status, or one without a text, is returned as null text. This path leaves early,
        // so it drops the result and votes itself.
        if (r.null() || !item_status_text(r.number(), &text)) {
            drop(s, r);
            log_exit(rf, std::string(f.trace) + "()");
            continue_work(rf, true);
            return return_text(s, "", true);
        }
        converted = &text;
        break;
    default:
        break;
    }
    if (rf.trace) {
        if (f.result == 'd' || f.result == 't' || f.result == 'w')
            log_exit(rf, std::string(f.trace) + "() = '" + text + "'");
        else
            log_exit(rf, std::string(f.trace) + "()");
    }
    // Before drop, because the answer may still be read from the grid's result.
    const long answer = return_as(s, m.result, r, converted);
    drop(s, r);
    continue_work(rf, true);
    return answer;
}

}  // namespace

// ---- the entry of every public routine

long public_routine(obthis* s, unsigned long count, long dispid)
{
    // An unknown dispatch id or a missing instance gives 0 with no result set. The record is
    // looked up after the id, so an unknown id does not create one.
    const MethodRow* m = method_by_dispid(dispid);
    Rowframe* rf = m ? record_of(s) : nullptr;
    if (!rf)
        return 0;
    const std::vector<Value> a = read_args(s, count);
    // The code below indexes arguments without checking, up to the number the method declares.
    // This test is what makes that valid, so a method's declaration and its use of `a` must agree.
    if (a.size() < m->params.size())
        return 0;
    // Table routines are taken first; the names compared below are those with steps of their own.
    if (const Forward* f = forward_of(m->name))
        return run_forward(s, *rf, *m, *f, a);
    const std::string_view n = m->name;
    if (n == "settrans")
        return return_int(s, settrans(s, *rf, a));
    if (n == "onetripex")
        return return_text(s, onetrip(s, *rf, a, true));
    if (n == "onetrip")
        return return_text(s, onetrip(s, *rf, a, false));
    if (n == "generate")
        return return_text(s, generate(s, *rf));
    // Works on its argument alone: no grid call, trace or vote. A null text stays null.
    if (n == "of_escapequotes")
        return return_text(s, escape_quotes(a[0].text), a[0].null);
    if (n == "setbrowser")
        return return_text(s, setbrowser(s, *rf, a[0]));
    if (n == "setcolumnlink")
        return return_text(s, setcolumnlink(s, *rf, a));
    if (n == "sethtmlobjectname")
        return return_text(s, sethtmlobjectname(s, *rf, a[0]));
    if (n == "setpagesize")
        return return_text(s, setpagesize(s, *rf, a[0]));
    if (n == "setserversidestate") {
        // Null leaves the setting unchanged. The new value is first used by the next generate,
        // when complete_work picks its vote.
        if (!a[0].null)
            rf->serverside = a[0].number != 0;
        return return_text(s, "");
    }
    if (n == "setweight")
        return return_text(s, setweight(s, *rf, a));
    if (n == "getlasterrorstring") {
        const std::string t = last_error_text(s, *rf);
        log(*rf, "GetLastErrorString() = '" + t + "'");
        continue_work(*rf, true);
        return return_text(s, t);
    }
    if (n == "getlasterror") {
        const long code = last_error(*rf);
        log(*rf, "GetLastError() = " + std::to_string(code));
        continue_work(*rf, true);
        return return_long(s, code);
    }
    if (n == "setselflink")
        return return_text(s, setselflink(s, *rf, a[0], a[1]));
    if (n == "setserverserviceclasses")
        return return_int(s, setserverserviceclasses(s, *rf, a[0].text));
    if (n == "create")
        return return_text(s, create(s, *rf, a[0].text));
    // The number of arguments tells the two apart inside update.
    if (n == "update" || n == "updateex")
        return return_int(s, update(s, *rf, a));
    if (n == "modify")
        return return_text(s, modify(s, *rf, a[0].text));
    if (n == "setaction")
        return return_int(s, setaction(s, *rf, a[0], a[1]));
    if (n == "retrieve")
        return return_int(s, retrieve(s, *rf));
    if (n == "retrieveex")
        return return_int(s, retrieveex(s, *rf, a[0]));
    if (n == "setrfobject")
        return return_int(s, setrfobject(s, *rf, a[0], a[1]));
    if (n == "setrfobjectex")
        return return_int(s, setrfobjectex(s, *rf, a[0].text));
    return 0;
}

long event(obthis* s, const char* event)
{
    const std::string_view e = event;
    if (e == "destroy" || e == "destructor") {
        if (Rowframe* rf = record_of(s))
            log(*rf, "Destructor()");
        // Releases the grid and the transaction object. The trace line comes first, since it needs
        // the record.
        destroy_record(s);
        return return_long(s, 0);
    }
    // The create event (and a constructor, should the runtime fire one) makes the record, which
    // runs the construction.
    Rowframe* rf = record_of(s);
    // Reached when there is no current instance. For the create event, finding the record has
    // already done all the work.
    if (!rf)
        return 0;
    if (e == "create")
        return return_none(s);
    if (e == "activate") {
        log(*rf, "Activate()");
        // A new activation starts with retrieval allowed and with no update, definition or
        // transaction on record. The configuration and the grid object are kept.
        rf->allowretrieve = true;
        rf->didupdate = rf->updatefailed = rf->rfobjectset = rf->transactionset = false;
    } else if (e == "deactivate") {
        log_enter(*rf, "Deactivate()");
        log(*rf, "resetting state");
        // Resets the grid as the instance is put aside; the record and its references stay for the
        // next activation.
        Result r = call(s, rf->store, kReset);
        drop(s, r);
        log_exit(*rf, "Deactivate()");
    }
    return return_long(s, 0);
}

// No exception leaves a native: the runtime that called it is another module.
long run_public_routine(obthis* s, unsigned long count, long dispid)
{
    try {
        return s ? public_routine(s, count, dispid) : 0;
    } catch (...) {
        return 0;
    }
}

long run_event(obthis* s, const char* name)
{
    try {
        return s ? event(s, name) : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace qw::webgrid::script

using qw::webgrid::script::run_event;
using qw::webgrid::script::run_public_routine;

// Expands each row of the method list to an exported function wgs_<name> with the row's dispatch
// id built in. The id is therefore all that ties a native to its routine.
#define WG_METHOD(id, name, result, params, names)                                                                \
    long QWAPI wgs_##name(obthis* s, unsigned long count) { return run_public_routine(s, count, id); }
#include "webgrid/methods/methods.def"
#undef WG_METHOD

// Natives for this class's events: each passes its own name as text to run_event and ignores the
// argument count.
#define WG_NATIVE_rowframe(name)                                                                                  \
    long QWAPI wgs_ev_##name(obthis* s, unsigned long) { return run_event(s, #name); }
// Rows for the datastore class expand to nothing in this file. WG_EVENT and WG_ROUTINE paste the
// class name onto WG_NATIVE_, so each class in the list needs a macro here, even an empty one.
#define WG_NATIVE_datastore(name)
#define WG_EVENT(cls, name, sysevent, args) WG_NATIVE_##cls(name)
#define WG_ROUTINE(cls, name, result, signature, args) WG_NATIVE_##cls(name)
#include "webgrid/script/script_classes.def"
#undef WG_EVENT
#undef WG_ROUTINE
