/* The automation server of the OLE tests (qwautoserver.dll): one in-process class registered
 * in the test prefix, with an IDispatch of its own and no type information:
 *   Twice(ref number)  doubles a long or int passed by reference (VT_BYREF | VT_I4 or VT_I2, or a
 *                      VT_BYREF | VT_VARIANT holding one)
 *   Shout(ref text)    gives a text passed by reference a new text with "!" behind it
 *   Echo(value)        answers its argument
 *   Fail()             raises an exception with the EXCEPINFO below
 *   Name               a text property (read and write; not a method)
 *   Flaky()            fails with DISP_E_TYPEMISMATCH on its first two calls, then answers the
 *                      number of calls
 * Installed nowhere else. */
#ifndef QW_STANDINS_AUTOMATION_AUTOMATION_SERVER_H
#define QW_STANDINS_AUTOMATION_AUTOMATION_SERVER_H

#include <windows.h>

/* {6D1B3A10-2C4E-4F51-9A0B-51574E440A01} */
inline const CLSID CLSID_QwsAutomation = {0x6D1B3A10, 0x2C4E, 0x4F51, {0x9A, 0x0B, 0x51, 0x57, 0x4E, 0x44, 0x0A, 0x01}};
#define QWS_AUTOMATION_PROGID "QwStandin.Automation.1"

/* What Fail puts into the exception record. */
#define QWS_FAIL_SOURCE L"QwStandin"
#define QWS_FAIL_DESCRIPTION L"Refused on purpose"
#define QWS_FAIL_SCODE ((HRESULT)0x80040201L)

#endif
