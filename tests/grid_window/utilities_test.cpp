// The engine utilities, a table of cases each: the hash steps, the edit form of compiled date/time
// masks, the crosstab's source names as column names, the font attributes as a LOGFONT, the copy-on-write of an attribute, the edit-style flags
// in query mode, whole files, temporary names, dialog help and the string holder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "values/formats.h"
#include "values/values.h"

namespace {

TEST(EngineUtilities, HashStepIsTheFirstPrimeAboveTheCount)
{
    // The steps have gaps: 7 gives 13, not 11. A count equal to a step moves on to the next one, 0
    // still gives 7, and 16381 is the answer even for 100000, so a step can be smaller than the
    // count.
    const long cases[][2] = {{0, 7}, {7, 13}, {16380, 16381}, {100000, 16381}};
    for (const auto& c : cases)
        EXPECT_EQ(rfRoundUpStep(c[0]), c[1]) << c[0];
}

std::string compiled(const char* mask)
{
    // The zeroed buffer ends the string at the compiled mask's terminator.
    char buffer[256] = {};
    shformatCmplDateTimeMask(buffer, mask, sizeof buffer);
    return buffer;
}

TEST(EngineUtilities, DateMaskEditFormHasFixedWidthFields)
{
    std::string mask = compiled("m/d/yy h:mm AM/PM");
    // The edit form is written over the mask in place, so it needs a writable, terminated buffer.
    // There is no room to spare: a field has to be replaced by codes of the same length.
    std::vector<char> edit(mask.begin(), mask.end());
    edit.push_back(0);
    EXPECT_EQ(rfDateMaskEditForm(edit.data()), 1);
    // Of the two blanks one is the mask's own, before AM/PM, and the other replaces the marker's
    // code.
    EXPECT_EQ(std::string(edit.data()), compiled("mm/dd/yyyy hh:mm") + "  ") << "a blank where the marker stood";
    // The answer is 1 when the mask was changed and 0 when its fields already had fixed widths, as
    // in the last case. A fraction keeps its code and has the digit count after it raised from 3
    // to 6.
    struct Case {
        std::vector<unsigned char> in, out;
        int answer;
    } cases[] = {
        /* a colour section is kept as it is, the field after it is rewritten */
        {{SHFMT_COLOUR_BEGIN, 'x', SHFMT_DT_MONTH, SHFMT_COLOUR_END, SHFMT_DT_MONTH, 0},
         {SHFMT_COLOUR_BEGIN, 'x', SHFMT_DT_MONTH, SHFMT_COLOUR_END, SHFMT_DT_MONTH2, 0}, 1},
        {{SHFMT_DT_FRACTION, 3, 0}, {SHFMT_DT_FRACTION, 6, 0}, 1},
        {{SHFMT_DT_MONTH2, '/', SHFMT_DT_YEAR4, 0}, {SHFMT_DT_MONTH2, '/', SHFMT_DT_YEAR4, 0}, 0},
    };
    for (Case& c : cases) {
        EXPECT_EQ(rfDateMaskEditForm(reinterpret_cast<char*>(c.in.data())), c.answer);
        // Compares all the bytes, terminator included, so a write to a byte that should stay is
        // noticed too.
        EXPECT_EQ(c.in, c.out);
    }
}

TEST(EngineUtilities, FontAttributesMakeTheLogFont)
{
    RF_INSTANCE* inst = qwt::CompileGrid(
        "release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n"
        "text(band=detail text=\"t\" x=1 y=1 width=50 height=20 name=t font.height=\"-10\" font.weight=\"700\""
        " font.family=\"2\" font.pitch=\"1\" font.charset=\"0\""
        " font.face=\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn\")\n");
    ASSERT_TRUE(rfRebuildNameIndex(inst));
    auto* entry = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, "t"));
    ASSERT_NE(entry, nullptr);
    RF_FONT_ATTRS* font = entry->object->font;
    ASSERT_NE(font, nullptr);
    HDC dc = GetDC(nullptr);
    // The pixel heights below hold only for a screen of 96 dots per inch.
    ASSERT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    // A font height of -10 is 10 points: 10 * 96 / 72 gives 13 pixels. At 150 percent 13 becomes
    // 19.5 and is cut to 19. The print zoom of 50 counts only in the preview, where it brings the
    // height down to 9. A zoom of 0 leaves the size alone.
    struct Case {
        int16_t zoom, print_zoom;
        bool preview;
        LONG height;
    } cases[] = {{0, 0, false, -13}, {150, 0, false, -19}, {150, 50, true, -9}, {150, 50, false, -19}};
    for (const Case& c : cases) {
        inst->zoom_percent = c.zoom;
        inst->print_zoom_percent = c.print_zoom;
        // Bit 0x1000 of the view flags is the preview; both branches leave the other bits as they
        // were.
        inst->view_flags = c.preview ? inst->view_flags | 0x1000 : inst->view_flags & ~0x1000u;
        LOGFONTA lf;
        EXPECT_EQ(rfFontAttrToLogFont(inst, font, &lf, dc), 0);
        EXPECT_EQ(lf.lfHeight, c.height) << c.zoom << " " << c.print_zoom;
        // The family goes into the high four bits and the pitch into the low ones: 2 * 16 + 1 is
        // 0x21.
        EXPECT_EQ(lf.lfPitchAndFamily, 0x21);
        EXPECT_EQ(lf.lfWeight, 700);
        // A LOGFONT has room for 31 characters and a terminator, so the 40 letters are cut after
        // "abcde" (26 + 5).
        EXPECT_EQ(std::string(lf.lfFaceName), std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"));
    }
    ReleaseDC(nullptr, dc);
    rfFree(inst);
    /* an expression makes an attribute dynamic; the character set does not count */
    struct Dynamic {
        // In these values the constant comes first, then ~t, then the expression.
        const char* attributes;
        int answer;
    } dynamics[] = {{"font.charset=\"0~tif(1 = 1, 0, 1)\" font.weight=\"400\"", 0},
                    {"font.charset=\"0\" font.weight=\"400~tif(1 = 1, 700, 400)\"", 1}};
    for (const Dynamic& d : dynamics) {
        std::string syntax = std::string("release 9;\ndetail(height=80)\ntable(column=(type=long name=a))\n"
                                         "text(band=detail text=\"t\" x=1 y=1 width=50 height=20 name=t ") +
                             d.attributes + ")\n";
        inst = qwt::CompileGrid(syntax.c_str());
        ASSERT_TRUE(rfRebuildNameIndex(inst));
        auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, "t"));
        ASSERT_NE(e, nullptr);
        LOGFONTA lf;
        EXPECT_EQ(rfFontAttrToLogFont(inst, e->object->font, &lf, nullptr), d.answer) << d.attributes;
        rfFree(inst);
    }
}

TEST(EngineUtilities, DetachedAttributeIsAPrivateConstant)
{
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // A record marked as shared and dynamic, built by hand, so that it can be seen afterwards
    // whether the call changed it.
    RF_ATTR_VALUE shared{};
    shared.code = 36;
    shared.shared = 1;
    shared.dynamic = 1;
    shared.value = 40;
    shared.raw_value = 10;
    char text[] = "10";
    shared.text = text;
    RF_ATTR_VALUE* slot = &shared;
    // The slot is passed by address, because the call points it at a new record; the last argument
    // becomes that record's axis.
    rfDetachAttrValue(inst, &slot, 2);
    ASSERT_NE(slot, &shared);
    EXPECT_EQ(slot->code, 36);
    EXPECT_EQ(slot->value, 40);
    EXPECT_EQ(slot->raw_value, 10);
    EXPECT_EQ(slot->axis, 2);
    EXPECT_EQ(slot->shared, 0);
    // The copy takes the current value but not the dynamic mark, so no expression will change it
    // any more.
    EXPECT_EQ(slot->dynamic, 0);
    EXPECT_EQ(slot->expr, nullptr);
    EXPECT_STREQ(slot->text, "10");
    // The text is copied as well, so the new record does not depend on the lifetime of the old
    // one's text.
    EXPECT_NE(slot->text, text);
    EXPECT_EQ(shared.shared, 1) << "the shared record stays with its other owner";
    rfFree(inst);
}

TEST(EngineUtilities, EditFlagsInQueryMode)
{
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    RF_DEFINITION* def = inst->definition;
    RF_GOB* a = def->columns[1].object;
    RF_GOB* b = def->columns[2].object;
    RF_GOB* tab[] = {a, b, nullptr};
    // The tab list is replaced by a local array that ends with a null pointer. It and the edit
    // styles below are taken off again before rfFree, which must not find pointers into this stack
    // frame.
    def->tab_columns = tab;
    def->current_column = 0; /* column 1 */
    // Stands in for an edit-style table with exactly two entries.
    struct {
        int16_t count = 2;
        RF_EDIT_STYLE entries[2]{};
    } styles;
    // The engine reads this struct as an RF_EDIT_STYLE_TABLE, so the entries have to start at the
    // same offset in both.
    static_assert(offsetof(decltype(styles), entries) == offsetof(RF_EDIT_STYLE_TABLE, entries));
    // Different flags for each style, so that a result shows whose style it came from.
    styles.entries[0].flags = 0x11;
    styles.entries[1].flags = 0x22;
    inst->edit_styles = &styles;
    static_cast<RF_GOB_COLUMN*>(a->part)->edit_style_index = 0;
    static_cast<RF_GOB_COLUMN*>(b->part)->edit_style_index = 1;
    auto override_b = [&](bool on) {
        auto& options = static_cast<RF_GOB_COLUMN*>(b->part)->column_options;
        options = on ? options | RF_COLOPT_CRITERIA_OVERRIDE : options & ~RF_COLOPT_CRITERIA_OVERRIDE;
    };
    // With query mode off both columns keep their own flags, 0x11 and 0x22, although the other two
    // switches are on. In query mode the result depends on the windows bit, the override of b and
    // the row: in row 1 with the windows bit set, the override turns b from 0x22 into 0x08000001
    // while a keeps 0x11.
    struct Case {
        bool query, windows, override_edit;
        int32_t row;
        // The control's flags and the column's can differ for the same column: in the case before
        // the last, b gives 0x08000001 as a control and 0x22 as a column.
        uint32_t control_a, control_b, column_b;
        int uses_b;
    } cases[] = {
        {false, true, true, 0, 0x11, 0x22, 0x22, 0},
        {true, true, false, 0, 2, 0x200000, 2, 1},
        {true, true, true, 1, 0x11, 0x08000001, 0x08000001, 1},
        {true, true, false, 1, 0x11, 0x22, 0x22, 0},
        {true, false, false, 1, 0x08000001, 0x08000001, 0x22, 0},
        {true, false, true, 0, 0x08000001, 0x08000001, 0x08000001, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.query << c.windows << c.override_edit << " row " << c.row);
        inst->view_flags = c.query ? inst->view_flags | 0x2 : inst->view_flags & ~0x2u;
        inst->view_flags2 = c.windows ? inst->view_flags2 | 0x40000000 : inst->view_flags2 & ~0x40000000u;
        override_b(c.override_edit);
        // rfColumnEditFlags and rfUsesQueryWindow take no row, so the case's row is also made the
        // current one.
        def->current_row = c.row;
        EXPECT_EQ(rfControlEditFlags(inst, c.row, 1, a), c.control_a);
        EXPECT_EQ(rfControlEditFlags(inst, c.row, 2, b), c.control_b);
        EXPECT_EQ(rfColumnEditFlags(inst, b), c.column_b);
        EXPECT_EQ(rfUsesQueryWindow(inst, b), c.uses_b);
    }
    // A null object has no flags, rather than being an error.
    EXPECT_EQ(rfColumnEditFlags(inst, nullptr), 0u);
    inst->edit_styles = nullptr;
    def->tab_columns = nullptr;
    rfFree(inst);
}

TEST(EngineUtilities, WholeFilesAndTemporaryNames)
{
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // The call does not just make up a name, it also creates the file, which is empty at first.
    char* name = rfTempFileName(inst);
    ASSERT_NE(name, nullptr);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string path = name;
    // rfind from position 0 finds the folder only at the very start of the path. GetTempPathA ends
    // the folder with a backslash, so the prefix follows it directly.
    EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
    EXPECT_EQ(path.substr(strlen(folder), 4), "QWRF");
    EXPECT_NE(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES) << "the file exists";
    // Counted before the read, so that a buffer left behind for the empty file would show.
    long blocks = qwt::HeapBlocks();
    EXPECT_EQ(rfReadWholeFile(inst, name), nullptr) << "an empty file";
    EXPECT_EQ(qwt::HeapBlocks(), blocks);
    EXPECT_EQ(rfWriteWholeFile(inst, name, "abc", 3), 1);
    // The block starts with the length in 4 bytes and the file's bytes follow, so the content
    // begins at offset 4.
    auto* block = static_cast<unsigned char*>(rfReadWholeFile(inst, name));
    ASSERT_NE(block, nullptr);
    uint32_t size;
    memcpy(&size, block, 4);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(memcmp(block + 4, "abc", 3), 0);
    wchar_t wide[MAX_PATH];
    // The file is removed by its wide name; the length of -1 converts the terminator too.
    MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH);
    rfRemoveFileW(inst, wide);
    EXPECT_EQ(GetFileAttributesA(name), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(rfReadWholeFile(inst, name), nullptr) << "a missing file";
    rfFree(inst);
}

struct HelpCall {
    UINT command;
    ULONG_PTR data;
    // A copy of the key, made during the call. Only for HELP_KEY is the data a pointer to text;
    // for the other commands it must not be read as one.
    std::string text;
};
// The hook is a lambda without captures, so it records its calls here.
std::vector<HelpCall> g_help;

TEST(EngineUtilities, DialogHelpByHelpCommand)
{
    RF_VIEW_HOOKS rows = rfViewHooks();
    rows.win_help = [](HWND, const char*, UINT command, ULONG_PTR data) -> BOOL {
        g_help.push_back({command, data, command == HELP_KEY ? reinterpret_cast<const char*>(data) : ""});
        return TRUE;
    };
    RF_VIEW_HOOKS saved = rfViewExchangeHooks(rows);
    RF_INSTANCE* inst = qwt::CompileGrid(gw::kSyntax);
    // Without a help file the call answers 0 and does not reach the hook.
    EXPECT_EQ(rfDialogHelp(inst, "12"), 0) << "no help file";
    EXPECT_TRUE(g_help.empty());
    char file[] = "grid.hlp";
    inst->help_file = file;
    // The help command chooses how the topic is read: 1 turns "12" into the context number 12, 2
    // passes the text as a key, and 0 opens the contents and needs no topic.
    inst->help_command = 1;
    rfDialogHelp(inst, "12");
    inst->help_command = 2;
    rfDialogHelp(inst, "sort");
    inst->help_command = 0;
    rfDialogHelp(inst, nullptr);
    ASSERT_EQ(g_help.size(), 3u);
    EXPECT_EQ(g_help[0].command, static_cast<UINT>(HELP_CONTEXT));
    EXPECT_EQ(g_help[0].data, 12u);
    EXPECT_EQ(g_help[1].command, static_cast<UINT>(HELP_KEY));
    EXPECT_EQ(g_help[1].text, "sort");
    EXPECT_EQ(g_help[2].command, static_cast<UINT>(HELP_CONTENTS));
    // The name is a local array, so it is taken off before the grid is freed.
    inst->help_file = nullptr;
    rfFree(inst);
    rfViewExchangeHooks(saved);
}

/* A two-column grid whose crosstab stands on the source names. */
std::string crosstabGrid(const std::string& source_names)
{
    return "release 9;\ndetail(height=80)\ntable(column=(type=char(10) name=a) column=(type=long name=n))\n"
           "crosstab(columns=\"a\" rows=\"n\" values=\"sum(n for crosstab)\" sourcenames=\"" +
           source_names + "\" crosstabonly=yes band=foreground)\n";
}

std::string columnNames(RF_INSTANCE* inst)
{
    // The columns are counted from 1.
    return std::string(inst->definition->columns[1].name) + "|" + inst->definition->columns[2].name;
}

TEST(EngineUtilities, CrosstabSourceNamesAreIdentifiersOnce)
{
    // 261 characters is the longest name accepted; long_name has one more and is refused.
    const std::string longest(261, 'x');
    const std::string long_name = "n" + longest;
    // Blanks after a comma are dropped and the names keep their case. One bad name refuses the
    // whole list: an empty one, a repeated one, a reserved word such as data or column, a digit in
    // front or a blank inside.
    struct Case {
        std::string text;
        const char* names; /* joined by "|"; null: no list */
    } cases[] = {
        {"Dept, year,x$_9", "Dept|year|x$_9"},
        {"dept,  \xC4mter", "dept|\xC4mter"}, /* bytes of 128 and above are letters */
        {"a,,b", nullptr},
        {"a,", nullptr},
        {"dept, DEPT", nullptr}, /* the same name in another case */
        {"a, data", nullptr},
        {"Column", nullptr},
        {"1a", nullptr},
        {"a b", nullptr},
        {long_name, nullptr},
        {longest, longest.c_str()},
    };
    for (const Case& c : cases) {
        RF_INSTANCE* inst = qwt::CompileGrid(crosstabGrid(c.text).c_str());
        ASSERT_NE(inst, nullptr) << c.text;
        shlist* list = rfCrosstabSourceList(inst);
        std::string names;
        // The list keeps its own position between first and next, so it allows one walk at a time.
        // With no list the loop ends before next is called.
        for (void* n = list ? shlist_get_first(list) : nullptr; n; n = shlist_get_next(list))
            names += (names.empty() ? "" : "|") + std::string(static_cast<const char*>(n));
        if (c.names)
            EXPECT_EQ(names, c.names) << c.text;
        else
            EXPECT_EQ(list, nullptr) << c.text;
        // Called for the refused cases too, where the list is null.
        rfDeleteCrosstabSourceList(inst, list);
        rfFree(inst);
    }
    RF_INSTANCE* plain = qwt::CompileGrid("release 9;\ntable(column=(type=long name=a))\n");
    EXPECT_EQ(rfCrosstabSourceList(plain), nullptr) << "no crosstab";
    rfFree(plain);
}

TEST(EngineUtilities, CrosstabSourceNamesBecomeColumnNamesWhenTheCountsMatch)
{
    // The grid has two columns, so only a valid list of two names is taken over, and in lower
    // case. With one name, three names or a refused list both columns keep their names; none is
    // renamed halfway.
    const struct {
        const char* text;
        int answer;
        const char* names;
    } cases[] = {{"Dept, Year", 1, "dept|year"}, {"dept", 0, "a|n"}, {"a, n, x", 0, "a|n"}, {"a,,n", 0, "a|n"}};
    for (const auto& c : cases) {
        RF_INSTANCE* inst = qwt::CompileGrid(crosstabGrid(c.text).c_str());
        ASSERT_NE(inst, nullptr) << c.text;
        EXPECT_EQ(rfSetCrosstabSourceNames(inst), c.answer) << c.text;
        EXPECT_EQ(columnNames(inst), c.names) << c.text;
        rfFree(inst);
    }
    /* without the authoring rows the names stay */
    RF_VIEW_HOOKS rows = rfViewHooks();
    // Changed in a second copy, so that the first can be put back at the end.
    RF_VIEW_HOOKS without = rows;
    without.crosstab_source_list = nullptr;
    rfViewExchangeHooks(without);
    // The same names as in the first case above, which were taken over there: only the missing
    // hook makes the difference.
    RF_INSTANCE* inst = qwt::CompileGrid(crosstabGrid("Dept, Year").c_str());
    EXPECT_EQ(rfSetCrosstabSourceNames(inst), 0);
    EXPECT_EQ(columnNames(inst), "a|n");
    rfFree(inst);
    rfViewExchangeHooks(rows);
}

// The references a string value holds (read back through AddRef and Release).
ULONG References(StringValue* s)
{
    // Adding first keeps the Release from being the last one, which would free the string; its
    // answer is the count as it was before.
    s->AddRef();
    return s->Release();
}

void Empty(RF_STRING_HOLDER* holder)
{
    // Gives back the holder's one reference. The pointer is cleared afterwards, so emptying the
    // holder again does nothing.
    if (holder->string)
        holder->string->Release();
    holder->string = nullptr;
}

TEST(EngineUtilities, TheStringHolderAppendsWithBalancedReferences)
{
    const long blocks = qwt::HeapBlocks();
    const struct {
        const char* first; /* null: an empty holder */
        const char* other;
        const char* joined;
    } cases[] = {{"ab", "cd", "abcd"}, {"", "x", "x"}, {nullptr, "y", "y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joined);
        RF_STRING_HOLDER holder{}, other{}, result{};
        if (c.first) {
            ASSERT_EQ(rfCreateStringObject(&holder, c.first), &holder);
        }
        ASSERT_NE(rfCreateStringObject(&other, c.other)->string, nullptr);
        EXPECT_STREQ(rfStringObjectText(&other), c.other);
        ASSERT_EQ(rfStringObjectAppend(&holder, &result, &other), &result);
        EXPECT_STREQ(rfStringObjectText(&holder), c.joined);
        ASSERT_EQ(result.string, holder.string) << "the result holds the holder's string";
        if (c.first) {
            // Joining makes a new string, held by the holder and the result; the other's string is
            // only read and keeps its single reference.
            EXPECT_EQ(References(holder.string), 2u) << "the holder and the result";
            EXPECT_EQ(References(other.string), 1u);
        } else {
            EXPECT_EQ(holder.string, other.string) << "an empty holder takes the other's string";
            // No new string is made here: the other, the holder and the result share one, which
            // makes three references.
            EXPECT_EQ(References(other.string), 3u);
        }
        /* appended again into the same result: its old reference goes */
        StringValue* before = result.string;
        // The test's own reference keeps the old string alive, so that its count can still be read
        // after the append.
        before->AddRef();
        rfStringObjectAppend(&holder, &result, &other);
        // After a join only the test's reference is left. In the case of the empty holder the
        // string belongs to the other as well, so two remain.
        EXPECT_EQ(References(before), c.first ? 1u : 2u) << "the holder and the result let it go";
        before->Release();
        Empty(&holder);
        Empty(&other);
        Empty(&result);
    }
    RF_STRING_HOLDER none{};
    EXPECT_EQ(rfStringObjectText(&none), nullptr);
    EXPECT_EQ(rfStringObjectText(nullptr), nullptr);
    EXPECT_EQ(qwt::HeapBlocks(), blocks) << "every string was freed";
}

// Every free range of the address space reserved while it lives: the heap's next large block
// cannot be had, as in a process that ran out of memory.
class AddressSpaceTaken {
public:
    AddressSpaceTaken()
    {
        // From 1 GB the size is halved down to 64 KB, the granularity of reservations, and each
        // size is repeated until it fails. The ranges are only reserved, not committed, so they
        // use up addresses and not memory.
        for (SIZE_T size = SIZE_T(1) << 30; size >= 0x10000; size /= 2)
            while (void* block = VirtualAlloc(nullptr, size, MEM_RESERVE, PAGE_NOACCESS))
                taken_.push_back(block);
    }
    ~AddressSpaceTaken()
    {
        // MEM_RELEASE wants the base address of the reservation and a size of 0.
        for (void* block : taken_)
            VirtualFree(block, 0, MEM_RELEASE);
    }
    // A copy would release the same ranges a second time.
    AddressSpaceTaken(const AddressSpaceTaken&) = delete;
    AddressSpaceTaken& operator=(const AddressSpaceTaken&) = delete;

private:
    std::vector<void*> taken_;
};

TEST(EngineUtilities, AStringThatCannotBeMadeLeavesTheHolderEmpty)
{
    const long blocks = qwt::HeapBlocks();
    const std::string large(1 << 20, 'q'); /* a block of its own, beyond the heap's reserve */
    RF_STRING_HOLDER other{}, holder{}, result{}, made{};
    // Both strings are made while there is still room, so only the calls in the block below can
    // fail.
    rfCreateStringObject(&other, large.c_str());
    rfCreateStringObject(&holder, "ab");
    ASSERT_TRUE(other.string && holder.string);
    StringValue* old = holder.string;
    // Keeps the holder's old string alive, to show afterwards that the holder gave up its
    // reference.
    old->AddRef();
    {
        // The address space is given back at the end of this block, before the checks, which may
        // need memory themselves.
        AddressSpaceTaken taken;
        rfCreateStringObject(&made, large.c_str());
        // The joined text needs a large block of its own, so the append fails just as the creation
        // before it does.
        rfStringObjectAppend(&holder, &result, &other);
    }
    EXPECT_EQ(made.string, nullptr) << "CreateString failed";
    EXPECT_EQ(rfStringObjectText(&made), nullptr);
    EXPECT_EQ(holder.string, nullptr) << "a failed concatenation empties the holder";
    EXPECT_EQ(result.string, nullptr);
    EXPECT_EQ(References(old), 1u) << "the holder released its string";
    // The failed append left no extra reference on the other's string.
    EXPECT_EQ(References(other.string), 1u);
    old->Release();
    // The other three holders are null already, so only this one still has a string to release.
    Empty(&other);
    EXPECT_EQ(qwt::HeapBlocks(), blocks);
}

} // namespace
