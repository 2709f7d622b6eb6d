/* The compiler library's stand-in. The real library adds an application's icons and version
 * resources to a new executable; the stand-in leaves the executable as the launcher template
 * made it and answers success. Relies only on the signature in objects/libfiles.h. */
#include "diagnostics/diagnostics.h"
#include "objects/libfiles.h"
#include "ole/ole.h"

#include <new>
#include <string>
#include <vector>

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
        "if",       "then",       "else",    "elseif", "end",     "for",      "to",        "step",   "next",
        "do",       "loop",       "while",   "until",  "exit",    "continue", "return",    "choose", "case",
        "call",     "create",     "destroy", "this",   "parent",  "super",    "true",      "false",  "and",
        "or",       "not",        "global",  "shared", "private", "public",   "protected", "ref",    "readonly",
        "function", "subroutine", "event",   "type",   "halt",    "goto",     "try",       "catch",  "finally",
        "throw",    "throws",     "using",   "with",   "within",  "is",       "of",        "open",   "close",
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

/* The scanner of class sources. A block opens at the first line that is not blank and closes at
 * the next line that begins (after blanks) with "end "; the word after "end" gives its kind. A
 * source ending inside a block closes it at its last line. */
namespace {

struct StandinScanner {
    CM_SCANNER head;
    std::vector<CM_SRC_BLOCK> blocks;
};

long block_kind(const std::string& word)
{
    static const struct {
        const char* word;
        long kind;
    } kKinds[] = {{"type", CM_BLOCK_TYPE},
                  {"forward", CM_BLOCK_FORWARD},
                  {"prototypes", CM_BLOCK_PROTOTYPES},
                  {"variables", CM_BLOCK_VARIABLES},
                  {"function", CM_BLOCK_FUNCTION},
                  {"subroutine", CM_BLOCK_SUBROUTINE},
                  {"event", CM_BLOCK_EVENT},
                  {"on", CM_BLOCK_ON}};
    for (const auto& k : kKinds)
        if (_stricmp(word.c_str(), k.word) == 0)
            return k.kind;
    return CM_BLOCK_OTHER;
}

}  // namespace

extern "C" CM_SCANNER* QWAPI scn_init(sh_dbg_channel* trace, qwstg_context* storage)
{
    (void)trace;
    (void)storage;
    auto* scanner = new (std::nothrow) StandinScanner{};
    return scanner ? &scanner->head : nullptr;
}

extern "C" long QWAPI scn_source(CM_SCANNER* handle, CM_GETCH_FN getch)
{
    if (!handle || !getch)
        return 0;
    auto* scanner = reinterpret_cast<StandinScanner*>(handle);
    try {
        scanner->blocks.clear();
        std::vector<std::string> lines(1);
        for (int c; (c = getch()) != 0;) {
            if (c == '\n')
                lines.emplace_back();
            else if (c != '\r')
                lines.back().push_back(static_cast<char>(c));
        }
        if (lines.back().empty())
            lines.pop_back();
        long open = 0;  // first line of the open block, 0 for none
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            const size_t start = line.find_first_not_of(" \t");
            if (start == std::string::npos)
                continue;
            const long number = static_cast<long>(i) + 1;
            if (!open)
                open = number;
            if (line.size() > start + 4 && _strnicmp(line.c_str() + start, "end ", 4) == 0) {
                const size_t word = line.find_first_not_of(" \t", start + 4);
                const size_t end = line.find_first_of(" \t", word);
                const std::string kind = word == std::string::npos ? "" : line.substr(word, end - word);
                scanner->blocks.push_back({block_kind(kind), open, number});
                open = 0;
            }
        }
        if (open)
            scanner->blocks.push_back({CM_BLOCK_OTHER, open, static_cast<long>(lines.size())});
        handle->block_count = static_cast<long>(scanner->blocks.size());
        handle->blocks = scanner->blocks.data();
        return 1;
    } catch (...) {
        return 0;
    }
}

[[maybe_unused]] static constexpr CM_SCN_INIT_FN kScnInitCheck = scn_init;
[[maybe_unused]] static constexpr CM_SCN_SOURCE_FN kScnSourceCheck = scn_source;

/* The compile of class sources. The stand-in knows the type block alone: "global type <name> from
 * <ancestor>" declares the group's main class on its ancestor (a system class or a class the
 * library list declares), with its global symbol, its string variables that have an initial text
 * and its instance image. Messages go into the context's list of its
 * own (the seventh word, read by the runtime as its message list, stays empty). */
namespace {

constexpr long kMessageNoType = 601;
constexpr long kMessageUnknownAncestor = 602;
constexpr unsigned long kDeclarationMark = 1;

struct StandinContext {
    void* words[7];  // the seventh is the message list the runtime reads; none here
    obthis* session;
    CM_OBJECT_MANAGER manager;
    std::vector<std::pair<long, std::string>> messages;
};

bool next_word(const std::string& text, size_t* pos, std::string* word)
{
    const size_t start = text.find_first_not_of(" \t\r\n", *pos);
    if (start == std::string::npos)
        return false;
    const size_t end = text.find_first_of(" \t\r\n", start);
    *word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    *pos = end == std::string::npos ? text.size() : end;
    return true;
}

// The text of a string literal that opens at line[open]: the tilde escapes of the language
// (~n ~t ~r ~b ~v ~f, and ~ before any other character for that character) read as what they
// stand for; false when the literal does not close on the line.
bool literal_text(const std::string& line, size_t open, std::string* text)
{
    text->clear();
    for (size_t i = open + 1; i < line.size(); ++i) {
        char ch = line[i];
        if (ch == '"')
            return true;
        if (ch == '~' && i + 1 < line.size()) {
            switch (line[++i]) {
            case 'n': ch = '\n'; break;
            case 't': ch = '\t'; break;
            case 'r': ch = '\r'; break;
            case 'b': ch = '\b'; break;
            case 'v': ch = '\v'; break;
            case 'f': ch = '\f'; break;
            default: ch = line[i]; break;
            }
        }
        text->push_back(ch);
    }
    return false;
}

// The string variables with an initial text of a type block: lines of the form
// [access] string <name> = "<text>".
struct TextField {
    std::string name, value;
};
std::vector<TextField> text_fields_of(const std::string& block)
{
    std::vector<TextField> out;
    size_t start = 0;
    while (start < block.size()) {
        size_t end = block.find('\n', start);
        if (end == std::string::npos)
            end = block.size();
        const std::string line = block.substr(start, end - start);
        start = end + 1;
        size_t pos = 0;
        std::string word, field, equals;
        if (!next_word(line, &pos, &word))
            continue;
        if (_stricmp(word.c_str(), "private") == 0 || _stricmp(word.c_str(), "public") == 0 ||
            _stricmp(word.c_str(), "protected") == 0)
            if (!next_word(line, &pos, &word))
                continue;
        if (_stricmp(word.c_str(), "string") != 0 || !next_word(line, &pos, &field) ||
            !next_word(line, &pos, &equals) || equals != "=")
            continue;
        const size_t open = line.find('"', pos);
        std::string value;
        if (open == std::string::npos || !literal_text(line, open, &value))
            continue;
        out.push_back({field, value});
    }
    return out;
}

}  // namespace

extern "C" void* QWAPI cm_new_session_context(obthis* session, const CM_OBJECT_MANAGER* manager)
{
    if (!session || !manager)
        return nullptr;
    auto* context = new (std::nothrow) StandinContext{};
    if (context) {
        context->session = session;
        context->manager = *manager;
    }
    return context;
}

extern "C" void QWAPI _cm_compiler_error(void* context, long number, const char* name)
{
    if (auto* c = static_cast<StandinContext*>(context); c && c != cm_get_curr_this())
        c->messages.emplace_back(number, name ? name : "");
}

extern "C" void QWAPI cm_free_error_list(void* context)
{
    if (auto* c = static_cast<StandinContext*>(context); c && c != cm_get_curr_this())
        c->messages.clear();
}

extern "C" long QWAPI cm_src_block_compile(void* context, unsigned short group_id, char** texts, long* kinds,
                                           long count, long pass)
{
    (void)pass;
    auto* c = static_cast<StandinContext*>(context);
    if (!c || c == cm_get_curr_this() || !texts || !kinds || count < 0)
        return 0;
    try {
        obthis* s = c->session;
        const CM_OBJECT_MANAGER& om = c->manager;
        OB_GROUP* group = om.group_of(s, group_id);
        std::string name, ancestor;
        std::vector<TextField> text_fields;
        for (long i = 0; i < count; ++i) {
            const std::string block = texts[i] ? texts[i] : "";
            if (kinds[i] != CM_BLOCK_TYPE || !name.empty())
                continue;
            size_t pos = 0;
            std::string word;
            while (next_word(block, &pos, &word) && _stricmp(word.c_str(), "type") != 0) {
            }
            std::string from;
            if (!next_word(block, &pos, &name) || !next_word(block, &pos, &from) ||
                _stricmp(from.c_str(), "from") != 0 || !next_word(block, &pos, &ancestor))
                name.clear();
            text_fields = text_fields_of(block);
        }
        if (!group || name.empty()) {
            c->messages.emplace_back(kMessageNoType, "");
            return 0;
        }
        const unsigned long super = om.class_reference(s, group_id, ancestor.c_str());
        const unsigned short super_id = static_cast<unsigned short>(super >> 16);
        if ((super & 0xFFFF) == 0xFFFF || super_id == 0xC000) {
            c->messages.emplace_back(kMessageUnknownAncestor, ancestor);
            return 0;
        }
        unsigned long status = 0;
        const unsigned short id = om.type_declare(s, group, name.c_str(), 2, 0, super_id, 0xC000, 0, &status);
        if (id == 0xC000)
            return 0;
        const unsigned long handle = (static_cast<unsigned long>(id) << 16) | group_id;
        for (const TextField& f : text_fields)
            if (om.declare_text_field(s, group, id, f.name.c_str(), f.value.c_str()) == 0xFFFF)
                return 0;
        om.add_glbsym_class(s, group, name.c_str(), kDeclarationMark, 0, 0xFFFF, 0, handle);
        om.build_instance_image(s, group, id);
        return 1;
    } catch (...) {
        return 0;
    }
}
