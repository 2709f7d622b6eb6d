/* The compiler library's stand-in. The real library adds an application's icons and version
 * resources to a new executable; the stand-in leaves the executable as the launcher template
 * made it and answers success. Relies only on the signature in objects/libfiles.h. */
#include "objects/libfiles.h"
#include "ole/ole.h"

extern "C" int QWAPI cm_addResourcesToExe(qwstg_context* storage, const char* target, const char* source_library,
                                          long template_selector, const LMI_BUILD_REQUEST_HEAD* request)
{
    (void)storage;
    (void)source_library;
    (void)template_selector;
    (void)request;
    return target != nullptr;
}

/* The entry has the signature the runtime calls it with (this fails to compile otherwise). */
[[maybe_unused]] static constexpr LMI_ADD_RESOURCES_FN kSignatureCheck = cm_addResourcesToExe;

/* Evaluates the literal expressions a stand-in can know without a script compiler: true and false
 * give a boolean, a whole number an integer; anything else fails with no message. */
struct StandinValue {
    unsigned long data;
    unsigned short flags;
    unsigned short type;
};

extern "C" long QWAPI cm_evaluate_expression(void* context, const char* text, StandinValue* value)
{
    (void)context;
    if (!text || !value)
        return 0;
    while (*text == ' ')
        ++text;
    if (lstrcmpiA(text, "true") == 0 || lstrcmpiA(text, "false") == 0) {
        *value = {lstrcmpiA(text, "true") == 0 ? 1ul : 0ul, 0x0500, 7};
        return 1;
    }
    const char* p = text + (*text == '-');
    if (!*p)
        return 0;
    long number = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9')
            return 0;
        number = number * 10 + (*p - '0');
    }
    *value = {static_cast<unsigned long>(*text == '-' ? -number : number) & 0xFFFF, 0x0500, 1};
    return 1;
}

// The compiler context of the calling thread: the stand-in has one, for the whole process.
extern "C" void* QWAPI cm_get_curr_this()
{
    static int context;
    return &context;
}

// The reserved-word test of names in a compiler context: the stand-in knows the language's
// statement and declaration words, in any case.
extern "C" long QWAPI cm_is_word_reserved(void* context, const char* word)
{
    static const char* const kReserved[] = {
        "if",     "then",   "else",      "elseif",  "end",     "for",     "to",      "step",   "next",
        "do",     "loop",   "while",     "until",   "exit",    "continue", "return", "choose", "case",
        "call",   "create", "destroy",   "this",    "parent",  "super",   "true",    "false",  "and",
        "or",     "not",    "global",    "shared",  "private", "public",  "protected", "ref", "readonly",
        "function", "subroutine", "event", "type",  "halt",    "goto",    "try",     "catch",  "finally",
        "throw",  "throws", "using",     "with",    "within",  "is",      "of",      "open",   "close",
    };
    if (!context || !word)
        return 0;
    for (const char* reserved : kReserved)
        if (lstrcmpiA(reserved, word) == 0)
            return 1;
    return 0;
}

/* The two entries have the signatures the OLE layer calls them with. */
[[maybe_unused]] static constexpr QWOLE_CM_GET_CURR_THIS_FN kCurrentCheck = cm_get_curr_this;
[[maybe_unused]] static constexpr QWOLE_CM_IS_WORD_RESERVED_FN kReservedCheck = cm_is_word_reserved;
