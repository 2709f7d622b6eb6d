// The readers of outside input the fuzz driver feeds, each through the shipped DLLs' exports: the
// grid syntax compiler, the tokenizer, regular expressions, decimals, the SQL text layer and the
// QWSELECT descriptors, the data blob, a grid's change blob and full state, the web post-back,
// a grid's imports (text, CSV and XML from a string or the clipboard, dBase files), and the
// remote message readers behind a loopback socket listener and a named-pipe listener.
// Seeds are valid inputs, most of them written by the system itself in the setup. The two
// planted readers carry a fault on purpose, for the driver's own test.
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "database/dbi/dbi.h"
#include "database/sql/sql.h"
#include "foundation/blob/datablob.h"
#include "foundation/heap.h"
#include "foundation/pictures.h"
#include "foundation/process.h"
#include "foundation/storage.h"
#include "foundation/text/regexp.h"
#include "foundation/text/tokenizer.h"
#include "grid/data/data.h"
#include "grid/export/saved/saved.h"
#include "grid/model/model.h"
#include "grid/view/view.h"
#include "grid/web/web.h"
#include "objects/libfiles.h"
#include "remote/remote.h"
#include "tests/support/file_bytes.h"
#include "tests/support/gif_pictures.h"
#include "tests/fuzz/fuzz.h"
#include "values/datetime.h"
#include "values/decimal.h"
#include "values/editmask.h"
#include "values/formats.h"

// Feeds fuzz inputs to the product's exports, one pair of functions per reader: a setup that
// returns valid seeds and a read that passes one input through the calls and releases what they
// handed back. The setups fill the globals that the reads rely on (storage, database session, host
// window, listener, temporary file names), so a setup must run before its read, on the same thread
// where windows are involved. The table at the end ties the functions together under a name, and
// readers() hands it to the driver.
extern "C" long QWAPI rfSetItemString(HWND w, long row, short column, const char* text);

namespace qwfuzz {
namespace {

using Seeds = std::vector<std::string>;

// ---- grid syntax

constexpr char kGrid[] =
    "release 9;\nrowframe(units=1 color=16777215 processing=0)\n"
    "header(height=20)\nsummary(height=10)\nfooter(height=10)\ndetail(height=20)\n"
    "table(column=(type=char(20) updatewhereclause=yes key=yes name=name dbname=\"t.name\")"
    " column=(type=long name=n dbname=\"t.n\" validation=\"n >= 0\" validationmsg=\"'no'\")"
    " column=(type=decimal(2) name=amount)"
    " column=(type=date name=d) retrieve=\"select name, n, amount, d from t where n > :lo\""
    " update=\"t\" updatewhere=1 arguments=((\"lo\", number)) sort=\"n D\")\n"
    "group(level=1 header.height=20 trailer.height=10 by=(\"name\") newpage=no)\n"
    "text(band=header alignment=\"2\" text=\"Name\" border=\"0\" x=\"0\" y=\"0\" width=\"60\" height=\"16\")\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10"
    " edit.limit=20 edit.case=upper)\n"
    "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\" format=\"#,##0\""
    " editmask.mask=\"###\")\n"
    "compute(band=trailer.1 expression=\"sum(n for group 1)\" name=total x=\"70\" y=\"0\" width=\"60\""
    " height=\"10\")\n"
    "line(band=footer x1=\"0\" y1=\"1\" x2=\"100\" y2=\"1\" pen.style=\"0\" pen.width=\"1\")\n"
    "htmlgen(pagesize=10 clientscriptable=yes)\nhtmltable(border=\"1\")\n"
    "data(\"a\" 1 1.50 2001-01-01 \"b\" 2 2.25 2002-02-02 \"it~\"s\" 3 0.00 2003-03-03)\n";

// Three rows against a page size of 2, so the web output has more than one page. The change blob
// seeds set items in rows 2 and 3, and the post-back seeds name rows and columns of this grid, so
// its row count and column order must stay in step with them.
constexpr char kSmallGrid[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(20) name=name) column=(type=long name=n))\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
    "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\" tabsequence=20)\n"
    "htmlgen(pagesize=2)\ndata(\"r1\" 1 \"r2\" 2 \"r3\" 3)\n";

// The list ends with nullptr because the Reader field carries no count. 4294967295 is the largest
// unsigned 32-bit value, and 32768 is one past the largest signed 16-bit value.
const char* const kGridWords[] = {"(",
                                  ")",
                                  "\"",
                                  "~\"",
                                  "=",
                                  "band=",
                                  "detail",
                                  "column(",
                                  "id=",
                                  "compute(",
                                  "expression=\"",
                                  "release 9;",
                                  "table(",
                                  "type=",
                                  "char(",
                                  "decimal(",
                                  "data(",
                                  "group(",
                                  "nest=",
                                  "report(",
                                  "dddw.",
                                  "if(",
                                  "sum(",
                                  "for group ",
                                  "'",
                                  "4294967295",
                                  "-1",
                                  "32768",
                                  nullptr};

// With an XML export template, read by the syntax compiler too.
const std::string kTemplateGrid =
    std::string(kSmallGrid) +
    "export.xml(useTemplate=\"t1\" template=(name=\"t1\" xml=\"<?xml version=~\"1.0~\"?><emps title=~\"Staff~\">"
    "<head>Header</head><emp __qwband=~\"detail~\" no=~\"n~\" calc=~\"x~~tn * 10~\"><name>name</name></emp>"
    "<![CDATA[ text ]]></emps>\"))\n";

Seeds grid_setup() { return {kGrid, kSmallGrid, kTemplateGrid}; }

void grid_read(const unsigned char* bytes, size_t)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    // A null result means that the syntax was refused, which is the usual end of a mutated input.
    // A grid that did compile is freed at once, or the block count would grow with the inputs.
    if (RF_INSTANCE* grid = rfCompile(reinterpret_cast<const char*>(bytes), error, nullptr, 0))
        rfFree(grid);
}

// ---- tokenizer

qwstg_context* g_storage = nullptr;

// Makes the storage context that many readers share. Several setups call it, and the check for
// null keeps one context however many of them run in a process. It returns no seeds; the callers
// ignore the result and return their own.
Seeds storage_setup()
{
    if (!g_storage)
        g_storage = qwstg_begin(0);
    return {};
}

Seeds token_setup()
{
    storage_setup();
    return {"select a.b, 'it''s', 12.5e3, 2001-01-02 10:11:12 from t where (x >= :arg) { } \"q\" ~\"", kSmallGrid,
            "12:30:00 1999-12-31 -3 .5 x..y"};
}

// Several words are only beginnings: an open comment, half a date, an hour without minutes, an
// exponent without digits. Inserted into a seed, they leave a token unfinished.
const char* const kTokenWords[] = {"'",  "\"", "~",  "(",     ")",   "{",  "}",  ".",  ":",
                                   "--", "/*", "*/", "2001-", "12:", "e+", "1.", "\\", nullptr};

// Drives one tokenizer over the input in three stages: fixed kinds, any kind up to the end, then
// the remaining text. Each token is released to the storage it came from before the tokenizer
// itself is ended.
void token_read(const unsigned char* bytes, size_t)
{
    shtokenizer* t = shtokenInit(g_storage, nullptr, reinterpret_cast<const char*>(bytes));
    // Every kind asked once in turn, then whatever comes, to the end.
    static const int kinds[] = {SHTOKEN_NAME, SHTOKEN_STRING, SHTOKEN_INTEGER, SHTOKEN_DATE,
                                SHTOKEN_TIME, SHTOKEN_LPAREN, SHTOKEN_REAL,    SHTOKEN_COLUMN};
    // A request for a kind that does not fit the text at hand may give null, so only real tokens
    // are released.
    for (int kind : kinds)
        if (SH_TOKEN* token = shtoken(t, kind))
            shtoken_release(g_storage, token);
    // The bound ends the loop even if the tokenizer stopped moving forward on some input.
    for (int i = 0; i < 10000; ++i) {
        SH_TOKEN* token = shtoken(t, SHTOKEN_ANY);
        if (!token)
            break;
        // Worked out before the release, because it reads the token's text. An empty text alone
        // does not end the loop; the tokenizer must also report its end.
        const bool end = token->text[0] == 0 && shtokenCheck(t, SHTOKEN_END);
        shtoken_release(g_storage, token);
        if (end)
            break;
    }
    SH_TOKEN* rest = shtoken(t, SHTOKEN_REST);
    shtoken_release(g_storage, rest);
    shtokenEnd(t);
}

// ---- regular expressions: the first line is the pattern, the rest the text

Seeds regex_setup()
{
    // In the first seed the pattern is the part up to the line feed, and "library.apl" is the text
    // it is matched against.
    return {"^[a-z]+\\.apl$\nlibrary.apl", ".*x+y?[^0-9]\naxxyb", "[]a-]*\\.\n]]-.", "(a|b)*c$\nabababc"};
}

const char* const kRegexWords[] = {"*", "+", "?", "[", "]", "^", "$", "\\", "-", ".", "[^", "\n", nullptr};

// Splits the input at its first line feed, compiles the first part and, if that succeeds, matches
// it against the second.
void regex_read(const unsigned char* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* cut = static_cast<const char*>(memchr(text, '\n', size));
    // Without a line feed the whole input is the pattern, and the text matched further down is the
    // empty string at the input's terminating zero.
    std::string pattern = cut ? std::string(text, static_cast<size_t>(cut - text)) : std::string(text);
    std::string compiled(64, '\0');
    int rc = SHREGEXPR_TOO_SMALL;
    // The compiled size is not known beforehand, so the buffer doubles while the compiler reports
    // it as too small. It starts at 64 bytes, and the twelfth and last try has 64 * 2048 = 131072
    // bytes; a pattern that needs more is given up without a match.
    for (int i = 0; i < 12 && rc == SHREGEXPR_TOO_SMALL; ++i) {
        rc = shregExprCmpl(&compiled[0], pattern.c_str(), static_cast<long>(compiled.size()));
        if (rc == SHREGEXPR_TOO_SMALL)
            compiled.resize(compiled.size() * 2);
    }
    if (rc == SHREGEXPR_OK)
        shregExprMatch(cut ? cut + 1 : text + strlen(text), compiled.data());
}

// ---- decimals

Seeds decimal_setup() { return {"12.50", " -0.000000000000000000000000001 ", "79228162514264337593543950335"}; }

// The ten nines are more than 32 bits can hold, and repeated insertion makes a number longer than
// the 29 digits of the last seed, which is 2 to the power 96 less 1.
const char* const kDecimalWords[] = {"9999999999", ".", "-", "+", " ", "0", nullptr};

void decimal_read(const unsigned char* bytes, size_t)
{
    PSH_DEC value{};
    // Only a value that converted is written back as text, so the second call works on what the
    // parser itself produced.
    if (ConvAsciiToDecimal(&value, reinterpret_cast<const char*>(bytes))) {
        char out[QW_DEC_TEXT_SIZE];
        ConvDecimalToAscii(out, &value);
    }
}

// ---- dates and times, in the three modes of the parser

Seeds datetime_setup()
{
    // The seeds differ in the order of the date parts, the separators, the 12-hour or 24-hour
    // clock, and the presence of a date or a time.
    return {"2001-02-03 04:05:06.789012", "31.12.1999", "11:59:59 PM", "12/31/99 23:59:59:5"};
}

// "29" and "02" beside a four-digit year can make a 29 February in years that have none.
const char* const kDatetimeWords[] = {"/", "-", ".", ":", " ", "AM", "PM", "9999", "0000", "29", "02", nullptr};

void datetime_read(const unsigned char* bytes, size_t)
{
    // The same text goes through each mode. A return of 0 counts as parsed, and the value is then
    // written back in the mode that read it.
    for (int mode = 1; mode <= 3; ++mode) {
        PSH_TIME value{};
        if (shdtParse(&value, reinterpret_cast<const char*>(bytes), mode) == 0) {
            char out[SHDT_TEXT_SIZE];
            shdtParseToString(&value, out, mode);
        }
    }
}

// ---- display formats: a number, a date-time and a text mask compiled from the input, then used

Seeds format_setup()
{
    // The first seed has four sections divided by semicolons; the others hold date and time parts,
    // a text mask with a colour, and an exponent with escaped quotes.
    return {"#,##0.00;[RED](#,##0.00);'zero';'null'", "dddd, mmmm d yyyy hh:mm:ss.ffffff AM/PM", "@@@-@@@@ [BLUE]",
            "$#,##0.00E+00 \\\"x\\\" %"};
}

const char* const kFormatWords[] = {"#",    "0",  ",",     ".",  ";",     "[",         "]",
                                    "'",    "\\", "@",     "E+", "%",     "mmmm",      "dddd",
                                    "yyyy", "hh", "AM/PM", "f",  "[RED]", "[GENERAL]", nullptr};

// Compiles the input once as each kind of mask and formats fixed values with every mask that
// compiled. The mask is the variable part here; the values stay the same from input to input.
void format_read(const unsigned char* bytes, size_t)
{
    const char* mask = reinterpret_cast<const char*>(bytes);
    using Compiler = int(QWAPI*)(void*, const char*, int);
    // The index in this array is the kind tested in the branches below: 0 numbers, 1 date-times, 2
    // texts. A compiler moved here needs its branch moved too, or its mask would reach the wrong
    // formatter.
    const Compiler compilers[] = {shformatCmplNumericMask, shformatCmplDateTimeMask, shformatCmplStringMask};
    for (int kind = 0; kind < 3; ++kind) {
        std::string compiled(SHFORMAT_SMALL_MASK_SIZE, '\0');
        int rc = SHFORMAT_TOO_SMALL;
        // The buffer doubles from its small starting size, up to 2048 times that size on the
        // twelfth try, as for regular expressions.
        for (int i = 0; i < 12 && rc == SHFORMAT_TOO_SMALL; ++i) {
            rc = compilers[kind](&compiled[0], mask, static_cast<int>(compiled.size()));
            if (rc == SHFORMAT_TOO_SMALL)
                compiled.resize(compiled.size() * 2);
        }
        // A mask that one compiler refuses may still be good for the next, so the loop goes on
        // instead of returning.
        if (rc != SHFORMAT_OK)
            continue;
        // The buffer keeps its size however long the mask is, so each formatter is told the size
        // and has to stay within it.
        char out[256];
        if (kind == 0) {
            // A negative number with more decimals than common masks show reaches both the
            // negative section and the rounding.
            shformatDouble(out, sizeof out, compiled.data(), -1234.5678, 0);
            PSH_DEC d{};
            ConvAsciiToDecimal(&d, "-0.005");
            shformatDecimal(out, sizeof out, compiled.data(), &d, 0);
            shformatDouble(out, sizeof out, compiled.data(), 0, 1);
        } else if (kind == 1) {
            PSH_TIME t{};
            // The last microsecond of a year: had a mask with fewer decimals made the formatter
            // round up, the carry would run through every field to the year.
            shdtParse(&t, "1999-12-31 23:59:59.999999", 1);
            shformatDateTime(out, sizeof out, compiled.data(), &t, 0);
        } else {
            shformatString(out, sizeof out, compiled.data(), "abcdefghijklmnopqrstuvwxyz", 0);
        }
    }
}

// ---- edit masks: the first line is the mask, the second what is typed, the third a code table

Seeds mask_setup()
{
    // mask_read puts the shared storage into each create record, so it must exist before the first
    // input.
    storage_setup();
    return {"###,##0.00\n-1234.5", "dd/mm/yyyy hh:mm\n31/12/1999 23:59", "!!-aaaa-###\nab-cdef-123",
            "##\n7\none\t1/two\t2/"};
}

const char* const kMaskWords[] = {"#", "!",  "^",  "a",    "x",  "0",  ".",  ",",    "/",
                                  ":", "dd", "mm", "yyyy", "hh", "\n", "\t", nullptr};

// Creates an edit mask without a window for each data kind, gives it the second line as its data,
// reads the data back and destroys it.
void mask_read(const unsigned char* bytes, size_t)
{
    std::string lines[3];
    const char* p = reinterpret_cast<const char*>(bytes);
    // Stops after three lines or at the terminating zero. Lines that are absent stay empty, and
    // anything after the third is ignored. The last seed gives the mask "##", the data "7" and the
    // code table "one\t1/two\t2/".
    for (int i = 0; i < 3 && *p; ++i) {
        const char* end = strchr(p, '\n');
        lines[i] = end ? std::string(p, static_cast<size_t>(end - p)) : std::string(p);
        p = end ? end + 1 : p + strlen(p);
    }
    // Counts through the kinds, so it relies on the string and decimal constants being the two
    // ends of one run of numbers.
    for (long kind = QWE_KIND_STRING; kind <= QWE_KIND_DECIMAL; ++kind) {
        QWE_CREATE_RECORD record{};
        record.storage = g_storage;
        // The record holds pointers into the strings of lines, which outlive every edit mask made
        // in this loop.
        record.mask = lines[0].c_str();
        record.kind = kind;
        record.initial = lines[1].c_str();
        // The table and its option go together: an empty third line gives a null pointer and no
        // option bit.
        record.code_table = lines[2].empty() ? nullptr : lines[2].c_str();
        record.options = lines[2].empty() ? 0 : QWE_OPT_CODE_TABLE;
        EMC* emc = QWE_CreateEMC_NoWinHandle(&record);
        if (!emc)
            continue;
        QWE_FmtSetDataString(emc, lines[1].c_str());
        // The data comes back as a block of the edit mask's storage and must be freed before the
        // edit mask is destroyed, because the storage is asked of it.
        if (void* data = QWE_FmtGetData(emc))
            qwstg_fee(QWE_GetStorage(emc), data);
        QWE_DestroyEMC(emc);
    }
}

// ---- pictures in memory (a script's blob): a bitmap and an animated GIF

std::string bitmap_file()
{
    // Two by two pixels of 24 bits, rows padded to four bytes.
    std::string b = "BM";
    // Appends the lowest byte first, as the bitmap format wants it, whatever the width of the
    // type: 54 becomes the bytes 36 00 00 00 in hexadecimal.
    auto u32 = [&](unsigned long v) {
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](unsigned v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    // The size of the whole file: 14 bytes of file header, 40 of picture header and 16 of pixels,
    // 70 in all. The offset of the pixels, written two fields on, is the first two of these, 54.
    u32(14 + 40 + 16);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(16);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. Two pixels of 3 bytes make 6, padded to 8, and two such rows make the 16 bytes
    // that the headers state.
    b += std::string("\x00\x00\xff\xff\xff\xff\x00\x00\x00\xff\x00\x00\x00\xff\x00\x00", 16);
    return b;
}

Seeds picture_setup()
{
    storage_setup();
    return {bitmap_file(), std::string(qwt::kAnimatedGif.begin(), qwt::kAnimatedGif.end())};
}

// Builds a picture from the input twice, once with no flags and once stretched, and destroys it
// again. The picture code gets the input's exact length, since a binary input has no terminator.
void picture_read(const unsigned char* bytes, size_t size)
{
    HDC screen = GetDC(nullptr);
    for (unsigned long flags : {0ul, static_cast<unsigned long>(OS_IMAGE_STRETCH)}) {
        osImageRequest request{};
        request.storage = g_storage;
        request.dc = screen;
        request.flags = flags;
        // Seven by five matches neither the size nor the shape of the two by two bitmap seed, so
        // stretching has to scale it unevenly.
        request.width = 7;
        request.height = 5;
        if (osImageRecord* image = osImageCreateMemory(&request, bytes, static_cast<unsigned long>(size)))
            osImageDestroy(image);
    }
    ReleaseDC(nullptr, screen);
}

// ---- class-library files: the file opened, its entries listed and read, then opened to write

// A file of this process in the temporary folder, with the extension given.
std::string temp_file(const char* extension)
{
    // The process id in the name keeps two fuzz runs at the same time from writing to each other's
    // file: process 1234 with ".qwl" gets qw_fuzz_1234.qwl.
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    return std::string(folder) + "qw_fuzz_" + std::to_string(GetCurrentProcessId()) + extension;
}

std::string g_library;

// Has the library code write a small library and returns the file's bytes as the only seed. If the
// library cannot be created there is no seed.
Seeds library_setup()
{
    storage_setup();
    g_library = temp_file(".qwl");
    // An earlier process with the same id may have left a file under this name.
    DeleteFileA(g_library.c_str());
    if (LMI_CreateLibrary(g_storage, g_library.c_str(), "fuzz seed") != 0)
        return {};
    if (LMI_LIBRARY* library = LMI_OpenLibrary(g_storage, g_library.c_str(), LMI_MODE_WRITE, 0)) {
        const std::string big(5000, 'x');
        const char* const names[] = {"w_main.win", "n_object.apl", "empty.src"};
        // One short entry, one of 5000 bytes and one with no content, so the seed covers entries
        // of very different lengths. The names matter too: library_read opens the first and
        // deletes the last by name.
        const std::string contents[] = {"a window's p-code", big, ""};
        for (int i = 0; i < 3; ++i) {
            LMI_OpenEntry(library, names[i], LMI_MODE_WRITE, "a comment");
            LMI_WriteEntry(library, contents[i].data(), static_cast<long>(contents[i].size()));
            LMI_CloseEntry(library);
        }
        LMI_CloseLibrary(library);
    }
    // Read after the library is closed, so that the bytes are those of the finished file.
    return {qwt::file_bytes(g_library)};
}

// Called for each entry listed. The listing passes the open library through as data, so each entry
// is read through the same handle that is being listed; the text returned is freed here.
int QWAPI read_listed_entry(LMI_ENTRY_INFO* info, void* data)
{
    auto* library = static_cast<LMI_LIBRARY*>(data);
    char* hex = LMI_GetHexAsciiForEntry(g_storage, library, info->name);
    if (hex)
        qwstg_fee(g_storage, hex);
    return 0;
}

// Puts the input in place of the library file, then opens it first to read and then to write.
// Either open may refuse a damaged file, and the second is tried whatever the first did.
void library_read(const unsigned char* bytes, size_t size)
{
    if (FILE* f = fopen(g_library.c_str(), "wb")) {
        fwrite(bytes, 1, size, f);
        fclose(f);
    }
    if (LMI_LIBRARY* library = LMI_OpenLibrary(g_storage, g_library.c_str(), 1, 0)) {
        LMI_ListEntriesExtended(library, ".*", read_listed_entry, library);
        // A mutation may have changed the name or the index, so the entry is read only if it is
        // still found.
        if (LMI_OpenEntry(library, "w_main.win", 1, nullptr) == 0) {
            char buffer[512];
            // The body is empty because the bytes do not matter; the loop ends on 0 or a negative
            // result, with the 5000-byte seed entry style of content taking several passes of 512.
            while (LMI_ReadEntry(library, buffer, sizeof buffer) > 0) {
            }
            LMI_CloseEntry(library);
        }
        LMI_CloseLibrary(library);
    }
    // Opened to write, every block's ownership is checked.
    if (LMI_LIBRARY* library = LMI_OpenLibrary(g_storage, g_library.c_str(), 2, 0)) {
        // This changes the file on disk, which does not carry over: the next input replaces the
        // whole file before it is opened.
        LMI_DeleteEntry(library, "empty.src");
        LMI_CloseLibrary(library);
    }
}

void library_teardown() { DeleteFileA(g_library.c_str()); }

// ---- the SQL text layer and QWSELECT descriptors, on a session of the ODBC driver

DBI_SESSION* g_session = nullptr;

Seeds sql_setup()
{
    storage_setup();
    // One session serves all inputs. If the login gives none the pointer stays null, and sql_read
    // then returns without doing anything.
    if (!g_session)
        DBI_LogIn(g_storage, "ODBC", "", "", "", "", 0, &g_session);
    return {
        "select a, b+c as total, count(*) from owner.t1 x, t2 holdlock where x.a = 'from y' /* from */ group by a "
        "having count(*) > 1 order by a",
        "select * from a left outer join b on a.x = b.y left outer join c on b.y = c.z where a.q in (1,2)",
        "select x from (select y from dbo..t) d, {oj e left outer join f on e.k = f.k}",
        "QWSELECT( VERSION(400) TABLE(NAME=\"employee\" ALIAS=\"e\") COLUMN(NAME=\"e.emp_id\") "
        "JOIN(LEFT=\"e.a\" OP=\"=\" RIGHT=\"d.b\" OUTER1=\"e.a\") WHERE(EXP1=\"e.dept_id\" OP=\"in\" "
        "EXP2=\":dept\" "
        "LOGIC=\"and\") WHERE(EXP1=\"x\" OP=\"=\" NEST=QWSELECT( TABLE(NAME=\"z\") COLUMN(NAME=\"z.a\"))) "
        "GROUP(ALL=yes) HAVING(EXP1=\"count(*)\" OP=\">\" EXP2=\"1\")) ORDER(NAME=\"e.emp_id\" ASC=yes) "
        "UNION(QWSELECT( TABLE(NAME=\"u\") COLUMN(NAME=\"u.a\"))) ARG(NAME=\"dept\" TYPE=number)",
    };
}

const char* const kSqlWords[] = {"'",    "\"",   "(",         ")",      "/*",     "*/",      ",",
                                 ".",    "..",   "{oj ",      "}",      " from ", " where ", " left outer join ",
                                 " on ", "=",    "QWSELECT(", "TABLE(", "NAME=",  "ARG(",    "''",
                                 "*",    nullptr};

// Sets the pointer to null after the disconnect, so a later setup logs in again instead of using a
// closed session.
void sql_teardown()
{
    if (g_session)
        DBI_Disconnect(g_session);
    g_session = nullptr;
}

// Passes the same text to each parser of the SQL layer in turn and frees every result before the
// next stage. The parsers report through the session's status and answer fields, which is why
// these are cleared at certain points.
void sql_read(const unsigned char* bytes, size_t)
{
    DBI_SESSION* s = g_session;
    if (!s)
        return;
    const char* sql = reinterpret_cast<const char*>(bytes);
    shlist* tables = nullptr;
    long correlation = 0;
    // The table list is an input of the two column parsers below, so it is freed only after both
    // have run.
    DBI_ParseFrom(s, sql, &tables, &correlation);
    shlist* items = nullptr;
    DBI_ParseColList(s, sql, tables, 0, &items);
    // The same pointer receives the result of the next parse, so the first list has to be freed
    // before it.
    DBI_FreeColBlkList(s, &items);
    DBI_ParseColSubset(s, sql, tables, 2, 0, &items);
    DBI_FreeColBlkList(s, &items);
    DBI_FreePrepList(s, &tables);
    // Called without output pointers, the FROM parser leaves a list of joins in the session's
    // answer field. The field is cleared first and read only when the status is 0, so a value left
    // from an earlier call is not taken for a list.
    s->answer = 0;
    DBI_ParseFrom(s, sql, nullptr, nullptr);
    if (s->status == 0) {
        auto* joins = reinterpret_cast<shlist*>(s->answer);
        DBI_FreePrepList(s, &joins);
    }
    shlist* predicates = nullptr;
    long fault = 0, fault_length = 0;
    DBI_ParseWhere(s, sql, 3, &predicates, &fault, &fault_length);
    DBI_FreeWhereList(s, &predicates);
    char* item = nullptr;
    DBI_GetColumnExpression(s, sql, 2, &item);
    DBI_FreeMem(s, item);
    char* squished = nullptr;
    DBI_SquishSyntax(g_storage, nullptr, sql, &squished);
    // The call may hand back the input pointer itself instead of a new block, and the input does
    // not belong to the storage.
    if (squished != sql)
        qwstg_fee(g_storage, squished);
    char* converted = nullptr;
    // Clears what the parsers above left in the status, so the conversion starts without their
    // result.
    s->status = 0;
    DBI_QWToSQL(sql, g_storage, nullptr, s, &converted);
    qwstg_fee(g_storage, converted);
    // This call takes a writable text, so it works on a copy and the driver's input keeps its
    // bytes.
    std::string copy(sql);
    void* arguments = nullptr;
    DBI_QWToArgs(&copy[0], g_storage, nullptr, &arguments);
    qwstg_fee(g_storage, arguments);
}

// ---- the data blob: the message body a peer sends, read value by value

Seeds blob_setup()
{
    // The values are added in the order in which blob_read asks for them when its first byte is 0:
    // byte, unsigned short, long, unsigned long, float, double, decimal.
    DataBlob* blob = shmi_CreateDataBlob();
    shmi_DataBlob_addByte(blob, 7);
    shmi_DataBlob_addUShort(blob, 0x1234);
    shmi_DataBlob_addLong(blob, -5);
    shmi_DataBlob_addULong(blob, 0xFFFFFFFF);
    shmi_DataBlob_addFloat(blob, 1.5f);
    shmi_DataBlob_addDouble(blob, 2.25);
    PSH_DEC d{};
    ConvAsciiToDecimal(&d, "-12.50");
    shmi_DataBlob_addDecimal(blob, &d);
    shmi_DataBlob_addString(blob, "a text");
    DataIter* it = shmi_DataBlob_GetBlobIterator(blob);
    std::string whole;
    if (it) {
        shmi_DataIter_Reset(it);
        // After the reset the iterator stands at its start position, and the size less that
        // position is the number of bytes from the pointer to the end. The bytes are copied out
        // before the iterator and the blob are released.
        whole.assign(reinterpret_cast<const char*>(shmi_DataIter_GetBlockPointer(it)),
                     shmi_DataBlob_GetSize(blob) - shmi_DataIter_GetCurrentPosition(it));
        shmi_DataIter_Release(it);
    }
    shmi_DataBlob_Release(blob);
    storage_setup();
    // The zero byte in front is not part of the blob; it is the order byte that blob_read takes
    // off.
    return {std::string(1, '\0') + whole};
}

void blob_read(const unsigned char* bytes, size_t size)
{
    // The first byte is read below and the length less 1 is used as a size, which would wrap round
    // for an empty input.
    if (size == 0)
        return;
    DataBlob* blob = shmi_CreateDataBlob();
    if (!blob)
        return;
    // The first byte chooses the order in which the values are asked for.
    const unsigned order = bytes[0];
    // Asks for room for the bytes after the order byte, copies them in and then advances the blob,
    // which is what makes them count as content.
    if (unsigned char* at = shmi_DataBlob_GetBlockPointer(blob, static_cast<unsigned long>(size - 1))) {
        memcpy(at, bytes + 1, size - 1);
        shmi_DataBlob_Advance(blob, static_cast<unsigned long>(size - 1));
    }
    DataIter* it = shmi_DataBlob_GetDataIterator(blob);
    // Asks for up to 64 values and stops at the first one refused. An order byte of 5 gives
    // double, decimal, date-time, text, then byte and so on round the nine kinds.
    for (unsigned step = 0; it && step < 64; ++step) {
        long rc = 0;
        switch ((order + step) % 9) {
        case 0: {
            unsigned char v;
            rc = shmi_DataIter_GetByte(it, &v);
            break;
        }
        case 1: {
            unsigned short v;
            rc = shmi_DataIter_GetUShort(it, &v);
            break;
        }
        case 2: {
            long v;
            rc = shmi_DataIter_GetLong(it, &v);
            break;
        }
        case 3: {
            unsigned long v;
            rc = shmi_DataIter_GetULong(it, &v);
            break;
        }
        case 4: {
            float v;
            rc = shmi_DataIter_GetFloat(it, &v);
            break;
        }
        case 5: {
            double v;
            rc = shmi_DataIter_GetDouble(it, &v);
            break;
        }
        case 6: {
            PSH_DEC v;
            rc = shmi_DataIter_GetDecimal(it, &v);
            break;
        }
        case 7: {
            PSH_TIME v;
            rc = shmi_DataIter_GetDateTime(it, &v);
            break;
        }
        default: {
            char* text = nullptr;
            rc = shmi_DataIter_GetString(it, g_storage, nullptr, &text);
            // Tested apart from the return code, so a text that was allocated is freed even if the
            // call reported a failure.
            if (text)
                qwstg_fee(g_storage, text);
        }
        }
        if (rc != 0)
            break;
    }
    // The iterator is released before the blob it walks over.
    if (it)
        shmi_DataIter_Release(it);
    shmi_DataBlob_Release(blob);
}

// ---- grids in windows: the change blob, the full state and the post-back

HWND g_host = nullptr;

// Compiles the syntax and makes a child window that takes the compiled grid as its creation
// parameter. It returns null if either step fails. The host window must exist, since a child
// window needs a parent.
HWND grid_window(const char* syntax)
{
    char error[RF_COMPILE_ERROR_SIZE] = {};
    RF_INSTANCE* grid = rfCompile(syntax, error, nullptr, 0);
    if (!grid)
        return nullptr;
    HWND w = rfCreateWindowEx(0, "qwrf90", "", WS_CHILD, 0, 0, 300, 200, g_host, reinterpret_cast<HMENU>(7),
                              nullptr, grid);
    // Once the window exists the grid goes with it, and callers only destroy the window. Only when
    // no window was made is the grid still this function's to free.
    if (!w)
        rfFree(grid);
    return w;
}

// Makes the parent of the grid windows once, however many setups call it. It is never shown. A
// window belongs to the thread that created it, so this has to run on the thread that later
// creates the grids.
void window_setup()
{
    if (!g_host) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qw_fuzz_host";
        RegisterClassA(&wc);
        g_host = CreateWindowA(wc.lpszClassName, "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                               wc.hInstance, nullptr);
    }
}

// Takes the seed from a grid with two changed items, one in each column. The number is set as
// text, and row 1 stays untouched.
Seeds changes_setup()
{
    window_setup();
    std::string seed;
    if (HWND sender = grid_window(kSmallGrid)) {
        rfSetItemString(sender, 2, 1, "changed");
        rfSetItemString(sender, 3, 2, "42");
        char* bytes = nullptr;
        long rows = 0;
        const long n = rfGetChangesBlob(sender, &bytes, nullptr, &rows);
        if (n > 0) {
            // A script's blob: its length word, then the bytes.
            const uint32_t length = static_cast<uint32_t>(n);
            seed.assign(reinterpret_cast<const char*>(&length), sizeof length);
            seed.append(bytes, static_cast<size_t>(n));
        }
        // The blob is freed through the window that made it, so this comes before the window is
        // destroyed.
        rfFreeBlob(sender, bytes);
        DestroyWindow(sender);
    }
    return {seed};
}

// The blob's length word is the script's own, never the peer's: it is set to what follows.
void changes_read(const unsigned char* bytes, size_t size)
{
    // A shorter input has no length word, and the subtraction below would wrap round.
    if (size < sizeof(uint32_t))
        return;
    const uint32_t length = static_cast<uint32_t>(size - sizeof length);
    // Written into the input itself, not into a copy, so the blob still ends right at the
    // no-access page and a read past its end still faults. An input of 20 bytes gets the length
    // 16.
    memcpy(const_cast<unsigned char*>(bytes), &length, sizeof length);
    // Each mode gets a new grid, because applying the changes alters the rows that the second pass
    // would start from.
    for (long mode : {0L, 1L})
        if (HWND grid = grid_window(kSmallGrid)) {
            rfSetChangesBlob(grid, bytes, mode);
            DestroyWindow(grid);
        }
}

// Uses the larger grid, so the state holds groups, computed fields and several column types. The
// blob is freed before its window is destroyed.
Seeds full_state_setup()
{
    window_setup();
    std::string seed;
    if (HWND w = grid_window(kGrid)) {
        char* bytes = nullptr;
        long rows = 0;
        const long n = rfGetFullStateBlob(w, &bytes, &rows);
        if (n > 0)
            seed.assign(bytes, static_cast<size_t>(n));
        rfFreeBlob(w, bytes);
        DestroyWindow(w);
    }
    return {seed};
}

void full_state_read(const unsigned char* bytes, size_t size)
{
    IStorage* storage = nullptr;
    RF_INSTANCE* grid = nullptr;
    // Called without a window, so the result comes back through the two output pointers. Either
    // may stay null when the blob is refused, and each one that was set is released here, the grid
    // before the storage.
    rfSetFullStateBlob(nullptr, bytes, nullptr, static_cast<long>(size), &storage, &grid);
    if (grid)
        rfFree(grid);
    if (storage)
        storage->Release();
}

// The post-back: the first line is the action, the rest the context a page posted.
Seeds postback_setup()
{
    // The seeds cover changed, inserted and deleted rows, sorting and, in the last one, an empty
    // action. Their row and column numbers refer to the small grid.
    window_setup();
    return {
        "PAGENEXT\n(htmlrf 0)(1 (ModifyRow 0 ((1 0 'r1')) ((2 0 '20')))(InsertRow 1 ((1 0 'new') (2 0 '7')))"
        "(DeleteRow ((2 0 '3')))(row 1)(sortString 'n D'))",
        "SORT\n(htmlrf 2)(7 (ModifyRow 1 ((1 1)) ((1 0 'it~'s'))))((row 0)(sortString 'name A, n D'))",
        "DELETEROW\n(htmlrf 0)(1 )((row 1))",
        "\n(htmlrf 0)(1 )((sortString 'n D'))",
    };
}

// The words with a line feed put a new first line into the input when inserted at its front, so
// they change the action itself.
const char* const kPostbackWords[] = {"(",
                                      ")",
                                      "'",
                                      "~'",
                                      "~",
                                      "(htmlrf ",
                                      "(ModifyRow ",
                                      "(InsertRow ",
                                      "(DeleteRow ",
                                      "(row ",
                                      "(sortString '",
                                      "((1 0 '",
                                      "SORT\n",
                                      "UPDATE\n",
                                      "APPENDROW\n",
                                      "4294967295",
                                      "-1",
                                      nullptr};

void postback_read(const unsigned char* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* cut = static_cast<const char*>(memchr(text, '\n', size));
    // Without a line feed the action is empty and the whole input is the context, the other way
    // round from the regular expressions, where it is all pattern.
    const std::string action = cut ? std::string(text, static_cast<size_t>(cut - text)) : std::string();
    // A grid of its own per input: every post starts from the rows the seeds were made for.
    if (HWND grid = grid_window(kSmallGrid)) {
        rfSetHTMLAction(grid, action.c_str(), cut ? cut + 1 : text);
        DestroyWindow(grid);
    }
}

// ---- a grid's imports, as ImportString, ImportClipboard and ImportFile hand them to the grid

constexpr char kImportGrid[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=name) column=(type=long name=n validation=\"integer(gettext()) < 1000\")"
    " column=(type=decimal(2) name=amount) column=(type=date name=d) column=(type=long name=twice"
    " compute=\"n * 2\"))\n"
    "column(band=detail id=1 name=name x=\"0\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
    "column(band=detail id=2 name=n x=\"70\" y=\"0\" width=\"60\" height=\"16\" tabsequence=20)\n";

// The same columns with an import template that maps elements and attributes to them.
const std::string kImportTemplateGrid =
    std::string(kImportGrid) +
    "export.xml(template=(name=\"in\" xml=\"<emps><emp __qwband=~\"detail~\" no=~\"n~\"><nm>name</nm>"
    "<amt>amount</amt><when>d</when><t>twice</t><again>n</again></emp></emps>\"))\n"
    "import.xml(useTemplate=\"in\")\n";

// One value for each stored column in turn: name, n, amount and d. The fifth column is computed
// and takes none. The values hold an escaped quote, an empty text and 999, the largest number that
// the validation rule allows.
constexpr char kImportData[] = "data(\"a\" 1 1.50 2001-01-01 \"it~\"s\" 2 2.25 2002-02-02 \"\" 999 0.00 2003-03-03)\n";

// A box of the import (a field that failed validation, an XML error) is answered as a user would;
// a heap check's assertion goes on to the driver's own hook.
OS_MESSAGEBOX_HOOK g_driver_box = nullptr;

// With no one to press a button, a real box would hold the worker until its time limit. Yes/No
// boxes get No and others get OK, while Abort/Retry/Ignore boxes go to the driver's hook if there
// was one.
int QWAPI import_box(const char* text, const char* caption, unsigned int type)
{
    if ((type & MB_TYPEMASK) == MB_ABORTRETRYIGNORE && g_driver_box)
        return g_driver_box(text, caption, type);
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

// Copies the answer into a string and frees the original through the grid. A null answer becomes
// an empty string.
std::string grid_text(HWND grid, const char* request)
{
    char* answer = rfDescribe(grid, request);
    std::string text = answer ? answer : "";
    rfStgFree(grid, answer);
    return text;
}

// An input's first line: the format (text, csv, xml, or template for the grid with an import
// template) and the range as the import's arguments give it (first and last row, first and last
// column, first column of the grid); the rest is the source.
struct ImportInput {
    uint16_t format = RF_IMPORT_TEXT;
    bool with_template = false;
    // The defaults are first row 1 and -1 for the other limits. The dBase reader uses them as they
    // stand, since its input has no line of arguments.
    RF_IMPORT_REQUEST request{nullptr, 0, 1, -1, -1, -1, -1};
    const char* source = "";  // within the input: its text ends at the input's end
};

// Splits off the first line and reads the format and up to five numbers from it. A word that is
// not known leaves the text format, and numbers left out keep their defaults, so every input gives
// a usable request.
ImportInput import_input(const unsigned char* bytes, size_t size)
{
    ImportInput in;
    const char* text = reinterpret_cast<const char*>(bytes);
    const char* cut = static_cast<const char*>(memchr(text, '\n', size));
    const std::string head = cut ? std::string(text, static_cast<size_t>(cut - text)) : std::string();
    // Points into the input instead of copying it, so the import reads right up to the no-access
    // page.
    in.source = cut ? cut + 1 : text;
    if (head.rfind("csv", 0) == 0)
        in.format = RF_IMPORT_CSV;
    else if (head.rfind("xml", 0) == 0)
        in.format = RF_IMPORT_XML;
    else if (head.rfind("template", 0) == 0)
        in.format = RF_IMPORT_XML, in.with_template = true;
    // Each round starts at a blank, which strtol skips, and then looks for the next blank. "csv 1
    // 3 1 4 1" gives rows 1 to 3, columns 1 to 4 and first grid column 1.
    const char* p = strchr(head.c_str(), ' ');
    long range[5] = {1, -1, -1, -1, -1};
    for (int i = 0; i < 5 && p; ++i) {
        range[i] = strtol(p, nullptr, 10);
        p = strchr(p + 1, ' ');
    }
    in.request.first_row = range[0];
    in.request.last_row = range[1];
    // The columns are 16 bits wide, so larger numbers are cut down: 65537 becomes 1.
    in.request.first_column = static_cast<int16_t>(range[2]);
    in.request.last_column = static_cast<int16_t>(range[3]);
    in.request.first_target_column = static_cast<int16_t>(range[4]);
    return in;
}

// Runs one import in a new grid, so rows from earlier inputs do not matter. The string, clipboard
// and file readers all end here and differ only in the source flag.
void import_into_grid(const ImportInput& in, uint16_t source)
{
    HWND grid = grid_window(in.with_template ? kImportTemplateGrid.c_str() : kImportGrid);
    if (!grid)
        return;
    RF_IMPORT_REQUEST request = in.request;
    // The kind is the format combined with the place where the data comes from. For the clipboard
    // there is no source pointer, because the grid fetches the text itself.
    request.kind = static_cast<uint16_t>(in.format | source);
    request.source = source == RF_IMPORT_CLIPBOARD ? nullptr : in.source;
    // Installed only around the import. The hook that was there before is kept, both for
    // import_box to pass boxes on to and to be put back afterwards.
    g_driver_box = osSetMessageBoxHook(import_box);
    rfSendMessage(grid, 0x530, 0, reinterpret_cast<LPARAM>(&request));
    osSetMessageBoxHook(g_driver_box);
    DestroyWindow(grid);
}

// The text and XML seeds are what the grid itself gives for its data, so they fit its columns. The
// CSV seed adds a quoted comma, a doubled quote and empty fields, and the template seed has a
// second row with most elements absent.
Seeds import_setup()
{
    window_setup();
    std::string rows, xml;
    if (HWND grid = grid_window((std::string(kImportGrid) + kImportData).c_str())) {
        rows = grid_text(grid, "data");
        xml = grid_text(grid, "DATA.XML");
        DestroyWindow(grid);
    }
    return {
        "text 1 -1 -1 -1 -1\n" + rows,
        "csv 1 3 1 4 1\n\"x,y\",5,\"1.25\",2004-04-04\r\n\"q\"\"uote\",,,\r\n",
        "xml 1 -1 -1 -1 -1\n" + xml,
        "template 1 -1 -1 -1 -1\n<all><emps><emp no=\"7\"><nm>x</nm><amt>3.5</amt><when>2001-02-03</when><t>9</t>"
        "<again>8</again></emp></emps><emp no=\"8\"><nm>y</nm></emp></all>",
    };
}

// 32767 and 2147483647 are the largest signed values of 16 and 32 bits. "&#" starts a character
// reference without finishing it.
const char* const kImportWords[] = {"\t", ",", "\"", "\r\n", "\n", "<", ">", "</", "/>", "=\"", "<emp ",
                                    "<![CDATA[", "&amp;", "&#", "2001-01-01", "1.5", "-1", "32767",
                                    "2147483647", nullptr};

void import_string_read(const unsigned char* bytes, size_t size)
{
    import_into_grid(import_input(bytes, size), RF_IMPORT_STRING);
}

// The source goes onto the clipboard as text, as another program would put it there.
void import_clipboard_read(const unsigned char* bytes, size_t size)
{
    const ImportInput in = import_input(bytes, size);
    // Another program may hold the clipboard open at this moment; the input is then skipped.
    if (!OpenClipboard(g_host))
        return;
    EmptyClipboard();
    const size_t length = strlen(in.source);
    // The clipboard takes only movable memory, and one byte more than the length holds the
    // terminating zero.
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, length + 1)) {
        char* text = static_cast<char*>(GlobalLock(block));
        memcpy(text, in.source, length + 1);
        GlobalUnlock(block);
        // After a successful call the system owns the block and it must not be freed here. Only a
        // refused block is still ours.
        if (!SetClipboardData(CF_TEXT, block))
            GlobalFree(block);
    }
    // Closed before the import, because the grid has to open the clipboard itself.
    CloseClipboard();
    import_into_grid(in, RF_IMPORT_CLIPBOARD);
}

// Takes the last input off the clipboard, where it would otherwise stay after the run.
void import_clipboard_teardown()
{
    if (OpenClipboard(g_host)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// dBase files: the seeds are the grid's own dBase II and III save-as files.
std::string g_dbase_file;

// Saves the grid once for each of the two file types under the same name and takes the bytes after
// each save. A save that fails adds no seed.
Seeds dbase_setup()
{
    window_setup();
    g_dbase_file = temp_file(".dbf");
    Seeds seeds;
    if (HWND grid = grid_window((std::string(kImportGrid) + kImportData).c_str())) {
        for (long code : {8L, 9L}) {
            // Removes the file of the round before, so the bytes read back come from this save.
            DeleteFileA(g_dbase_file.c_str());
            if (rfSendMessage(grid, 0x519, static_cast<WPARAM>(code), reinterpret_cast<LPARAM>(g_dbase_file.c_str())) >= 0)
                seeds.push_back(qwt::file_bytes(g_dbase_file.c_str()));
        }
        DestroyWindow(grid);
    }
    return seeds;
}

// The import opens a file by name, so the input is written to disk first and the source is the
// path, not the data. Opening with "wb" empties the file, so nothing of a longer earlier input is
// left at its end.
void dbase_read(const unsigned char* bytes, size_t size)
{
    if (FILE* f = fopen(g_dbase_file.c_str(), "wb")) {
        fwrite(bytes, 1, size, f);
        fclose(f);
    }
    ImportInput in;
    in.format = RF_IMPORT_DBASE;
    in.source = g_dbase_file.c_str();
    import_into_grid(in, RF_IMPORT_FILE);
}

void dbase_teardown() { DeleteFileA(g_dbase_file.c_str()); }

// ---- remote message readers: a loopback socket listener and a named-pipe listener

SMI_SERVICE_MANAGER* manager()
{
    SMI_SERVICE_MANAGER* m = nullptr;
    smi_get_service_manager(&m);
    return m;
}

SMI_LISTENER* g_listener = nullptr;
// Where the listener can be reached, set by listen(): the port number as text for sockets, the
// last part of the pipe's name for pipes. The two read functions connect to it.
std::string g_service;

// An SMI message the system writes: a request to service 9 with a number and a text.
std::string written_message()
{
    SMI_CONNECTION* c = nullptr;
    manager()->CreateConnection(&c);
    SMI_MESSAGE* m = nullptr;
    c->CreateMessage(&m);
    m->InitRequest(9, 0);
    shmi_DataBlob_addULong(m, 21);
    shmi_DataBlob_addString(m, "a text");
    // The blob functions work on the message as well, so its size comes from there. The bytes are
    // copied before the message and its connection are released.
    std::string bytes(reinterpret_cast<const char*>(m->Buffer()), shmi_DataBlob_GetSize(m));
    m->Release();
    c->Release();
    return bytes;
}

// Creates the one global listener and starts it with the given driver. It overwrites the pointer,
// so the teardown of one remote reader has to come before the setup of the other.
bool listen(const char* driver)
{
    manager()->CreateListener(&g_listener);
    g_listener->SetProperty("__DriverName", driver);
    if (strcmp(driver, "Winsock") == 0) {
        g_listener->SetProperty("__Location", "127.0.0.1");
        g_listener->SetProperty("MaxListeningThreads", "1");
        // Spreads runs over ports 45000 to 46999, so that processes side by side seldom start at
        // the same one. Process 1000 at tick 5500 gives 12500 % 2000 = 500, so port 45500.
        const unsigned long start = 45000 + (GetCurrentProcessId() * 7 + GetTickCount()) % 2000;
        // A port already in use makes the start fail, so up to 50 ports in a row are tried. The
        // highest possible one is 47048.
        for (unsigned long port = start; port < start + 50; ++port) {
            g_service = std::to_string(port);
            g_listener->SetProperty("__ApplicationName", g_service.c_str());
            if (g_listener->StartListening(0) == 0)
                return true;
        }
        return false;
    }
    // The process id and the tick count make the name differ from run to run, so one attempt is
    // enough here.
    g_service = "qwfuzz" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(GetTickCount());
    g_listener->SetProperty("__ApplicationName", g_service.c_str());
    return g_listener->StartListening(0) == 0;
}

// Shared by the socket and the pipe reader. New connections are stopped first, then the open ones
// are closed, and only then is the listener removed. A null pointer, from a setup that never ran,
// is passed over.
void listener_teardown()
{
    if (g_listener) {
        g_listener->StopListening();
        g_listener->CloseAll();
        manager()->RemoveListener(g_listener);
    }
    g_listener = nullptr;
}

// The server's lines end when their peer went: until then the reader is still at work.
void wait_for_lines()
{
    // There is no limit here; a connection that never ends keeps the worker in this loop until the
    // driver's time limit.
    while (g_listener->ConnectionCount() != 0)
        Sleep(2);
    // A connection leaves the list first and frees its records after: wait until the heap is still.
    for (long last = -1;;) {
        qwstg_statistics s{};
        qwstg_stat(nullptr, &s);
        // Still means the same number of used blocks in two readings 20 milliseconds apart. The
        // start value of -1 matches no count, so there are always at least two readings. Without
        // this wait, blocks still being freed would count as kept.
        if (s.used_blocks == last)
            break;
        last = s.used_blocks;
        Sleep(20);
    }
}

// Writes the highest byte first, the order the frame headers use: 0x6000 becomes 00 00 60 00.
void put_be32(std::string& out, unsigned long v)
{
    for (int b = 24; b >= 0; b -= 8)
        out += static_cast<char>((v >> b) & 0xFF);
}

// Socket input: the first byte 0 sends the rest as the body of one data frame, else the rest is
// sent as it is (frame headers of its own).
Seeds socket_setup()
{
    // A static local runs its initialiser once, so Winsock is started a single time and the
    // outcome is remembered for later calls.
    static bool started = [] {
        WSADATA data;
        return WSAStartup(0x0202, &data) == 0;
    }();
    if (!started || !listen("Winsock"))
        return {};
    const std::string message = written_message();
    // The leading 1 makes socket_read send the rest unchanged, so this seed carries its own header
    // of four words with the message length as the second.
    std::string raw(1, '\1');
    put_be32(raw, 0x6000);
    put_be32(raw, static_cast<unsigned long>(message.size()));
    put_be32(raw, 0);
    put_be32(raw, 0);
    raw += message;
    std::string disconnect(1, '\1');
    put_be32(disconnect, 0x6000);
    put_be32(disconnect, 0);
    put_be32(disconnect, 255);
    put_be32(disconnect, 0);
    // The second frame loses its leading choice byte before it is joined to the first, as only the
    // first byte of an input is a choice. The last seed is a 0 followed by 16 zero bytes, a framed
    // body of nothing but zeros.
    return {std::string(1, '\0') + message, raw, raw + disconnect.substr(1), std::string(17, '\0')};
}

// Sends one input over a new connection, reads answers until the server closes, and waits until
// the server has finished with it.
void socket_read(const unsigned char* bytes, size_t size)
{
    if (size == 0)
        return;
    std::string stream;
    // The length in the header is worked out from the input, so a mutated body still arrives in a
    // well-formed frame. An input of 17 bytes is sent as 16 bytes of header and 16 of body.
    if (bytes[0] == 0) {
        put_be32(stream, 0x6000);
        put_be32(stream, static_cast<unsigned long>(size - 1));
        put_be32(stream, 0);
        put_be32(stream, 0);
    }
    stream.append(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = inet_addr("127.0.0.1");
    to.sin_port = htons(static_cast<unsigned short>(atoi(g_service.c_str())));
    if (connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        send(s, stream.data(), static_cast<int>(stream.size()), 0);
        // Tells the server that no more will come while the answer can still be received. Without
        // it, a server waiting for the rest of a frame and this loop waiting for an answer would
        // hold each other up.
        shutdown(s, SD_SEND);
        char answer[512];
        while (recv(s, answer, sizeof answer, 0) > 0) {
        }
    }
    closesocket(s);
    wait_for_lines();
}

// Pipe input: the first byte 0 sends the rest as one message with its control header, else the
// rest as pipe messages of at most 64 bytes each, headers and all.
Seeds pipe_setup()
{
    if (!listen("NamedPipes"))
        return {};
    const std::string message = written_message();
    std::string framed(1, '\1');
    // Six longs of 4 bytes on Windows, 24 bytes in the machine's own byte order, unlike the socket
    // frames. The first is the length of the message.
    const unsigned long header[6] = {static_cast<unsigned long>(message.size()), 1, 0, 0, 0, 0};
    framed.append(reinterpret_cast<const char*>(header), sizeof header);
    framed += message;
    const unsigned long bye[6] = {0, 0, 1, 0, 0, 0};
    // The first seed leaves the header to pipe_read, the second carries its own, and the third
    // adds a second header with no body after it.
    return {std::string(1, '\0') + message, framed,
            framed + std::string(reinterpret_cast<const char*>(bye), sizeof bye)};
}

void pipe_read(const unsigned char* bytes, size_t size)
{
    if (size == 0)
        return;
    const std::string name = "\\\\.\\PIPE\\" + g_service;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    // All instances of the pipe may be busy, or the next one not yet made, so the open is repeated
    // up to 200 times, with a wait of at most 100 milliseconds between tries.
    for (int i = 0; i < 200 && pipe == INVALID_HANDLE_VALUE; ++i) {
        pipe = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (pipe == INVALID_HANDLE_VALUE)
            WaitNamedPipeA(name.c_str(), 100);
    }
    if (pipe == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = PIPE_READMODE_MESSAGE;
    SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
    DWORD put = 0;
    // The header and the body go out as two writes, and so as two pipe messages. An input of one
    // byte sends only the header, with a length of 0.
    if (bytes[0] == 0) {
        const unsigned long header[6] = {static_cast<unsigned long>(size - 1), 1, 0, 0, 0, 0};
        WriteFile(pipe, header, sizeof header, &put, nullptr);
        if (size > 1)
            WriteFile(pipe, bytes + 1, static_cast<DWORD>(size - 1), &put, nullptr);
    } else {
        // The count starts at 1 to leave out the choice byte. An input of 150 bytes goes out in
        // pieces of 64, 64 and 21.
        for (size_t at = 1; at < size; at += 64)
            WriteFile(pipe, bytes + at, static_cast<DWORD>(size - at < 64 ? size - at : 64), &put, nullptr);
    }
    // Closing the pipe is what ends the server's connection, so it has to come before the wait,
    // which would otherwise not finish.
    CloseHandle(pipe);
    wait_for_lines();
}

// ---- planted faults, for the driver's own test

Seeds planted_setup() { return {"key=value\n", "a=b\nc=d\n"}; }

// Reads a line to its line end, past the text's end when the line end is missing.
void planted_overread(const unsigned char* bytes, size_t)
{
    const char* p = reinterpret_cast<const char*>(bytes);
    size_t n = 0;
    while (p[n] != '\n')
        ++n;
    // The volatile copy uses the count, so the compiler cannot drop the loop that does the
    // reading.
    volatile size_t keep = n;
    (void)keep;
}

// Keeps a block of the shared heap for every input without an equals sign.
void planted_leak(const unsigned char* bytes, size_t size)
{
    // The seeds both contain an equals sign, so the block is kept only once a mutation has removed
    // it.
    if (!memchr(bytes, '=', size))
        QwHeap_malloc(16);
}

// The values follow the order of the fields in Reader. The text flag has to fit the read function:
// one that looks for a terminating zero needs true, and one that goes by the size takes false. A
// null teardown or word list means there is none.
const std::vector<Reader> kReaders = {
    {"grid-syntax", true, false, grid_setup, grid_read, nullptr, kGridWords},
    {"tokenizer", true, false, token_setup, token_read, nullptr, kTokenWords},
    {"regex", true, false, regex_setup, regex_read, nullptr, kRegexWords},
    {"decimal", true, false, decimal_setup, decimal_read, nullptr, kDecimalWords},
    {"datetime", true, false, datetime_setup, datetime_read, nullptr, kDatetimeWords},
    {"format", true, false, format_setup, format_read, nullptr, kFormatWords},
    {"edit-mask", true, false, mask_setup, mask_read, nullptr, kMaskWords},
    {"picture", false, false, picture_setup, picture_read, nullptr, nullptr},
    {"library", false, false, library_setup, library_read, library_teardown, nullptr},
    {"sql", true, false, sql_setup, sql_read, sql_teardown, kSqlWords},
    {"data-blob", false, false, blob_setup, blob_read, nullptr, nullptr},
    {"change-blob", false, false, changes_setup, changes_read, nullptr, nullptr},
    {"full-state", false, false, full_state_setup, full_state_read, nullptr, nullptr},
    {"postback", true, false, postback_setup, postback_read, nullptr, kPostbackWords},
    {"import-string", true, false, import_setup, import_string_read, nullptr, kImportWords},
    {"import-clipboard", true, false, import_setup, import_clipboard_read, import_clipboard_teardown, kImportWords},
    {"import-dbase", false, false, dbase_setup, dbase_read, dbase_teardown, nullptr},
    {"smi-socket", false, false, socket_setup, socket_read, listener_teardown, nullptr},
    {"smi-pipe", false, false, pipe_setup, pipe_read, listener_teardown, nullptr},
    {"planted-overread", true, true, planted_setup, planted_overread, nullptr, nullptr},
    {"planted-leak", true, true, planted_setup, planted_leak, nullptr, nullptr},
};

}  // namespace

// The table is filled while the program's static objects are initialised, so it should be asked
// for only after main has started.
const std::vector<Reader>& readers() { return kReaders; }

}  // namespace qwfuzz
