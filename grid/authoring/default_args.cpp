/* Default values for the retrieval arguments of a statement, so that a statement naming ":arg"
 * references can be prepared and described before anyone has given their values: a number gets
 * 0, a string '0', and dates, times and datetimes a literal of the connected database for
 * 14 July 1990. Quoted texts are copied as they stand. Relies on the storage contexts, the
 * multibyte helpers and the database interface's date literal. */
#include <ctype.h>
#include <mbstring.h>
#include <string.h>
#include <string>
#include <vector>
#include <windows.h>

#include "database/dbi/dbi.h"
#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"

namespace {

constexpr size_t kArgNameMax = 40;

/* The argument type codes of the rows. */
enum DefaultKind { kNumber, kString, kDatetime, kDate, kTime };

DefaultKind kind_of(uint8_t code)
{
    switch (code) {
    case 3: case 4: return kString;
    case 5: case 6: return kDatetime;
    case 7: case 8: return kDate;
    case 9: case 10: return kTime;
    default: return kNumber;
    }
}

/* The date literal every date-like default uses: 14 July 1990, midnight. */
bool date_literal(DBI_SESSION* session, DefaultKind kind, std::string& out)
{
    if (session == nullptr)
        return false;
    PSH_TIME t{};
    t.year = 90;
    t.month = 6;
    t.day = 14;
    if (kind == kDate)
        t.hour = PSH_TIME_NO_TIME;
    if (kind == kTime)
        t.year = PSH_TIME_NO_DATE;
    char* literal = nullptr;
    DBI_DateString(session, &t, &literal);
    if (literal == nullptr)
        return false;
    out += literal; /* the driver keeps the answer; it is copied at once */
    return true;
}

bool lead_byte(unsigned char c, bool dbcs)
{
    return dbcs && IsDBCSLeadByte(c);
}

bool name_byte(unsigned char c)
{
    return isalnum(c) || c == '_' || c == '$' || c >= 128;
}

bool same_name(const char* a, const char* b, bool dbcs)
{
    return dbcs ? _mbsicmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0
                : _stricmp(a, b) == 0;
}

char* substitute(qwstg_context* context, const char* statement, DBI_SESSION* session, const RF_ARG_ROWS* rows,
                 int16_t* index)
{
    const int count = rows != nullptr && rows->count > 0 ? rows->count : 0;
    std::vector<bool> used(count, false);
    const bool dbcs = IsDBCS() != 0;
    std::string out;
    out.reserve(strlen(statement) + 1);
    const auto* p = reinterpret_cast<const unsigned char*>(statement);
    while (*p) {
        if (*p == '\'') {
            /* a quoted text, with its doubled quotes, is copied unchanged */
            out += static_cast<char>(*p++);
            while (*p) {
                if (lead_byte(*p, dbcs) && p[1]) {
                    out.append(reinterpret_cast<const char*>(p), 2);
                    p += 2;
                    continue;
                }
                out += static_cast<char>(*p);
                if (*p++ == '\'') {
                    if (*p != '\'')
                        break;
                    out += static_cast<char>(*p++);
                }
            }
            continue;
        }
        if (*p == ':' && (isalpha(p[1]) || p[1] >= 128)) {
            if (rows == nullptr)
                return nullptr;
            ++p;
            std::string name;
            while (*p && name_byte(*p)) {
                if (lead_byte(*p, dbcs) && p[1]) {
                    name.append(reinterpret_cast<const char*>(p), 2);
                    p += 2;
                } else {
                    name += static_cast<char>(*p++);
                }
            }
            int found = -1;
            for (int i = 0; i < count && found < 0 && name.size() <= kArgNameMax; ++i) {
                char declared[kArgNameMax + 1];
                memcpy(declared, rows->rows[i].name, kArgNameMax);
                declared[kArgNameMax] = 0;
                if (same_name(declared, name.c_str(), dbcs))
                    found = i;
            }
            if (found < 0)
                return nullptr;
            used[found] = true;
            const DefaultKind kind = kind_of(rows->rows[found].type);
            if (kind == kNumber)
                out += "0";
            else if (kind == kString)
                out += "'0'";
            else if (!date_literal(session, kind, out))
                return nullptr;
            continue;
        }
        if (lead_byte(*p, dbcs) && p[1]) {
            out.append(reinterpret_cast<const char*>(p), 2);
            p += 2;
            continue;
        }
        out += static_cast<char>(*p++);
    }
    char* result = qwstg_strdup(context, out.c_str(), nullptr);
    if (result == nullptr)
        return nullptr;
    *index = -1;
    for (int i = 0; i < count; ++i)
        if (!used[i]) {
            *index = static_cast<int16_t>(i);
            break;
        }
    return result;
}

} // namespace

char* QWAPI rfDefaultArgs(qwstg_context* context, const char* statement, DBI_SESSION* session,
                          const RF_ARG_ROWS* rows, int16_t* index)
{
    int16_t ignored = 0;
    if (index == nullptr)
        index = &ignored;
    *index = -2;
    if (context == nullptr || statement == nullptr)
        return nullptr;
    try {
        return substitute(context, statement, session, rows, index);
    } catch (...) {
        *index = -2;
        return nullptr;
    }
}

void QWAPI rfDefaultArgsFree(qwstg_context* context, char* text)
{
    if (context != nullptr && text != nullptr)
        qwstg_fee(context, text);
}
