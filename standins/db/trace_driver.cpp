// The trace driver qwTra90.dll (kinds "Trace <kind>"): loads the driver of the kind after
// "Trace " as the interface would, passes every request on, and writes one line per request
// (code, status, return code and the statement text) to the trace file that the DBParm entry
// TraceFile names, else qwdbtrace.log in the temporary folder. It never writes the log-in or
// connect texts, the DBParm, or bound values; a password inside a statement text is masked.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <map>
#include <mutex>
#include <string>
#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "foundation/secrets.h"

namespace {

std::mutex g_lock;
std::map<std::string, DBI_ENTRY> g_drivers;  // by kind

/* The kind after "Trace " (the whole text when it has no such prefix). */
std::string inner_kind(const char* dbms)
{
    if (_strnicmp(dbms, "trace ", 6) == 0)
        return dbms + 6;
    return dbms;
}

DBI_ENTRY driver_of(const std::string& kind)
{
    std::lock_guard<std::mutex> guard(g_lock);
    auto it = g_drivers.find(kind);
    if (it != g_drivers.end())
        return it->second;
    char name[16];
    DBI_LibraryName(nullptr, 0, name, kind.c_str(), nullptr);
    DBI_ENTRY entry = nullptr;
    if (_strnicmp(name, "qwsql", 5) != 0 && _stricmp(name, "qwtra90.dll") != 0) {
        // From the runtime's folder, as the interface loads drivers.
        if (HMODULE module = os_open_companion(name))
            entry = reinterpret_cast<DBI_ENTRY>(reinterpret_cast<void*>(GetProcAddress(module, "QW_DB_Rout")));
    }
    g_drivers[kind] = entry;
    return entry;
}

std::string trace_file(DBI_SESSION* s)
{
    std::string file;
    if (s->dbparm != nullptr) {
        const uintptr_t answer = s->answer;
        shlist* list = nullptr;
        DBI_ParseParms(s, &list);
        DBI_PARM* parm = nullptr;
        if (DBI_GetParm(s, list, "TraceFile", &parm) && parm->text != nullptr)
            file = parm->text;
        DBI_FreeParmList(s, &list);
        s->answer = answer;
    }
    if (file.empty()) {
        char folder[MAX_PATH];
        GetTempPathA(MAX_PATH, folder);
        file = std::string(folder) + "qwdbtrace.log";
    }
    return file;
}

/* The statement text as it may be written: every password entry masked, on one line. */
std::string loggable(const char* text)
{
    std::string out = qw::secrets::masked(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

/* Requests whose arg_text is a statement text (the rest carry none worth writing). */
bool carries_statement(long request)
{
    switch (request) {
    case DBIREQ_PREPARE_IMMEDIATE: case DBIREQ_EXECUTE_IMMEDIATE: case DBIREQ_PREPARE: case DBIREQ_EXECUTE:
    case DBIREQ_PREPARE_PARMS: case DBIREQ_PARSE: case DBIREQ_PROC_PREPARE: case DBIREQ_RUNTIME_EXECUTE:
    case DBIREQ_243: case DBIREQ_EXEC_PLAN:
        return true;
    default:
        return false;
    }
}

void write_line(DBI_SESSION* s, long request)
{
    const std::string file = trace_file(s);
    FILE* f = fopen(file.c_str(), "a");
    if (f == nullptr)
        return;
    fprintf(f, "request %ld status %ld return %ld", request, static_cast<long>(s->status),
            static_cast<long>(s->return_code));
    if (carries_statement(request) && s->arg_text != nullptr)
        fprintf(f, " text %s", loggable(s->arg_text).c_str());
    fputc('\n', f);
    fclose(f);
}

} // namespace

extern "C" void QWAPI TraceMainDispatcher(DBI_SESSION* s)
{
    if (s == nullptr)
        return;
    try {
        const long request = s->request;
        DBI_ENTRY inner = driver_of(inner_kind(s->dbms));
        if (inner == nullptr) {
            s->status = -1;
            s->return_code = DBI_RC_ERROR;
            snprintf(s->message, sizeof s->message, "The trace driver found no driver for %s.", s->dbms);
        } else {
            inner(s);
        }
        write_line(s, request);
    } catch (...) {
        s->status = -1;
        s->return_code = DBI_RC_ERROR;
        strcpy(s->message, "The trace driver failed inside.");
    }
}
