/* The test entries of our stand-in for the ORB client library (libzorc.dll), beside the
 * library's own entries of remote/orb_client_library.h. Its object adapter serves requests in
 * process: a test activates a servant under a key (the text that ZorORB_string_to_object turns
 * into a reference, and that ZorORB_object_to_string gives back), and invoking a request stream
 * on a reference with that key runs the servant's handler on the invoking thread with a serving
 * stream that reads the request and takes the reply. Streams carry typed items: a read of another
 * kind than the next item sets the status to MARSHAL, and a dump lists the items for the tests. */
#ifndef QW_STANDINS_ORB_ORB_STANDIN_H
#define QW_STANDINS_ORB_ORB_STANDIN_H

#include "remote/orb_client_library.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A servant's handler: reads the request's arguments from request and writes the reply (or a user
 * exception, setting the status to 1) into it. It must not finish the stream. */
typedef void (*ZorTestHandler)(void* context, const char* operation, ZorStream* request);

/* Activates (or replaces) the servant of key; ids lists its repository ids separated by ";". */
void ZorTest_Activate(const char* key, const char* ids, ZorTestHandler handler, void* context);
void ZorTest_Deactivate(const char* key);
/* Forgets every servant, the log, the ORB arguments and the failure switches. */
void ZorTest_Reset(void);
/* A stream whose reads give back what was written to it (carries result sets when asked). */
ZorStream* ZorTest_NewLoopbackStream(long carries_results);
/* The items a stream wrote (which 0) or received (which 1), as "kind value; kind value": into
 * buffer; answers the full length. */
unsigned long ZorTest_Dump(ZorStream* stream, long which, char* buffer, unsigned long size);
/* The lines written with ZorORB_log, each ending in "\n". */
unsigned long ZorTest_Log(char* buffer, unsigned long size);
/* The arguments of the last new_ZorORB: "count: a b c". */
unsigned long ZorTest_OrbArguments(char* buffer, unsigned long size);
/* The next new_ZorORB sets this code and answers null (0: normal). */
void ZorTest_SetOrbFailure(long code);
/* The n-th allocation from now (1: the next) answers null; 0 switches it off. */
void ZorTest_FailAllocation(long n);
/* Blocks of library memory, streams and object references alive now. */
long ZorTest_Live(long what);
/* The last operation invoked on key's servant and whether it was oneway. */
unsigned long ZorTest_LastRequest(char* buffer, unsigned long size, long* oneway);

#ifdef __cplusplus
}
#endif

#endif
