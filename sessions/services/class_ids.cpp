// Class ids and their text for the service objects: the sessions layer's one parser and
// formatter of the braced text form, over string value objects.
#include "sessions/services/service_base.h"

#include <cstring>

#include "sessions/ids/ids.h"

long QWAPI QW_GUIDFromString(StringValue* text, GUID* id)
{
    using namespace qw::services;
    if (!text || !id)
        return E_POINTER;
    QWIID parsed;
    if (!qw::sessions::parse_id(text_of(text), &parsed))
        return E_FAIL;
    std::memcpy(id, &parsed, sizeof *id);
    return S_OK;
}

long QWAPI QW_StringFromGUID(const GUID* id, StringValue** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (!id)
        return E_POINTER;
    QWIID copy;
    std::memcpy(&copy, id, sizeof copy);
    char formatted[QWI_ID_TEXT_LENGTH + 1];
    qw::sessions::format_id(copy, formatted);
    return CreateString(formatted, text);
}
