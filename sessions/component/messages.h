// Every text the component layer shows: the messages of the exceptions that invocations answer
// and the parts of the COM error information of a runtime error.
#ifndef QW_SESSIONS_COMPONENT_MESSAGES_H
#define QW_SESSIONS_COMPONENT_MESSAGES_H

namespace qw::component::messages {

inline constexpr char kBuildSymbolTable[] = "Build symbol table failed";
inline constexpr char kBadMemberName[] = "Badly formed member name value";
inline constexpr char kNoMethodForName[] = "No method for member name";
inline constexpr char kNoMethodForId[] = "No method for the member id";
inline constexpr char kArgumentConversion[] = "Argument conversion failed";
inline constexpr char kMemoryAllocation[] = "Memory allocation failure";
inline constexpr char kUnexpectedError[] = "Unexpected error executing method";
inline constexpr char kNoMatchingMethod[] = "No matching method";

// COM error information of a runtime error: "<text> : <number> :".
inline constexpr char kUnknownError[] = "Unknown Signaled By Component";
inline constexpr char kErrorSource[] = "Quillenworks Generated Component";

}  // namespace qw::component::messages

#endif
