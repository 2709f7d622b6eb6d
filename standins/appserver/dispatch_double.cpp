// libzordispatch.dll, the test double of the application server's dispatcher: records the result
// calls and, for each row sent, the bound values as the caller left them in its buffers.
#include <stdio.h>
#include <string.h>
#include <map>
#include <string>
#include "standins/appserver/appserver_doubles.h"

namespace {

// Records the result calls as text lines and renders each sent row from the caller's own memory.
// ZorBindCol stores only pointers, so ZorSendData shows whatever the buffers hold at that moment,
// and they must stay alive until ZorBeginResults or ZorTest_Reset drops the bindings. The log, the
// counters and the scripted answers are process-wide globals without a lock, and ZorTest_Reset
// puts them back to their starting values.
struct Binding {
    long type = 0;
    const unsigned char* data = nullptr;
    long length = 0;
    const int32_t* data_length = nullptr;
    const int16_t* indicator = nullptr;
};

std::string g_log;
long g_inside = 0;
long g_fail_send = 0;
long g_sends = 0;
std::map<long, Binding> g_bindings;
/* The current client's credentials and the answer of the two entries that give them. */
std::string g_user;
std::string g_password;
long g_credentials_answer = 0;

// The text must fit together with its terminator: "alpha" needs a size of 6, while 5 answers 0 and
// leaves buffer and length untouched.
long credential(const std::string& value, char* buffer, long size, long* length)
{
    if (g_credentials_answer != ZOR_SUCCEED)
        return g_credentials_answer;
    if (!buffer || size <= 0 || static_cast<long>(value.size()) >= size)
        return 0;
    memcpy(buffer, value.c_str(), value.size() + 1);
    if (length)
        *length = static_cast<long>(value.size());
    return ZOR_SUCCEED;
}

void line(const std::string& text) { g_log += text + "\n"; }

/* One bound value as the row carries it. */
std::string value(const Binding& b)
{
    // The indicator is checked before the data, so a null column may be bound without a data
    // pointer.
    if (b.indicator && *b.indicator == -1)
        return "null";
    if (!b.data)
        return "?";
    char text[96] = "";
    switch (b.type) {
    // Text takes its size from data_length, not from the bound length, and needs no terminator;
    // without data_length it shows as ''.
    case 0:
    case 2:
        return "'" + std::string(reinterpret_cast<const char*>(b.data), b.data_length ? *b.data_length : 0) + "'";
    case 8: {
        // Copying the bytes out puts no alignment demand on the caller's buffer.
        int32_t v;
        memcpy(&v, b.data, 4);
        snprintf(text, sizeof text, "%ld", static_cast<long>(v));
        return text;
    }
    case 9: {
        float v;
        memcpy(&v, b.data, 4);
        snprintf(text, sizeof text, "%g", static_cast<double>(v));
        return text;
    }
    case 10: {
        double v;
        memcpy(&v, b.data, 8);
        snprintf(text, sizeof text, "%g", v);
        return text;
    }
    case 12: {
        // Two 4-byte halves: a signed day first, then an unsigned time at offset 4.
        int32_t day;
        uint32_t time;
        memcpy(&day, b.data, 4);
        memcpy(&time, b.data + 4, 4);
        snprintf(text, sizeof text, "day %ld time %lu", static_cast<long>(day), static_cast<unsigned long>(time));
        return text;
    }
    // Reading stops at the first null or after 35 bytes, the size that cs_convert fills.
    case 17:
        return "dec " + std::string(reinterpret_cast<const char*>(b.data),
                                    strnlen(reinterpret_cast<const char*>(b.data), 35));
    default:
        return "-";
    }
}

}  // namespace

extern "C" {

long QWAPI ZorInZorvan(void)
{
    line("inside");
    return g_inside;
}

long QWAPI ZorBeginResults(long columns)
{
    // Only the bindings go here; g_sends runs on across result sets until ZorTest_Reset.
    g_bindings.clear();
    line("begin " + std::to_string(columns));
    return ZOR_SUCCEED;
}

long QWAPI ZorDescribeCol(long column, long zero, const char* name, long type, long length, long precision,
                          long scale, long one)
{
    char text[256];
    snprintf(text, sizeof text, "describe %ld %ld %s %ld %ld %ld %ld %ld", column, zero, name ? name : "(null)",
             type, length, precision, scale, one);
    line(text);
    return ZOR_SUCCEED;
}

long QWAPI ZorBindCol(long column, long zero, long type, void* data, long length, int32_t* data_length,
                      int16_t* indicator)
{
    char text[128];
    snprintf(text, sizeof text, "bind %ld %ld %ld %ld", column, zero, type, length);
    line(text);
    // Binding a column again replaces its entry, and the map's order makes rows print by column
    // number whatever the order of the bind calls.
    g_bindings[column] = {type, static_cast<const unsigned char*>(data), length, data_length, indicator};
    return ZOR_SUCCEED;
}

long QWAPI ZorSendData(void)
{
    ++g_sends;
    std::string text = "send";
    // Columns 1 and 2 holding 7 and null give "send 7 | null".
    for (const auto& [column, b] : g_bindings)
        text += (column == g_bindings.begin()->first ? " " : " | ") + value(b);
    line(text);
    // The row is logged even when this call is the one to fail. A g_fail_send of 0 matches no
    // call, as the count is already at least 1.
    return g_sends == g_fail_send ? 0 : ZOR_SUCCEED;
}

long QWAPI ZorEndResults(long rows)
{
    line("end " + std::to_string(rows));
    return ZOR_SUCCEED;
}

void QWAPI ZorTest_Reset(void)
{
    g_log.clear();
    g_inside = 0;
    g_fail_send = 0;
    g_sends = 0;
    g_bindings.clear();
    g_user.clear();
    g_password.clear();
    g_credentials_answer = 0;
}

void QWAPI ZorTest_SetInside(long inside) { g_inside = inside; }
void QWAPI ZorTest_FailSendAt(long call) { g_fail_send = call; }
// The pointer goes into g_log itself, so copy the text before the next recorded call or reset.
const char* QWAPI ZorTest_Log(void) { return g_log.c_str(); }

long QWAPI ZorGetUserName(char* buffer, long size, long* length) { return credential(g_user, buffer, size, length); }
long QWAPI ZorGetPassword(char* buffer, long size, long* length)
{
    return credential(g_password, buffer, size, length);
}
void QWAPI ZorTest_SetCredentials(const char* user, const char* password, long answer)
{
    g_user = user ? user : "";
    g_password = password ? password : "";
    g_credentials_answer = answer;
}

}  // extern "C"
