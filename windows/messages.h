/* Every text and fixed name the window layer shows or uses, written once. */
#ifndef QW_WINDOWS_MESSAGES_H
#define QW_WINDOWS_MESSAGES_H

/* String 320 of qwcore.rc, shown when Windows is older than version 4. */
#define FN_TEXT_MINIMUM_VERSION \
    "Microsoft Windows NT version 4.0 or greater or\r\nMicrosoft Windows 95 or greater\r\nis required for execution"

/* String 310 of qwcore.rc: the micro help of a frame when neither the window nor the application
 * gives one. */
#define FN_TEXT_READY "Ready"
#define FN_IDS_READY 310

#ifndef RC_INVOKED

namespace qw::windows::text {

/* Window classes registered once per process, and the control record's window property. */
inline constexpr const char* kWindowClass = "FNWND390";
inline constexpr const char* kSaveBitsWindowClass = "FNWNS390";
inline constexpr const char* kUserObjectClass = "FNUDO390";
inline constexpr const char* kHelpBarClass = "FNHELP90";
inline constexpr const char* kControlProperty = "CTLDATA";

/* Descriptions of the storage contexts, by their use. */
inline constexpr const char* kExecutableStorage = "Executable RTE/RTF";
inline constexpr const char* kRuntimeCreateStorage = "RuntimeCreate RTE/RTF";
inline constexpr const char* kPrivateSessionStorage = "Private RTE/RTF";
inline constexpr const char* kRuntimeCreateMinimumStorage = "RuntimeCreateMinimum RTE/RTF";
inline constexpr const char* kPluginStorage = "Plugin RTE/RTF";
inline constexpr const char* kHelperStorage = "HelperApplication";

/* Counted references taken by the run cycle carry this source name. */
inline constexpr const char* kRunReferenceSource = "fnrun";
inline constexpr const char* kActiveObjectReferenceSource = "fnactobj";
inline constexpr const char* kEventsReferenceSource = "fnevents";
inline constexpr const char* kTriggerReferenceSource = "fntrig";
inline constexpr const char* kWindowOpenReferenceSource = "fnwndopen";

/* The kind text of a menu information entry, and the text of a pop-up item that is a separator. */
inline constexpr const char* kMenuInfoKind = "menu";
inline constexpr const char* kSeparatorText = "-";

/* Debug switches of the command line and the trace file's extension. */
inline constexpr const char* kSwitchQwDebugSlash = "/QWDEBUG";
inline constexpr const char* kSwitchQwDebugDash = "-QWDEBUG";
inline constexpr const char* kSwitchDebugSlash = "/DEBUG=";
inline constexpr const char* kSwitchDebugDash = "-DEBUG=";
inline constexpr const char* kTraceExtension = "dbg";
inline constexpr const char* kNoTraceOutput = "nul";

/* The global variable holding the Message object. */
inline constexpr const char* kMessageVariable = "message";

inline constexpr const char* kMinimumVersion = FN_TEXT_MINIMUM_VERSION;

/* Trace lines of the start of an executable (level 0, on the session's channel). */
inline constexpr const char* kTraceNoStart = "The application in %s could not be started (%s).\n";
inline constexpr const char* kTraceMissingRow = "the window layer's row %s is not installed";
inline constexpr const char* kTraceNoClass = "its class library or application could not be read";
inline constexpr const char* kTraceRunRefused = "the run did not start";

/* Data stores' window usage in the profile. */
inline constexpr const char* kDataStoreSection = "DataStore Behavior";
inline constexpr const char* kDataStoreKey = "UseHwnd";

inline constexpr const char* kReady = FN_TEXT_READY;

/* The micro-help bar's font. */
inline constexpr const char* kHelpBarFont = "MS Sans Serif";
inline constexpr int kHelpBarPoints = 8;

}  // namespace qw::windows::text

#endif
#endif
