/* Procedure requests, and the texts built from a database's procedure list: the display names
 * of DBI_PubProcList and the remote-procedure declarations of DBI_PubProcRPCSyntax. */
#include <string.h>
#include <string>
#include "database/dbi/internal.h"

using namespace qw::dbi;

namespace {

// Wraps the driver's procedure requests and turns its procedure list into text for a caller's
// buffer. A request function fills the session block, runs call and copies the result from answer
// or columns; it returns 0 even on failure, so callers check the status. DBI_PubProcList and
// DBI_PubProcRPCSyntax fetch a list with DBI_ProcInfo, walk it and then release it through
// DBI_DeleteProcDir.
constexpr long kTooSmall = -9999;
constexpr long kNoDeclaration = 999;

/* The script type word of a driver type code. */
const char* type_word(long type)
{
    // Each word ends in a space so that a name can follow directly; a code without its own case
    // becomes string.
    switch (type) {
    case 3: return "double ";
    case 4: return "decimal ";
    case 5: case 6: case 11: case 19: case 20: case 22: return "long ";
    case 7: return "date ";
    case 8: return "time ";
    case 9: return "datetime ";
    case 15: return "blob ";
    case 21: return "real ";
    default: return "string ";
    }
}

// The owner is shown only when it differs, case included, from connect_b: with connect_b "ann",
// owner "bob" and name "calc" give "bob.calc", while owner "ann" gives "calc".
// DBI_PubProcRPCSyntax finds procedures by this same text.
std::string display_name(const DBI_SESSION* s, const DBI_PROC_ENTRY* proc)
{
    if (proc->owner != nullptr && proc->owner[0] != 0 &&
        (s->connect_b == nullptr || strcmp(proc->owner, s->connect_b) != 0))
        return std::string(proc->owner) + "." + proc->name;
    return proc->name;
}

/* The part with every quote character escaped by a tilde. */
void append_escaped(std::string& out, const char* text, char quote)
{
    // With the double quote as quote, "order" in its quotes becomes ~"order~", which cannot end
    // the quoted alias around it.
    for (const char* p = text; *p; ++p) {
        if (*p == quote)
            out += '~';
        out += *p;
    }
}

/* The owner or the name as the driver delimits it (as given when the driver does not). */
void append_delimited(DBI_SESSION* s, std::string& out, const char* part, char quote)
{
    // Room for every character doubled, two delimiters and the NUL: a part of 5 characters gets 13
    // bytes, the size DBI_DelimitReservedWord reports to the driver.
    size_t size = 2 * strlen(part) + 3;
    char* delimited = static_cast<char*>(qwstg_alc(s->storage, size, nullptr));
    if (delimited == nullptr) {
        append_escaped(out, part, quote);
        return;
    }
    DBI_DelimitReservedWord(s, part, delimited);
    delimited[size - 1] = 0;
    // An empty result means that nothing was delimited, so the part itself is used.
    append_escaped(out, delimited[0] != 0 ? delimited : part, quote);
    qwstg_fee(s->storage, delimited);
}

std::string build_alias(DBI_SESSION* s, const char* owner, const char* name)
{
    const char quote = s->quote_char != 0 ? s->quote_char : '"';
    std::string alias;
    if (owner != nullptr && owner[0] != 0) {
        append_delimited(s, alias, owner, quote);
        alias += '.';
    }
    if (name != nullptr)
        append_delimited(s, alias, name, quote);
    return alias;
}

long copy_out(const std::string& text, char* buffer, long size)
{
    // The NUL needs a byte too: 10 characters fit a size of 11, not 10. A text that does not fit
    // leaves the buffer untouched.
    if (static_cast<long>(text.size()) >= size)
        return kTooSmall;
    memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

} // namespace

long QWAPI DBI_ProcInfo(DBI_SESSION* s, shlist** list, long kind)
{
    // kind travels as a number in the pointer-sized word, which is set back to 0 after the call so
    // that no later request finds it.
    s->arg_ptr = static_cast<uintptr_t>(kind);
    s->answer = 0;
    call(s, DBIREQ_PROC_LIST);
    if (list != nullptr)
        *list = reinterpret_cast<shlist*>(s->answer);
    s->arg_ptr = 0;
    return 0;
}

long QWAPI DBI_ProcText(DBI_SESSION* s, DBI_PROC_ENTRY* procedure, char** text)
{
    s->arg_ptr = reinterpret_cast<uintptr_t>(procedure);
    call(s, DBIREQ_PROC_TEXT);
    if (text != nullptr)
        *text = reinterpret_cast<char*>(s->answer);
    return 0;
}

long QWAPI DBI_ProcPrepare(DBI_SESSION* s, const char* text, long option)
{
    s->arg_text = const_cast<char*>(text);
    s->arg_int = option;
    call(s, DBIREQ_PROC_PREPARE);
    return 0;
}

long QWAPI DBI_ProcDescribe(DBI_SESSION* s, DBI_PROC_ENTRY* procedure, shlist** parameters)
{
    s->arg_ptr = reinterpret_cast<uintptr_t>(procedure);
    call(s, DBIREQ_PROC_DESCRIBE);
    if (parameters != nullptr)
        *parameters = s->columns;
    return 0;
}

long QWAPI DBI_ViewText(DBI_SESSION* s, const char* owner, const char* view, char** text)
{
    if (owner != nullptr)
        s->arg_owner = const_cast<char*>(owner);
    s->arg_text = const_cast<char*>(view);
    call(s, DBIREQ_VIEW_TEXT);
    if (text != nullptr)
        *text = reinterpret_cast<char*>(s->answer);
    return 0;
}

long QWAPI DBI_CanIdentifySystemProcs(DBI_SESSION* s, long* flag)
{
    s->answer = 0;
    call(s, DBIREQ_CAN_IDENTIFY_SYSTEM_PROCS);
    if (flag != nullptr)
        *flag = static_cast<long>(s->answer);
    return 0;
}

// Frees each entry's texts before the entry that points to them, then the list, and nulls the
// caller's pointer, so a second call does nothing.
long QWAPI DBI_DeleteProcDir(DBI_SESSION* s, shlist** list)
{
    if (s == nullptr || list == nullptr || *list == nullptr)
        return 0;
    for (shlist_node* node = (*list)->first; node != nullptr; node = node->next) {
        auto* proc = static_cast<DBI_PROC_ENTRY*>(node->data);
        if (proc == nullptr)
            continue;
        if (proc->owner) qwstg_fee(s->storage, proc->owner);
        if (proc->text_284) qwstg_fee(s->storage, proc->text_284);
        qwstg_fee(s->storage, proc);
    }
    shlist_delete(*list);
    *list = nullptr;
    return 0;
}

long QWAPI DBI_PubProcList(DBI_SESSION* s, char* buffer, long size)
{
    if (s == nullptr || buffer == nullptr || size <= 0)
        return 0;
    try {
        buffer[0] = 0;
        shlist* list = nullptr;
        DBI_ProcInfo(s, &list, 0);
        if (is_error(s))
            return s->status;
        long result = 0;
        long total = 0;
        for (shlist_node* node = list ? list->first : nullptr; node != nullptr; node = node->next) {
            std::string name = display_name(s, static_cast<DBI_PROC_ENTRY*>(node->data));
            long needed = static_cast<long>(name.size()) + 2;
            // The 2 is the line break, and >= keeps a byte for the NUL. With size 10, "abc" takes
            // 5 bytes; a second such name would reach 10, so the walk stops with the first line
            // still in the buffer.
            if (total + needed >= size) {
                result = kTooSmall;
                break;
            }
            memcpy(buffer + total, name.c_str(), name.size());
            memcpy(buffer + total + name.size(), "\r\n", 3);
            total += needed;
        }
        DBI_DeleteProcDir(s, &list);
        return result;
    } catch (...) {
        return kNoDeclaration;
    }
}

long QWAPI DBI_PubProcRPCSyntax(DBI_SESSION* s, const char* name, char* buffer, long size)
{
    if (s == nullptr || name == nullptr || buffer == nullptr || size <= 0)
        return kNoDeclaration;
    try {
        shlist* list = nullptr;
        DBI_ProcInfo(s, &list, 2);
        if (is_error(s))
            return s->status;
        long result = kNoDeclaration;
        for (shlist_node* node = list ? list->first : nullptr; node != nullptr; node = node->next) {
            auto* proc = static_cast<DBI_PROC_ENTRY*>(node->data);
            // name must be spelled as DBI_PubProcList shows it, owner included where one is shown;
            // the first match is used.
            if (display_name(s, proc) != name)
                continue;
            shlist* parameters = nullptr;
            // The flag is up for this one describe and comes down before the status check, so the
            // error path leaves it cleared too.
            s->describing_proc = 1;
            DBI_ProcDescribe(s, proc, &parameters);
            s->describing_proc = 0;
            if (is_error(s)) {
                result = s->status;
                break;
            }
            // A function of type 5 named total, owned by sales, with a by-reference parameter amt
            // of type 3, gives: function long total(ref double amt) RPCFUNC ALIAS FOR
            // "sales.total", when the driver delimits nothing.
            std::string text = proc->is_function ? std::string("function ") + type_word(proc->type) : "subroutine ";
            text += proc->name;
            text += '(';
            bool first = true;
            for (shlist_node* p = parameters ? parameters->first : nullptr; p != nullptr; p = p->next) {
                auto* parameter = static_cast<DBI_COLUMN*>(p->data);
                if (!first)
                    text += ',';
                first = false;
                if (parameter->by_reference)
                    text += "ref ";
                text += type_word(parameter->type);
                text += parameter->name ? parameter->name : "";
            }
            text += ") RPCFUNC ALIAS FOR \"";
            text += build_alias(s, proc->owner, proc->name);
            text += '"';
            result = copy_out(text, buffer, size);
            break;
        }
        DBI_DeleteProcDir(s, &list);
        return result;
    } catch (...) {
        return kNoDeclaration;
    }
}

long QWAPI DBI_BuildRPCAlias(DBI_SESSION* s, const char* owner, const char* name, char** alias)
{
    if (alias != nullptr)
        *alias = nullptr;
    if (s == nullptr)
        return 0;
    // An exception here leaves *alias null, and the return value is still 0, so callers test the
    // pointer.
    try {
        std::string text = build_alias(s, owner, name);
        if (alias != nullptr)
            *alias = qwstg_strdup(s->storage, text.c_str(), s->subpool);
    } catch (...) {
    }
    return 0;
}
