// The 16-byte ids: their text form, comparison, copy and the making of new ones through the
// system's unique-id service.
#include "sessions/ids/ids.h"

#include <objbase.h>
#include <stdio.h>
#include <string.h>

namespace qw::sessions {
namespace {

constexpr int kDashes[] = {9, 14, 19, 24};
constexpr int kClose = 37;

// One field converted alone from its `digits` characters, stopping at the first non-digit.
unsigned long hex_field(const char* text, int digits)
{
    unsigned long value = 0;
    for (int i = 0; i < digits; ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            break;
        value = value * 16 + static_cast<unsigned long>(d);
    }
    return value;
}

}  // namespace

void format_id(const QWIID& id, char (&text)[QWI_ID_TEXT_LENGTH + 1])
{
    snprintf(text, sizeof text, "{%08lX-%04hX-%04hX-%02hX%02hX-%02hX%02hX%02hX%02hX%02hX%02hX}", id.data1,
             id.data2, id.data3, static_cast<unsigned short>(id.data4[0]), static_cast<unsigned short>(id.data4[1]),
             static_cast<unsigned short>(id.data4[2]), static_cast<unsigned short>(id.data4[3]),
             static_cast<unsigned short>(id.data4[4]), static_cast<unsigned short>(id.data4[5]),
             static_cast<unsigned short>(id.data4[6]), static_cast<unsigned short>(id.data4[7]));
}

bool parse_id(const char* text, QWIID* id)
{
    if (!text || !id)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    if (strlen(text) < QWI_ID_TEXT_LENGTH || text[0] != '{' || text[kClose] != '}')
        return false;
    for (int dash : kDashes)
        if (text[dash] != '-')
            return false;
    QWIID out;
    out.data1 = hex_field(text + 1, 8);
    out.data2 = static_cast<unsigned short>(hex_field(text + 10, 4));
    out.data3 = static_cast<unsigned short>(hex_field(text + 15, 4));
    out.data4[0] = static_cast<unsigned char>(hex_field(text + 20, 2));
    out.data4[1] = static_cast<unsigned char>(hex_field(text + 22, 2));
    for (int i = 0; i < 6; ++i)
        out.data4[2 + i] = static_cast<unsigned char>(hex_field(text + 25 + 2 * i, 2));
    *id = out;
    return true;
}

}  // namespace qw::sessions

extern "C" {

long QWAPI qwi_new_id(QWIID* id)
{
    if (!id)
        return E_POINTER;
    static_assert(sizeof(GUID) == sizeof(QWIID), "an id has the layout of a GUID");
    GUID guid;
    HRESULT hr = CoCreateGuid(&guid);
    if (FAILED(hr)) {
        memset(id, 0, sizeof *id);
        return hr;
    }
    memcpy(id, &guid, sizeof *id);
    return 0;
}

long QWAPI QWUtil_IsEqualQWIID(const QWIID* a, const QWIID* b)
{
    return a && b && memcmp(a, b, sizeof *a) == 0 ? 1 : 0;
}

long QWAPI QWUtil_IsEqualQWCLSID(const QWCLSID* a, const QWCLSID* b) { return QWUtil_IsEqualQWIID(a, b); }

long QWAPI QWUtil_CopyQWIID(QWIID* destination, const QWIID* source)
{
    if (destination && source)
        memcpy(destination, source, sizeof *destination);
    return 0;
}

long QWAPI QWUtil_CopyQWCLSID(QWCLSID* destination, const QWCLSID* source)
{
    return QWUtil_CopyQWIID(destination, source);
}

}  // extern "C"
