/* The DBParm text: a comma-separated list of name=value items taken apart into DBI_PARM
 * entries, one item replaced or added, the yes test, and the check whether the hosting
 * transaction server owns the connection. Malformed items are dropped; parsing never fails.
 * An unquoted word (DisableBind=Yes) is kept as a text value: dropping it silently turned a
 * user's CommitOnDisconnect=No into a commit. */
#include <stdlib.h>
#include <string.h>
#include "database/dbi/internal.h"
#include "foundation/foundation.h"

namespace qw::dbi {

namespace {

constexpr size_t kMaxPart = 1024;

bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool digit(char c)
{
    return c >= '0' && c <= '9';
}

const char* skip_blanks(const char* p)
{
    while (blank(*p))
        ++p;
    return p;
}

const char* skip_item(const char* p)
{
    while (*p != 0 && *p != ',')
        ++p;
    return p;
}

} // namespace

shlist* parse_parm_text(qwstg_context* storage, const char* text)
{
    if (text == nullptr || *skip_blanks(text) == 0)
        return nullptr;
    shlist* list = shlist_new(storage, nullptr);
    if (list == nullptr)
        return nullptr;
    char part[kMaxPart + 1];
    const char* p = text;
    while (*p != 0) {
        p = skip_blanks(p);
        if (*p == ',') {
            ++p;
            continue;
        }
        if (*p == 0)
            break;
        size_t n = 0;
        while (*p != 0 && !blank(*p) && *p != '=' && *p != ',') {
            if (n < kMaxPart) part[n++] = *p;
            ++p;
        }
        part[n] = 0;
        p = skip_blanks(p);
        char* name = qwstg_strdup(storage, part, nullptr);
        char* value_text = nullptr;
        long number = 0;
        bool keep = name != nullptr;
        if (*p == '=') {
            p = skip_blanks(p + 1);
            n = 0;
            if (*p == '\'') {
                ++p;
                while (*p != 0) {
                    if (*p == '\'') {
                        if (p[1] != '\'') {
                            ++p;
                            break;
                        }
                        ++p;
                    }
                    if (n < kMaxPart) part[n++] = *p;
                    ++p;
                }
                part[n] = 0;
                if (n > 0)
                    value_text = qwstg_strdup(storage, part, nullptr);
                p = skip_item(p);
            } else if (digit(*p)) {
                while (digit(*p)) {
                    if (n < kMaxPart) part[n++] = *p;
                    ++p;
                }
                part[n] = 0;
                p = skip_blanks(p);
                if (*p == 0 || *p == ',')
                    number = strtol(part, nullptr, 10);
                else
                    keep = false;
                p = skip_item(p);
            } else {
                while (*p != 0 && *p != ',') {
                    if (n < kMaxPart) part[n++] = *p;
                    ++p;
                }
                while (n > 0 && blank(part[n - 1]))
                    --n;
                part[n] = 0;
                if (n > 0)
                    value_text = qwstg_strdup(storage, part, nullptr);
            }
        } else {
            p = skip_item(p);
        }
        DBI_PARM* parm = keep ? static_cast<DBI_PARM*>(qwstg_alc(storage, sizeof(DBI_PARM), nullptr)) : nullptr;
        if (parm == nullptr) {
            if (name) qwstg_fee(storage, name);
            if (value_text) qwstg_fee(storage, value_text);
            continue;
        }
        memset(parm, 0, sizeof *parm);
        parm->name = name;
        parm->text = value_text;
        parm->number = number;
        shlist_insert(list, parm);
    }
    return list;
}

DBI_PARM* find_parm(shlist* list, const char* name)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    for (shlist_node* node = list->first; node != nullptr; node = node->next) {
        DBI_PARM* parm = static_cast<DBI_PARM*>(node->data);
        if (parm->name != nullptr && same_name(parm->name, name))
            return parm;
    }
    return nullptr;
}

void free_parm_list(qwstg_context* storage, shlist*& list)
{
    if (list == nullptr)
        return;
    for (shlist_node* node = list->first; node != nullptr; node = node->next) {
        DBI_PARM* parm = static_cast<DBI_PARM*>(node->data);
        if (parm->name) qwstg_fee(storage, parm->name);
        if (parm->text) qwstg_fee(storage, parm->text);
        memset(parm, 0, sizeof *parm);
        qwstg_fee(storage, parm);
    }
    shlist_delete(list);
    list = nullptr;
}

bool parm_is_yes(const DBI_PARM* parm)
{
    return DBI_YesTrue1(parm) != 0;
}

} // namespace qw::dbi

using namespace qw::dbi;

long QWAPI DBI_ParseParms(DBI_SESSION* session, shlist** list)
{
    shlist* parsed = parse_parm_text(session->storage, session->dbparm);
    session->answer = reinterpret_cast<uintptr_t>(parsed);
    if (list != nullptr)
        *list = parsed;
    return 0;
}

long QWAPI DBI_GetParm(DBI_SESSION*, shlist* list, const char* name, DBI_PARM** entry)
{
    DBI_PARM* parm = find_parm(list, name);
    if (entry != nullptr)
        *entry = parm;
    return parm != nullptr ? 1 : 0;
}

long QWAPI DBI_FreeParmList(DBI_SESSION* session, shlist** list)
{
    if (list != nullptr)
        free_parm_list(session->storage, *list);
    return 0;
}

long QWAPI DBI_YesTrue1(const DBI_PARM* parm)
{
    if (parm == nullptr)
        return 0;
    if (parm->number != 0)
        return 1;
    if (parm->text == nullptr)
        return 0;
    return (same_name(parm->text, "YES") || same_name(parm->text, "TRUE")) ? 1 : 0;
}

long QWAPI DBI_ReplaceDbParm(DBI_SESSION* session, const char* name, const char* value)
{
    if (session == nullptr || name == nullptr)
        return 0;
    if (value == nullptr)
        value = "";
    const char* old = session->dbparm ? session->dbparm : "";
    const size_t name_length = strlen(name);
    const char* value_start = nullptr;
    const char* value_end = nullptr;
    for (const char* p = old; *p != 0;) {
        if (CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, p, static_cast<int>(strnlen(p, name_length)), name,
                           static_cast<int>(name_length)) == CSTR_EQUAL &&
            strlen(p) > name_length && p[name_length] == '=') {
            value_start = p + name_length + 1;
            bool quoted = false;
            const char* q = value_start;
            for (; *q != 0; ++q) {
                if (*q == '\'') {
                    if (quoted && q[1] == '\'') {
                        ++q;
                        continue;
                    }
                    quoted = !quoted;
                } else if (*q == ',' && !quoted) {
                    break;
                }
            }
            value_end = q;
            break;
        }
        const char* comma = strchr(p, ',');
        if (comma == nullptr)
            break;
        p = comma + 1;
    }
    size_t size = strlen(old) + name_length + strlen(value) + 3;
    char* text = static_cast<char*>(qwstg_alc(session->storage, size, nullptr));
    if (text == nullptr)
        return 0;
    if (value_start != nullptr) {
        size_t head = static_cast<size_t>(value_start - old);
        memcpy(text, old, head);
        strcpy(text + head, value);
        strcat(text, value_end);
    } else {
        strcpy(text, old);
        if (*old != 0)
            strcat(text, ",");
        strcat(text, name);
        strcat(text, "=");
        strcat(text, value);
    }
    char* previous = session->dbparm;
    session->dbparm = text;
    if (previous != nullptr)
        qwstg_fee(session->storage, previous);
    return 0;
}

long QWAPI DBI_IsConnFromServer(DBI_SESSION* session)
{
    shlist* list = parse_parm_text(session->storage, session->dbparm);
    DBI_PARM* cache_name = find_parm(list, "CacheName");
    long flag = (cache_name != nullptr && cache_name->text != nullptr && cache_name->text[0] != 0) ? 1 : 0;
    free_parm_list(session->storage, list);
    return txn_owns_connection(session->dbms, flag) != 0 ? 1 : 0;
}
