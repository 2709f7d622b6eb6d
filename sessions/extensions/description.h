// The description text of an extension library: the line-oriented language in which a library
// declares its classes (with their functions, subroutines and events, plain or bound to a system
// event) and its global functions. The parser reads it line by line and hands every declaration
// to a sink (the import into a class library); the first error ends the parse with its message.
#ifndef QW_SESSIONS_EXTENSIONS_DESCRIPTION_H
#define QW_SESSIONS_EXTENSIONS_DESCRIPTION_H

#include <string>

namespace qw::ext {

constexpr unsigned kDescMaxLine = 1023;
constexpr unsigned kDescMaxDimensions = 8;
constexpr unsigned kDescMaxName = 40;
constexpr const char* kGlobalFunctionClass = "__globalFuncClass___";
constexpr const char* kGlobalFunctionSuper = "__globalFuncClass___Super____";

enum DescRoutineKind { DESC_FUNCTION = 0, DESC_SUBROUTINE = 1, DESC_EVENT = 2, DESC_GLOBAL_FUNCTION = 3 };
enum DescPassMode { DESC_BY_VALUE = 0, DESC_BY_REFERENCE = 1, DESC_READ_ONLY = 3 };

// What the parser hands over, in line order. Descriptions are the sink's own handles.
class DescriptionSink {
public:
    virtual void* declareClass(const char* name, const char* ancestor) = 0;
    // Null for a second event of one name in a class.
    virtual void* declareRoutine(void* cls, const char* name, int kind, const char* return_type) = 0;
    virtual int addArgument(void* routine, const char* name, const char* type, int mode) = 0;
    virtual int addUnboundedArrayArgument(void* routine, const char* name, const char* type, int mode) = 0;
    // bounds: {lower, upper} per dimension.
    virtual int addBoundedArrayArgument(void* routine, const char* name, const char* type, int dimensions,
                                        const long* bounds, int mode) = 0;
    // 0 when the name is not a system event.
    virtual int setEventToken(void* routine, const char* event_name) = 0;

protected:
    ~DescriptionSink() = default;
};

// Parses the text into the sink: true when all of it was accepted; else false with the message
// (also printed to the standard output, as the import's console shows it).
bool parse_description(const char* text, DescriptionSink& sink, std::string* message);

// Whether the parser can start: the compiler library ("qwcmp90.dll") loads and has its
// reserved-word entry; else false with "Can not load compiler library" or "Can not get function
// pointer cm_is_word_reserved". Names are not tested against the reserved words.
bool description_parser_ready(std::string* error);

// The type code of a type word of the description (0 void to 20 longlong), or -1 for a word that
// names a class.
int description_type_code(const char* word);

}  // namespace qw::ext

#endif
