// The tokenizer read as the expression parser and the other readers use it: token kinds and texts
// of whole lines, lookahead, push-back and the rest of the text.
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "foundation/mbcs_internal.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// The text is an owned copy, so a Tok stays valid after the SH_TOKEN it came from has been
// released.
struct Tok {
    int kind;
    std::string text;
    bool operator==(const Tok& o) const { return kind == o.kind && text == o.text; }
};

// googletest finds this when it prints a failed comparison of token lists; without it a mismatch
// would show as raw bytes.
std::ostream& operator<<(std::ostream& os, const Tok& t) { return os << "{" << t.kind << ", \"" << t.text << "\"}"; }

// C is a column number such as #12, whose text is "12" without the '#'. Colons, parentheses and
// braces have no short name and stand in full in the tables.
constexpr int N = SHTOKEN_NAME, O = SHTOKEN_OPERATOR, I = SHTOKEN_INTEGER, R = SHTOKEN_REAL,
              S = SHTOKEN_STRING, P = SHTOKEN_PERIOD, C = SHTOKEN_COLUMN, D = SHTOKEN_DATE,
              T = SHTOKEN_TIME, DT = SHTOKEN_DATETIME, X = SHTOKEN_INVALID;

// googletest builds a new fixture for each test, so no test sees tokens or storage from another
// one's context.
class Tokenizer : public ::testing::Test {
protected:
    void SetUp() override { ctx = qwstg_begin(0); }
    void TearDown() override { qwstg_end(ctx); }

    qwstg_context* ctx = nullptr;
};

// Reads the text kind by kind: for each token, the first kind that shtoken accepts.
std::vector<Tok> tokens(qwstg_context* ctx, const char* text)
{
    // shtoken tells only whether the next token is of the kind asked for, so the kind is found by
    // trying this list in order.
    static constexpr int kinds[] = {SHTOKEN_NAME,   SHTOKEN_OPERATOR, SHTOKEN_INTEGER, SHTOKEN_REAL,
                                    SHTOKEN_STRING, SHTOKEN_PERIOD,   SHTOKEN_COLON,   SHTOKEN_LPAREN,
                                    SHTOKEN_RPAREN, SHTOKEN_LBRACE,   SHTOKEN_RBRACE,  SHTOKEN_COLUMN,
                                    SHTOKEN_DATE,   SHTOKEN_TIME,     SHTOKEN_DATETIME, SHTOKEN_INVALID};
    std::vector<Tok> out;
    shtokenizer* t = shtokenInit(ctx, nullptr, text);
    // The limit of 100 ends the loop if the end is never reached; no expected list is that long,
    // so the comparison then fails instead of hanging.
    while (!shtokenCheck(t, SHTOKEN_END) && out.size() < 100) {
        SH_TOKEN* tok = nullptr;
        int kind = -1;
        // A refused token stays pending, so each round asks about the same one: "(" is refused
        // seven times, from name to colon, and taken as SHTOKEN_LPAREN.
        for (int k : kinds) {
            if ((tok = shtoken(t, k)) != nullptr) {
                kind = k;
                break;
            }
        }
        // A token of a kind outside the list can't be consumed here; stopping leaves the result
        // short, which the caller's comparison shows.
        if (!tok)
            break;
        // The text must be copied before the release on the next line.
        out.push_back({kind, tok->text});
        shtoken_release(ctx, tok);
    }
    shtokenEnd(t);
    return out;
}

TEST_F(Tokenizer, ReadsTheKindsOfWholeLines)
{
    struct Case {
        const char* text;
        std::vector<Tok> expected;
    };
    // Near misses stand side by side. "[-" is one operator, but "=-" is two. "12e" has no exponent
    // digits and splits into 12 and e. '$' and '_' may continue a name but not start one. 12:30
    // lacks seconds and falls apart into three tokens, while 24:00:00 has the full form of a time
    // and is one invalid token. 1900 was no leap year and 2000 was, so only the second February 29
    // is a date.
    const Case cases[] = {
        {"emp.name<-1 \"a~\"b~t~065~h41~o101~q\" #12 2001-02-30",
         {{N, "emp.name"}, {O, "<-"}, {I, "1"}, {S, "a\"b\tAAA~q"}, {C, "12"}, {X, "2001-02-30"}}},
        {"x < -1", {{N, "x"}, {O, "<"}, {O, "-"}, {I, "1"}}},
        {"x=-1 a<=b<>c>=d", {{N, "x"}, {O, "="}, {O, "-"}, {I, "1"}, {N, "a"}, {O, "<="}, {N, "b"},
                              {O, "<>"}, {N, "c"}, {O, ">="}, {N, "d"}}},
        {"f(a,b)", {{N, "f"}, {SHTOKEN_LPAREN, "("}, {N, "a"}, {O, ","}, {N, "b"}, {SHTOKEN_RPAREN, ")"}}},
        {"s.original[-1]+x[1]*2", {{N, "s.original"}, {O, "[-"}, {I, "1"}, {O, "]"}, {O, "+"}, {N, "x"},
                                   {O, "["}, {I, "1"}, {O, "]"}, {O, "*"}, {I, "2"}}},
        {"#1.original #2<#3", {{C, "1"}, {P, "."}, {N, "original"}, {C, "2"}, {O, "<"}, {C, "3"}}},
        {"1.5 2e10 1E+3 .5 7. 3 12e", {{R, "1.5"}, {R, "2e10"}, {R, "1E+3"}, {R, ".5"}, {R, "7."}, {I, "3"},
                                      {I, "12"}, {N, "e"}}},
        {"a.1 a. b $x _y", {{N, "a.1"}, {N, "a"}, {P, "."}, {N, "b"}, {O, "$"}, {N, "x"}, {O, "_"}, {N, "y"}}},
        {"font.face=12 x#$_9", {{N, "font.face"}, {O, "="}, {I, "12"}, {N, "x#$_9"}}},
        {"{ } : ;", {{SHTOKEN_LBRACE, "{"}, {SHTOKEN_RBRACE, "}"}, {SHTOKEN_COLON, ":"}, {O, ";"}}},
        {"/* one */ a // two\n b /* open", {{N, "a"}, {N, "b"}}},
        {"a+/*c*/b", {{N, "a"}, {O, "+"}, {N, "b"}}},
        {"1999-12-31 23:59:59.5 10:30:00 9:05:01:123456 12:30 2000-02-29",
         {{DT, "1999-12-31 23:59:59.5"}, {T, "10:30:00"}, {T, "9:05:01:123456"}, {I, "12"},
          {SHTOKEN_COLON, ":"}, {I, "30"}, {D, "2000-02-29"}}},
        {"1900-02-29, 24:00:00, 2001-01-01 25:00:00, 1:00:00.1234567",
         {{X, "1900-02-29"}, {O, ","}, {X, "24:00:00"}, {O, ","}, {X, "2001-01-01 25:00:00"}, {O, ","},
          {X, "1:00:00.1234567"}}},
        {"2001-1 20011-01-01", {{I, "2001"}, {O, "-"}, {I, "1"}, {I, "20011"}, {O, "-"}, {I, "01"}, {O, "-"},
                                 {I, "01"}}},
        {"'it~'s' \"\" 'q\"q'", {{S, "it's"}, {S, ""}, {S, "q\"q"}}},
        // Escapes that give no byte of 1 to 255 keep both characters.
        {"'~000|~256|~h00|~z|~o377|~o400|~~|~?'", {{S, "~000|~256|~h00|~z|\xFF|~o400|~|?"}}},
        {"\"open ~\" end", {{X, "open \" end"}}},
        {"x\xE4y\xFC", {{N, "x\xE4y\xFC"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tokens(ctx, c.text), c.expected) << c.text;
}

// Read byte by byte, the first string would take 0x7E and the quote after it as an escaped quote
// and never close, and the name in the second would end before its 0x7E. The third shows that a
// real escape right after a two-byte character still works.
TEST_F(Tokenizer, TrailBytesOfDoubleByteCharactersAreNoTildesOrNameEnds)
{
    // The code page is set without the context, so TearDown doesn't undo it; both ways out of this
    // test set it back to 0.
    qw::mbcs::set_codepage(932);
    if (!IsDBCS()) {
        qw::mbcs::set_codepage(0);
        GTEST_SKIP() << "code page 932 is not available";
    }
    // 0x81 0x7E is one character whose trail byte is '~'; 0x83 0x5C one whose trail is '\'.
    const struct {
        const char* text;
        std::vector<Tok> expected;
    } cases[] = {
        {"'\x81\x7E' x", {{S, "\x81\x7E"}, {N, "x"}}},
        {"a\x81\x7E+b", {{N, "a\x81\x7E"}, {O, "+"}, {N, "b"}}},
        {"'\x83\x5C~t'", {{S, "\x83\x5C\t"}}},
    };
    // EXPECT rather than ASSERT, so that a mismatch can't leave the test before the code page is
    // reset.
    for (const auto& c : cases)
        EXPECT_EQ(tokens(ctx, c.text), c.expected) << c.text;
    qw::mbcs::set_codepage(0);
}

TEST_F(Tokenizer, TokenOfAnotherKindStaysAsLookahead)
{
    shtokenizer* t = shtokenInit(ctx, nullptr, "(abc");
    EXPECT_EQ(shtoken(t, SHTOKEN_NAME), nullptr);
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_RPAREN), 0);
    // A check that matches also consumes the token, which is why the name can be read next.
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_LPAREN), 1);
    SH_TOKEN* name = shtoken(t, SHTOKEN_NAME);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->count, 1u);
    EXPECT_STREQ(name->text, "abc");
    shtoken_release(ctx, name);
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_END), 1);
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_END), 1);  // the end stays the end
    shtokenEnd(t);
}

TEST_F(Tokenizer, RejectKeepsAtMostFourTokensMostRecentFirst)
{
    shtokenizer* t = shtokenInit(ctx, nullptr, "a b c d e f");
    SH_TOKEN* taken[5];
    for (auto& tok : taken)
        tok = shtoken(t, SHTOKEN_NAME);
    // Once pushed back, the tokens are no longer released through this array; the loop below
    // releases those it reads again.
    for (auto* tok : taken)  // a b c d are kept (d comes first), e finds no room and is dropped
        shtokenReject(t, tok, SHTOKEN_NAME);
    std::string order;
    while (SH_TOKEN* tok = shtoken(t, SHTOKEN_NAME)) {
        order += tok->text;
        shtoken_release(ctx, tok);
    }
    // The f was still unread in the text and comes after all the pushed-back tokens.
    EXPECT_EQ(order, "dcbaf");
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_END), 1);
    shtokenEnd(t);
}

TEST_F(Tokenizer, RestOfTextStartsWithTheLastTokenRead)
{
    shtokenizer* t = shtokenInit(ctx, nullptr, "<= abc def ");
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_OPERATOR), 1);
    EXPECT_EQ(shtoken(t, SHTOKEN_INTEGER), nullptr);  // "abc" is now pending
    // The rest goes back to the start of the pending word and keeps the trailing blank.
    SH_TOKEN* rest = shtoken(t, SHTOKEN_REST);
    EXPECT_STREQ(rest->text, "abc def ");
    shtoken_release(ctx, rest);
    EXPECT_EQ(shtokenCheck(t, SHTOKEN_END), 1);
    shtokenEnd(t);

    // A word already taken starts the rest itself, also after it was pushed back.
    t = shtokenInit(ctx, nullptr, "not x y");
    SH_TOKEN* word = shtoken(t, SHTOKEN_NAME);
    SH_TOKEN* x = shtoken(t, SHTOKEN_NAME);
    shtokenReject(t, x, SHTOKEN_NAME);
    // Only x was pushed back, so the rest starts there and "not" isn't repeated.
    rest = shtoken(t, SHTOKEN_REST);
    EXPECT_STREQ(rest->text, "x y");
    shtoken_release(ctx, rest);
    shtoken_release(ctx, word);
    shtokenEnd(t);
}

// A text that ends just before a page nobody may read: a scan that looks one byte past the
// terminating NUL faults instead of reading memory that is not the caller's.
class GuardedText {
public:
    // On failure text() stays null, which the test asserts against. The text and its NUL must fit
    // in one page.
    explicit GuardedText(const char* text)
    {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<char*>(VirtualAlloc(nullptr, 2 * page_, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        if (!base_ || !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old))
            return;
        size_t size = strlen(text) + 1;
        // With pages of 4096 bytes, "9" and its NUL take offsets 4094 and 4095, and offset 4096
        // already faults.
        text_ = base_ + page_ - size;
        memcpy(text_, text, size);
    }
    ~GuardedText()
    {
        // MEM_RELEASE needs the base address and a size of 0, and frees both pages together.
        if (base_)
            VirtualFree(base_, 0, MEM_RELEASE);
    }
    const char* text() const { return text_; }

private:
    size_t page_ = 0;
    char* base_ = nullptr;
    char* text_ = nullptr;
};

// Several texts stop where the scanner wants more: "1e" and "2.5e+" before an exponent digit,
// "12:30" before a second colon.
TEST_F(Tokenizer, TextsEndingAtAPageBoundaryAreReadNoFurtherThanTheirEnd)
{
    const struct {
        const char* text;
        std::vector<Tok> expected;
    } cases[] = {
        {"9", {{I, "9"}}},
        {"1.", {{R, "1."}}},
        {".5", {{R, ".5"}}},
        {"1e", {{I, "1"}, {N, "e"}}},
        {"2.5e+", {{R, "2.5"}, {N, "e"}, {O, "+"}}},
        {"1e-7", {{R, "1e-7"}}},
        {"12:30", {{I, "12"}, {SHTOKEN_COLON, ":"}, {I, "30"}}},
        {"a.", {{N, "a"}, {P, "."}}},
        {"#3", {{C, "3"}}},
        {"x <= 4", {{N, "x"}, {O, "<="}, {I, "4"}}},
    };
    for (const auto& c : cases) {
        GuardedText guarded(c.text);
        ASSERT_NE(guarded.text(), nullptr);
        EXPECT_EQ(tokens(ctx, guarded.text()), c.expected) << c.text;
    }
}

TEST_F(Tokenizer, NullArgumentsAnswerNothing)
{
    EXPECT_EQ(shtokenInit(nullptr, nullptr, "a"), nullptr);
    EXPECT_EQ(shtokenInit(ctx, nullptr, nullptr), nullptr);
    EXPECT_EQ(shtoken(nullptr, SHTOKEN_ANY), nullptr);
    EXPECT_EQ(shtokenCheck(nullptr, SHTOKEN_ANY), 0);
    // These two calls return nothing to compare; the test passes if they come back without a
    // fault.
    shtokenReject(nullptr, nullptr, 0);
    shtokenEnd(nullptr);
}

}  // namespace
