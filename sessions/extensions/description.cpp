// The parser of extension description texts: the lexer with its keyword table and token kinds,
// the line driver with its block states, and the messages. Lines longer than the line buffer and
// arguments of more dimensions than a bounds record holds are refused with a syntax message.
// Relies on the foundation's multibyte test only.
#include "sessions/extensions/description.h"

#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mbstring.h>
#include <unordered_map>
#include <vector>

#include "foundation/foundation.h"

namespace qw::ext {
namespace {

// Token kinds double as table indexes. The values of the keyword kinds are the slots in kKeywords,
// and the five punctuation kinds follow the order of kPunctuation and of the string "()[]," in
// scan(). A kind inserted or moved here needs the same change in those places.
enum Kind {
    K_BAD = 0, K_WORD = 1, K_NUMBER = 2, K_EOL = 3,
    K_CLASS = 4, K_FUNCTION, K_SUBROUTINE, K_EVENT, K_END, K_REF, K_READONLY,
    K_OPEN = 11, K_CLOSE, K_LBRACKET, K_RBRACKET, K_COMMA,
    K_TO = 16, K_FROM, K_GLOBALFUNCTIONS, K_FORWARD, K_TYPE,
    K_COUNT
};

// The keywords by kind (null where a kind is no keyword).
constexpr const char* kKeywords[K_COUNT] = {
    nullptr, nullptr, nullptr, nullptr, "class", "function", "subroutine", "event", "end", "ref", "readonly",
    nullptr, nullptr, nullptr, nullptr, nullptr, "to", "from", "globalfunctions", "forward", "type"};
// Spelled as they appear in messages, so a stray bracket is reported as '<(>' rather than as the
// bare character.
constexpr const char* kPunctuation[] = {"<(>", "<)>", "<[>", "<]>", "<,>"};

// The argument order differs between these formats: the syntax messages take the line number
// first, the others the word or name first. format() hands its arguments straight to snprintf, so
// each caller must match the order of its format.
constexpr char kSyntaxError[] = "Command syntax error at line %d. Found '%s', expected '%s'\n";
constexpr char kNotInStatus[] = "Found %s in line:%d, Not in correct status";
constexpr char kDuplicateEvent[] = "Duplicate event:%s in line:%d\n";
constexpr char kInvalidEvent[] = "Invalid event token name:%s in line:%d\n";
constexpr char kDuplicateGlobal[] = "Duplicate global function:%s in line:%d\n";
constexpr char kLineTooLong[] = "Command syntax error at line %d. The line is longer than %u characters\n";
constexpr char kTooManyDimensions[] = "Command syntax error at line %d. More than %u array dimensions\n";

// The block the current line lies in. Blocks do not nest, except that class lines inside a forward
// block declare names without opening a body.
enum State { TOP = 0, FORWARD = 1, CLASS = 2, GLOBALS = 3 };

bool multibyte() { return IsDBCS() != 0; }

// With a multibyte code page, bytes from 0x80 up are accepted in any position. Digits and # $ % -
// are accepted only after the first character, so "a-1" is a name and "1a" is not.
bool name_char(unsigned char c, bool first)
{
    if (c >= 0x80 && multibyte())
        return true;
    if (std::isalpha(c) || c == '_')
        return true;
    return !first && (std::isdigit(c) || c == '#' || c == '$' || c == '%' || c == '-');
}

// Accepts 1 to 40 bytes. The limit counts bytes, so a double-byte character uses two of them.
bool valid_name(const std::string& w)
{
    if (w.empty() || w.size() > kDescMaxName)
        return false;
    for (size_t i = 0; i < w.size(); ++i) {
        const auto c = static_cast<unsigned char>(w[i]);
        // A lead byte takes its trail byte with it untested, because a trail byte can have the
        // value of an ASCII character that name_char would refuse. A lead byte at the very end has
        // no partner and is tested alone.
        if (multibyte() && IsDBCSLeadByte(c) && i + 1 < w.size()) {
            ++i;
            continue;
        }
        if (!name_char(c, i == 0))
            return false;
    }
    return true;
}

// Splits the text into lines and a line into tokens. It keeps only a pointer into the caller's
// text, which must stay alive while the lexer is used. A null text reads as an empty one.
class Lexer {
public:
    explicit Lexer(const char* text) : text_(text ? text : "") {}

    // The next line into the buffer; false at the end of the text (or for a line too long).
    bool next_line()
    {
        // Empty lines are skipped here but still counted, so messages give the real position: for
        // "\n\nclass a from b" the class line is number 3. A line holding only blanks is not
        // skipped and reaches the parser as a lone end-of-line token.
        while (*text_ == '\n') {
            ++text_;
            ++line_;
        }
        if (!*text_)
            return false;
        line_buf_.clear();
        while (*text_ && *text_ != '\n')
            line_buf_.push_back(*text_++);
        // The newline is consumed with its line. Left in place, it would be counted again as an
        // empty line by the next call.
        if (*text_ == '\n')
            ++text_;
        ++line_;
        pos_ = 0;
        return true;
    }
    // A line of exactly 1023 bytes still passes; one of 1024 is refused.
    bool line_too_long() const { return line_buf_.size() > kDescMaxLine; }
    int line() const { return line_; }

    // Reads one token and leaves its text in token_ for the parser and for messages. At the end of
    // the line it answers K_EOL however often it is called, so it never runs on into the next
    // line.
    Kind scan()
    {
        while (pos_ < line_buf_.size() && (line_buf_[pos_] == ' ' || line_buf_[pos_] == '\t'))
            ++pos_;
        if (pos_ >= line_buf_.size()) {
            token_ = "<EOL>";
            return kind_ = K_EOL;
        }
        const char c = line_buf_[pos_];
        if (const char* p = std::strchr("()[],", c); p && c) {
            ++pos_;
            const int k = static_cast<int>(p - "()[],");
            token_ = kPunctuation[k];
            // The position in "()[]," selects the kind: "]" is at index 3, which gives 11 + 3 =
            // 14, K_RBRACKET.
            return kind_ = static_cast<Kind>(K_OPEN + k);
        }
        token_.clear();
        while (pos_ < line_buf_.size()) {
            const char ch = line_buf_[pos_];
            if (ch == '\t' || std::strchr("()[],", ch))
                break;
            // A double-byte character is copied unchanged. Its trail byte may equal an upper-case
            // letter or a bracket, and lowering it or splitting there would corrupt the character.
            if (multibyte() && IsDBCSLeadByte(static_cast<unsigned char>(ch)) && pos_ + 1 < line_buf_.size()) {
                token_.push_back(ch);
                token_.push_back(line_buf_[pos_ + 1]);
                pos_ += 2;
            } else {
                // Lowering the case here makes keywords match in any case, and it also means that
                // the sink receives names and types in lower case.
                token_.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
                ++pos_;
            }
            if (pos_ < line_buf_.size() && line_buf_[pos_] == ' ')
                break;
        }
        // Keywords are tested before names, so a keyword can never serve as a class, routine or
        // argument name: "event" as an argument name comes back as K_EVENT and fails the test for
        // K_WORD.
        for (int k = 0; k < K_COUNT; ++k)
            if (kKeywords[k] && token_ == kKeywords[k])
                return kind_ = static_cast<Kind>(k);
        bool digits = !token_.empty();
        for (char ch : token_)
            digits = digits && std::isdigit(static_cast<unsigned char>(ch));
        // Only unsigned digit strings are numbers. "-1" is neither a number nor a name, because a
        // name cannot start with "-", and so comes back as K_BAD.
        if (digits)
            return kind_ = K_NUMBER;
        return kind_ = valid_name(token_) ? K_WORD : K_BAD;
    }
    // The kinds of the next n tokens, the position left as it was.
    std::vector<Kind> peek(int n)
    {
        // scan() changes the position, the token and the kind, so all three are put back.
        // Otherwise a later message would quote a token from the lookahead.
        const size_t pos = pos_;
        const std::string token = token_;
        const Kind kind = kind_;
        std::vector<Kind> kinds;
        for (int i = 0; i < n; ++i)
            kinds.push_back(scan());
        pos_ = pos;
        token_ = token;
        kind_ = kind;
        return kinds;
    }
    const std::string& token() const { return token_; }

private:
    const char* text_;
    std::string line_buf_;
    size_t pos_ = 0;
    std::string token_;
    Kind kind_ = K_EOL;
    int line_ = 0;
};

// Drives the lexer line by line and keeps the state between lines: the open block, the class that
// receives routines, and the first failure. Declarations go to the sink as they are read, so when
// the parse fails the sink already holds those made before the error.
class Parser {
public:
    Parser(const char* text, DescriptionSink& sink) : lex_(text), sink_(sink) {}

    bool run()
    {
        while (lex_.next_line()) {
            if (lex_.line_too_long()) {
                format(kLineTooLong, lex_.line(), kDescMaxLine);
                break;
            }
            line();
            if (failed_)
                break;
        }
        // Printed through "%s" because the message quotes words from the text, and these may
        // contain a percent sign.
        if (failed_)
            std::printf("%s", message_.c_str());
        return !failed_;
    }
    const std::string& message() const { return message_; }

private:
    // Records the failure that makes run() stop after the current line. Text beyond 1023
    // characters is cut off, since a quoted token can be nearly as long as a whole line.
    template <class... A>
    void format(const char* f, A... args)
    {
        char buffer[1024];
        std::snprintf(buffer, sizeof buffer, f, args...);
        message_ = buffer;
        failed_ = true;
    }
    void syntax(const char* expected) { format(kSyntaxError, lex_.line(), lex_.token().c_str(), expected); }
    // Consumes the token even when it does not match, so that syntax() can quote it. The caller
    // must return at once on false.
    bool expect(Kind k, const char* expected)
    {
        if (lex_.scan() == k)
            return true;
        syntax(expected);
        return false;
    }

    void line()
    {
        const Kind first = lex_.scan();
        // True at the start of the text and after each "end" line. It restricts the next line to
        // one that opens a block, so an "end" or a routine outside any block is refused here.
        if (block_start_) {
            if (first != K_CLASS && first != K_GLOBALFUNCTIONS && first != K_FORWARD) {
                syntax("<class or globalfunctions or forward>");
                return;
            }
            block_start_ = false;
        }
        switch (first) {
        case K_FORWARD:
            if (state_ != TOP) {
                syntax("forward");
                return;
            }
            if (expect(K_EOL, "EOL"))
                state_ = FORWARD;
            return;
        case K_CLASS:
            class_line();
            return;
        case K_GLOBALFUNCTIONS:
            if (state_ != TOP) {
                syntax("globalfunctons");
                return;
            }
            if (expect(K_EOL, "EOL"))
                state_ = GLOBALS;
            // Global functions are declared as routines of one class with a reserved name, which
            // lets routine_line() pass current_ in both states.
            current_ = sink_.declareClass(kGlobalFunctionClass, kGlobalFunctionSuper);
            return;
        case K_FUNCTION:
        case K_SUBROUTINE:
        case K_EVENT:
            routine_line(first);
            return;
        case K_END:
            end_line();
            return;
        default:
            syntax("<start of command>");
            return;
        }
    }

    void class_line()
    {
        if (state_ == CLASS || state_ == GLOBALS) {
            syntax("class");
            return;
        }
        if (!expect(K_WORD, "<word>"))
            return;
        const std::string name = lex_.token();
        if (!expect(K_FROM, "<from>") || !expect(K_WORD, "<super class>"))
            return;
        const std::string ancestor = lex_.token();
        // A forward line only announces the class: the state stays FORWARD and no current class is
        // kept, so routines cannot follow until a block with a body opens.
        if (state_ == FORWARD) {
            sink_.declareClass(name.c_str(), ancestor.c_str());
            current_ = nullptr;
            expect(K_EOL, "<newLine>");
            return;
        }
        current_ = sink_.declareClass(name.c_str(), ancestor.c_str());
        if (expect(K_EOL, "<EOL>"))
            state_ = CLASS;
    }

    void routine_line(Kind first)
    {
        const char* keyword = kKeywords[first];
        if (state_ != CLASS && state_ != GLOBALS) {
            format(kNotInStatus, keyword, lex_.line());
            return;
        }
        int kind = DESC_FUNCTION;
        // Functions are allowed in both kinds of body and become global ones inside
        // globalfunctions. Subroutines and events are allowed in a class only.
        if (first == K_FUNCTION) {
            kind = state_ == GLOBALS ? DESC_GLOBAL_FUNCTION : DESC_FUNCTION;
        } else if (state_ != CLASS) {
            format(kNotInStatus, keyword, lex_.line());
            return;
        } else {
            kind = first == K_SUBROUTINE ? DESC_SUBROUTINE : DESC_EVENT;
        }
        if (first == K_EVENT) {
            // Two event forms start alike, and the third token decides. "event foo bar" ends after
            // two words and binds foo to the system event bar, with return type long; "event long
            // foo(" has a bracket there and is read below as an ordinary routine.
            const std::vector<Kind> next = lex_.peek(3);
            if (next[0] == K_WORD && next[1] == K_WORD && next[2] == K_EOL) {
                lex_.scan();
                const std::string name = lex_.token();
                lex_.scan();
                const std::string event = lex_.token();
                void* routine = sink_.declareRoutine(current_, name.c_str(), DESC_EVENT, "long");
                if (!routine)
                    format(kDuplicateEvent, name.c_str(), lex_.line());
                else if (!sink_.setEventToken(routine, event.c_str()))
                    format(kInvalidEvent, event.c_str(), lex_.line());
                return;
            }
        }
        std::string return_type = "void";
        if (first != K_SUBROUTINE) {
            if (!expect(K_WORD, "<word>"))
                return;
            return_type = lex_.token();
        }
        if (!expect(K_WORD, "<word>"))
            return;
        const std::string name = lex_.token();
        if (kind == DESC_GLOBAL_FUNCTION) {
            // The list is never cleared, so a name may appear only once across all the
            // globalfunctions blocks of the text.
            for (const std::string& seen : globals_)
                if (seen == name) {
                    format(kDuplicateGlobal, name.c_str(), lex_.line());
                    return;
                }
            globals_.push_back(name);
        }
        void* routine = sink_.declareRoutine(current_, name.c_str(), kind, return_type.c_str());
        if (!routine) {
            format(kDuplicateEvent, name.c_str(), lex_.line());
            return;
        }
        if (!expect(K_OPEN, "<(>") || !arguments(routine))
            return;
        expect(K_EOL, "<EOL>");
    }

    // Reads from just after "(" up to and including ")". Each argument is handed to the sink once
    // its own type, name and bounds are read, before the separator after it is checked.
    bool arguments(void* routine)
    {
        std::vector<Kind> next = lex_.peek(1);
        if (next[0] == K_CLOSE) {
            lex_.scan();
            return true;
        }
        for (;;) {
            int mode = DESC_BY_VALUE;
            Kind k = lex_.scan();
            if (k == K_REF || k == K_READONLY) {
                mode = k == K_REF ? DESC_BY_REFERENCE : DESC_READ_ONLY;
                k = lex_.scan();
            }
            if (k != K_WORD) {
                syntax("<word>");
                return false;
            }
            const std::string type = lex_.token();
            if (!expect(K_WORD, "<word>"))
                return false;
            const std::string name = lex_.token();
            k = lex_.scan();
            if (k == K_LBRACKET) {
                std::vector<long> bounds;
                if (lex_.peek(1)[0] == K_RBRACKET) {
                    lex_.scan();
                    sink_.addUnboundedArrayArgument(routine, name.c_str(), type.c_str(), mode);
                } else {
                    // One pass per dimension, adding a {lower, upper} pair. A single number is an
                    // upper bound with lower bound 1, so "[2, 0 to 4]" gives bounds {1, 2, 0, 4}
                    // and two dimensions.
                    for (;;) {
                        if (!expect(K_NUMBER, "<number>"))
                            return false;
                        long lower = 1, upper = std::atol(lex_.token().c_str());
                        Kind after = lex_.scan();
                        if (after == K_TO) {
                            lower = upper;
                            if (!expect(K_NUMBER, "<number>"))
                                return false;
                            upper = std::atol(lex_.token().c_str());
                            if (upper < lower) {
                                syntax("<greater number>");
                                return false;
                            }
                            after = lex_.scan();
                        }
                        // Tested before the pair is added, so eight dimensions pass and the ninth
                        // is refused.
                        if (bounds.size() / 2 >= kDescMaxDimensions) {
                            format(kTooManyDimensions, lex_.line(), kDescMaxDimensions);
                            return false;
                        }
                        bounds.push_back(lower);
                        bounds.push_back(upper);
                        if (after == K_RBRACKET)
                            break;
                        if (after != K_COMMA) {
                            syntax("<]>");
                            return false;
                        }
                    }
                    sink_.addBoundedArrayArgument(routine, name.c_str(), type.c_str(),
                                                  static_cast<int>(bounds.size() / 2), bounds.data(), mode);
                }
                // After an array the separator is still unread, while for a plain argument k
                // already holds it. This scan brings both paths to the same point.
                k = lex_.scan();
            } else {
                sink_.addArgument(routine, name.c_str(), type.c_str(), mode);
            }
            if (k == K_CLOSE)
                return true;
            if (k != K_COMMA) {
                syntax("<,or)>");
                return false;
            }
        }
    }

    // The word after "end" must name the block that is open. Success returns the parser to the
    // state it had at the start of the text, ready for another block.
    void end_line()
    {
        const Kind what = lex_.scan();
        if (what != K_CLASS && what != K_GLOBALFUNCTIONS && what != K_FORWARD) {
            syntax("forward or class or globalfunctions");
            return;
        }
        if (state_ == CLASS && what != K_CLASS) {
            syntax("class");
            return;
        }
        if (state_ == FORWARD && what != K_FORWARD) {
            syntax("forward");
            return;
        }
        if (state_ == GLOBALS && what != K_GLOBALFUNCTIONS) {
            syntax("globalfunctions");
            return;
        }
        if (!expect(K_EOL, "<new line>"))
            return;
        state_ = TOP;
        block_start_ = true;
        current_ = nullptr;
    }

    Lexer lex_;
    DescriptionSink& sink_;
    State state_ = TOP;
    bool block_start_ = true;
    bool failed_ = false;
    void* current_ = nullptr;
    std::vector<std::string> globals_;
    std::string message_;
};

}  // namespace

bool parse_description(const char* text, DescriptionSink& sink, std::string* message)
{
    Parser parser(text, sink);
    // On success the caller's message is overwritten with an empty string, as the parser sets its
    // text only when it fails.
    const bool ok = parser.run();
    if (message)
        *message = parser.message();
    return ok;
}

bool description_parser_ready(std::string* error)
{
    HMODULE compiler = os_open_companion("qwcmp90.dll");
    if (!compiler) {
        if (error)
            *error = "Can not load compiler library";
        return false;
    }
    const bool entry = os_get_funcptr("cm_is_word_reserved", compiler) != nullptr;
    // The library is opened only for this test. The lookup result is kept as a flag, not as a
    // pointer, so nothing refers to the library after it is closed.
    os_closelib(compiler);
    if (!entry && error)
        *error = "Can not get function pointer cm_is_word_reserved";
    return entry;
}

// The comparison is exact, so words must be in lower case, as the lexer delivers them: "integer"
// gives 1, "Integer" gives -1. A null word also gives -1.
int description_type_code(const char* word)
{
    // Built on the first call and only read afterwards; the language makes that initialisation
    // happen once even when threads call at the same time.
    static const std::unordered_map<std::string, int> table = [] {
        std::unordered_map<std::string, int> t(29);
        const std::pair<const char*, int> rows[] = {
            {"void", 0},         {"int", 1},          {"integer", 1},         {"long", 2},
            {"real", 3},         {"double", 4},       {"dec", 5},             {"decimal", 5},
            {"string", 6},       {"boolean", 7},      {"any", 8},             {"uint", 9},
            {"unsignedinteger", 9}, {"unsignedint", 9}, {"ulong", 10},        {"unsignedlong", 10},
            {"blob", 11},        {"date", 12},        {"time", 13},           {"datetime", 14},
            {"char", 18},        {"character", 18},   {"longlong", 20}};
        for (const auto& r : rows)
            t.emplace(r.first, r.second);
        return t;
    }();
    if (!word)
        return -1;
    const auto it = table.find(word);
    return it == table.end() ? -1 : it->second;
}

}  // namespace qw::ext
