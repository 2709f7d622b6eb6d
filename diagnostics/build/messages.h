/* The texts of build errors, written once (the string table of qwcore carries the same numbers). */
#ifndef QW_DIAGNOSTICS_BUILD_MESSAGES_H
#define QW_DIAGNOSTICS_BUILD_MESSAGES_H

#define OB_BUILD_MESSAGES(X)                                        \
    X(25800, " referenced from object '%s'")                        \
    X(25901, "Unresolved Rowframe '%s'")                            \
    X(25902, "Unresolved resource '%s'")                            \
    X(25903, "Unresolved external class '%s'")                      \
    X(25904, "Unresolved external function '%s'")                   \
    X(25905, "Unresolved external variable '%s'")                   \
    X(25951, "Create of executable file failed")                    \
    X(25952, "Missing application object")                         \
    X(25953, "Resolving of resources failed")                       \
    X(25955, "Error writing object information")                    \
    X(25961, "Warning Message : Following Duplicate Objects have been found and not included in the generated QWD:\r\n")

#ifndef RC_INVOKED
struct obthis;
namespace qw::diagnostics {
/* The text of a build-error number, "" for another number. */
const char* build_message(long number);
/* One printf-formatted line on the session's trace channel when the level is on there. */
void build_trace(obthis* s, int level, const char* format, ...);
}  // namespace qw::diagnostics
#endif

#endif
