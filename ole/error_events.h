/* Inside ole/: the error events of the layer's objects. A script object of an automation class
 * may declare externalexception (fired for an exception of the server) and error (fired for a
 * failed call); each answers an action by reference and may give a value back. Without an error
 * event the failure is raised as a runtime error of the exception class OLERuntimeError. */
#ifndef QW_OLE_ERROR_EVENTS_H
#define QW_OLE_ERROR_EVENTS_H

#include <windows.h>
#include <oaidl.h>

#include "interpreter/interpreter.h"

namespace qw::ole {

/* The actions an event answers. */
constexpr unsigned short kNoEventId = 0xFFFF;

enum : long { kActionFail = 0, kActionIgnore = 1, kActionRetry = 2, kActionSubstitute = 3 };
/* The answers of ReportError. */
enum : long { kReportHandled = 0, kReportRaised = 1, kReportRepeat = 2 };

/* The ids of the object's error and externalexception events (0xFFFF when its class has none). */
void SetUpErrorNotificationEvents(obthis* s, OB_RTINST* object, unsigned short* error_event,
                                  unsigned short* external_exception_event);
/* Runs externalexception with the exception's texts; answers the action (6003 without an event).
 * With a value and action 3 the event's value is put into it. */
long FireQWExternalExceptionEvent(obthis* s, OB_RTINST* object, unsigned short event, EXCEPINFO* info, VARIANT* value);
/* Runtime error number of a failed member: the error event or the raised error; 0 handled (the
 * return value is set when one is expected), 1 raised, 2 the caller repeats. */
long ReportError(obthis* s, OB_RTINST* object, unsigned short event, long number, const char* member,
                 bool value_expected);

} // namespace qw::ole

#endif
