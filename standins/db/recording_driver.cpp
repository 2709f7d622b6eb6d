/* The recording test driver: a copy of every request as it arrived, and scripted answers. */
#include <string.h>
#include <map>
#include <string>
#include <vector>
#include "standins/db/recording_driver.h"

namespace {

struct Scripted {
    bool has_outcome = false;
    long status = 0;
    long return_code = 0;
    uintptr_t answer = 0;
    std::string message;
    TST_HANDLER handler = nullptr;
};

std::vector<TST_RECORD*> g_records;
std::map<long, Scripted> g_script;

void keep_text(TST_RECORD* record, int index, const char* text)
{
    record->present[index] = text != nullptr;
    if (text != nullptr) {
        strncpy(record->text[index], text, TST_TEXT_SIZE - 1);
        record->text[index][TST_TEXT_SIZE - 1] = 0;
    }
}

void record(const DBI_SESSION* s)
{
    auto* r = new TST_RECORD();
    memcpy(&r->block, s, sizeof *s);
    r->address = s;
    keep_text(r, TST_ARG_TEXT, s->arg_text);
    keep_text(r, TST_LOGIN_A, s->login_a);
    keep_text(r, TST_LOGIN_B, s->login_b);
    keep_text(r, TST_LOGIN_C, s->login_c);
    keep_text(r, TST_CONNECT_A, s->connect_a);
    keep_text(r, TST_CONNECT_B, s->connect_b);
    keep_text(r, TST_CONNECT_C, s->connect_c);
    keep_text(r, TST_CONNECT_D, s->connect_d);
    keep_text(r, TST_DBPARM, s->dbparm);
    keep_text(r, TST_ARG_NAME, s->arg_name);
    keep_text(r, TST_ARG_OWNER, s->arg_owner);
    g_records.push_back(r);
}

} // namespace

void QWAPI QW_DB_Rout(DBI_SESSION* s)
{
    if (s == nullptr)
        return;
    try {
        record(s);
        s->status = 0;
        s->return_code = 0;
        s->answer = 0;
        s->message[0] = 0;
        auto it = g_script.find(s->request);
        if (it == g_script.end())
            return;
        const Scripted& script = it->second;
        if (script.has_outcome) {
            s->status = script.status;
            s->return_code = script.return_code;
            s->answer = script.answer;
            strncpy(s->message, script.message.c_str(), sizeof s->message - 1);
            s->message[sizeof s->message - 1] = 0;
        }
        if (script.handler != nullptr)
            script.handler(s);
    } catch (...) {
        s->status = -1;
        s->return_code = -1;
        strcpy(s->message, "recording driver: internal failure");
    }
}

void QWAPI TST_Reset(void)
{
    for (TST_RECORD* r : g_records)
        delete r;
    g_records.clear();
    g_script.clear();
}

long QWAPI TST_RecordCount(void)
{
    return static_cast<long>(g_records.size());
}

const TST_RECORD* QWAPI TST_Record(long index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_records.size())
        return nullptr;
    return g_records[static_cast<size_t>(index)];
}

void QWAPI TST_SetAnswer(long request, long status, long return_code, uintptr_t answer, const char* message)
{
    try {
        Scripted& script = g_script[request];
        script.has_outcome = true;
        script.status = status;
        script.return_code = return_code;
        script.answer = answer;
        script.message = message ? message : "";
    } catch (...) {
    }
}

void QWAPI TST_SetHandler(long request, TST_HANDLER handler)
{
    try {
        g_script[request].handler = handler;
    } catch (...) {
    }
}
