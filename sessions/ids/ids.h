/* The 16-byte ids of interfaces, classes and reply addresses (the layout of a Windows GUID), their
 * 38-character text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", and the making of a new one.
 * The component value API gives the text forms as string objects over the same formatter and
 * parser. */
#ifndef QW_SESSIONS_IDS_IDS_H
#define QW_SESSIONS_IDS_IDS_H

#include "foundation/qwapi.h"

typedef struct QWIID {
    unsigned long data1;
    unsigned short data2;
    unsigned short data3;
    unsigned char data4[8];
} QWIID;
typedef QWIID QWCLSID;

#define QWI_ID_TEXT_LENGTH 38

/* Plain C as well as C++: the component value API's front door, which C hosts build against,
 * includes this header. */
#ifdef __cplusplus
static_assert(sizeof(QWIID) == 16, "QWIID is 16 bytes");

namespace qw::sessions {

/* The upper-case text form; `text` receives 38 characters and the terminating zero. */
void format_id(const QWIID& id, char (&text)[QWI_ID_TEXT_LENGTH + 1]);
/* Parses the text form after leading blanks (lower-case digits accepted, anything after the
 * closing brace ignored). False, with *id untouched, when the text is not of that form. */
bool parse_id(const char* text, QWIID* id);

}  // namespace qw::sessions
#endif

QW_EXTERN_C_BEGIN

/* A new unique id; on failure all 16 bytes are zero and the result is the failure code. */
long QWAPI qwi_new_id(QWIID* id);
/* 1 when all 16 bytes are equal, else 0 (0 for a null argument). */
long QWAPI QWUtil_IsEqualQWIID(const QWIID* a, const QWIID* b);
long QWAPI QWUtil_IsEqualQWCLSID(const QWCLSID* a, const QWCLSID* b);
/* Copies the 16 bytes; 0. */
long QWAPI QWUtil_CopyQWIID(QWIID* destination, const QWIID* source);
long QWAPI QWUtil_CopyQWCLSID(QWCLSID* destination, const QWCLSID* source);

QW_EXTERN_C_END

#endif
