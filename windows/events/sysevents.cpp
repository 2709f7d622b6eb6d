// The system event table and its lookups: names by id, the sorted name table, argument
// patterns and declarations (all derived from windows/sysevents.def), the message table, the
// control-message tables and the notification tables of the control kinds.
// Relies on the foundation's case-insensitive name search.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "foundation/foundation.h"
#include "windows/events/arguments.h"
#include "windows/windowlayer.h"

namespace qw::windows {
namespace {

struct EventRow {
    unsigned short id;
    const char* name;
    unsigned char pattern;
    const char* arguments;
};

constexpr EventRow kRows[] = {
#define QW_SYSEVT(id, name, pattern, arguments) {id, #name, pattern, arguments},
#include "windows/sysevents.def"
#undef QW_SYSEVT
};
constexpr size_t kEventCount = std::size(kRows);
static_assert(kEventCount == FN_SYSEVT_COUNT - 1, "660 ids, one of them reserved");

constexpr bool rows_in_order()
{
    unsigned short expected = 0;
    for (const EventRow& r : kRows) {
        if (expected == FN_SYSEVT_RESERVED)
            ++expected;
        if (r.id != expected++)
            return false;
    }
    return true;
}
static_assert(rows_in_order(), "sysevents.def: ids ascend from 0 without gaps but the reserved one");

// Ids 0 to 637 are byte-ordered names except for the grid block at 177 to 226.
constexpr bool names_in_byte_order()
{
    for (size_t i = 1; i < 638; ++i)
        if (i != 177 && i != 227 && !(std::string_view(kRows[i - 1].name) < std::string_view(kRows[i].name)))
            return false;
    return std::string_view(kRows[176].name) == "qwm_dropfiles" &&
           std::string_view(kRows[177].name).substr(0, 6) == "qwm_rf" &&
           std::string_view(kRows[226].name).substr(0, 6) == "qwm_rf" &&
           std::string_view(kRows[227].name) == "qwm_emcanundo";
}
static_assert(names_in_byte_order(), "sysevents.def: the order of the ids");

constexpr std::array<const char*, FN_SYSEVT_COUNT> kNames = [] {
    std::array<const char*, FN_SYSEVT_COUNT> names{};
    for (auto& n : names)
        n = "";
    for (const EventRow& r : kRows)
        names[r.id] = r.name;
    return names;
}();

constexpr std::array<unsigned char, FN_SYSEVT_COUNT> kPatterns = [] {
    std::array<unsigned char, FN_SYSEVT_COUNT> patterns{};
    for (const EventRow& r : kRows)
        patterns[r.id] = r.pattern;
    return patterns;
}();

// The sorted name table ({name, id}); the names are lower case, so byte order is the order of
// the case-insensitive search.
constexpr std::array<SH_BINSRCH_ROW, kEventCount> kSorted = [] {
    std::array<SH_BINSRCH_ROW, kEventCount> sorted{};
    for (size_t i = 0; i < kEventCount; ++i)
        sorted[i] = {kRows[i].name, kRows[i].id};
    std::sort(sorted.begin(), sorted.end(),
              [](const SH_BINSRCH_ROW& a, const SH_BINSRCH_ROW& b) { return std::string_view(a.name) < b.name; });
    return sorted;
}();

// ---- declarations, parsed at compile time from the rows' argument texts

struct TypeName {
    std::string_view word;
    unsigned short type;
};
constexpr TypeName kTypes[] = {{"int", 1},      {"long", 2},  {"string", 6},
                               {"boolean", 7},  {"uint", 9},  {"ulong", 10},
                               {"char", 18},    {"keycode", FN_TYPE_KEYCODE},
                               {"dragged-object", FN_TYPE_DRAG_OBJECT}, {"grid-object", FN_TYPE_GRID_OBJECT},
                               {"sql-request", FN_TYPE_SQL_REQUEST},    {"sql-type", FN_TYPE_SQL_TYPE},
                               {"grid-buffer", FN_TYPE_GRID_BUFFER}};
constexpr size_t kMaxArguments = 6;

struct ParsedArg {
    unsigned short type = 0;
    bool by_reference = false;
    std::string_view name;
};
struct ParsedDecl {
    size_t count = 0;
    ParsedArg args[kMaxArguments];
    bool ok = true;
};

constexpr std::string_view trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

constexpr ParsedDecl parse(std::string_view text)
{
    ParsedDecl d;
    text = trim(text);
    while (!text.empty()) {
        const size_t comma = text.find(',');
        std::string_view one = trim(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view() : trim(text.substr(comma + 1));
        ParsedArg a;
        if (one.substr(0, 4) == "ref ") {
            a.by_reference = true;
            one = trim(one.substr(4));
        }
        const size_t space = one.find(' ');
        if (space == std::string_view::npos || d.count == kMaxArguments) {
            d.ok = false;
            return d;
        }
        const std::string_view word = one.substr(0, space);
        for (const TypeName& t : kTypes)
            if (t.word == word)
                a.type = t.type;
        a.name = trim(one.substr(space + 1));
        if (!a.type || a.name.empty()) {
            d.ok = false;
            return d;
        }
        d.args[d.count++] = a;
    }
    return d;
}

constexpr size_t total_arguments()
{
    size_t n = 0;
    for (const EventRow& r : kRows) {
        const ParsedDecl d = parse(r.arguments);
        if (!d.ok)
            return 0;
        n += d.count;
    }
    return n;
}
constexpr size_t kArgumentCount = total_arguments();
static_assert(kArgumentCount > 0, "sysevents.def: an argument text that does not parse");

// The argument names live in one buffer, each ended by a zero.
constexpr size_t name_bytes()
{
    size_t n = 0;
    for (const EventRow& r : kRows) {
        const ParsedDecl d = parse(r.arguments);
        for (size_t i = 0; i < d.count; ++i)
            n += d.args[i].name.size() + 1;
    }
    return n;
}

struct DeclTables {
    struct Row {
        unsigned char count;
        unsigned short first;
        unsigned short name_offset[kMaxArguments];
    };
    std::array<Row, FN_SYSEVT_COUNT> rows{};
    std::array<unsigned short, kArgumentCount> types{};
    std::array<bool, kArgumentCount> by_reference{};
    std::array<char, name_bytes()> names{};
};

constexpr DeclTables kDecl = [] {
    DeclTables t{};
    size_t next = 0, text = 0;
    for (const EventRow& r : kRows) {
        const ParsedDecl d = parse(r.arguments);
        auto& row = t.rows[r.id];
        row.count = static_cast<unsigned char>(d.count);
        row.first = static_cast<unsigned short>(next);
        for (size_t i = 0; i < d.count; ++i) {
            t.types[next] = d.args[i].type;
            t.by_reference[next] = d.args[i].by_reference;
            row.name_offset[i] = static_cast<unsigned short>(text);
            for (char c : d.args[i].name)
                t.names[text++] = c;
            t.names[text++] = 0;
            ++next;
        }
    }
    return t;
}();

// The packed 10-byte declaration records, made once from the compiled tables (they hold
// pointers, which a constant expression cannot form into another array's middle).
const FN_EVT_DECL* declarations()
{
    static const std::array<FN_EVT_DECL, kArgumentCount> records = [] {
        std::array<FN_EVT_DECL, kArgumentCount> out{};
        for (const auto& row : kDecl.rows)
            for (size_t i = 0; i < row.count; ++i)
                out[row.first + i] = {kDecl.types[row.first + i], kDecl.by_reference[row.first + i] ? 1ul : 0ul,
                                      kDecl.names.data() + row.name_offset[i]};
        return out;
    }();
    return records.data();
}

// ---- messages

struct MessageRow {
    unsigned short message;
    unsigned short id;
};

constexpr MessageRow kWindowMessages[] = {
    {0x003, FN_EVT_qwm_move}, {0x005, FN_EVT_qwm_size}, {0x006, FN_EVT_qwm_activate},
    {0x007, FN_EVT_qwm_setfocus}, {0x008, FN_EVT_qwm_killfocus}, {0x00A, FN_EVT_qwm_enable},
    {0x00B, FN_EVT_qwm_setredraw}, {0x00C, FN_EVT_qwm_settext}, {0x00D, FN_EVT_qwm_gettext},
    {0x00E, FN_EVT_qwm_gettextlength}, {0x00F, FN_EVT_qwm_paint}, {0x010, FN_EVT_qwm_close},
    {0x011, FN_EVT_qwm_queryendsession}, {0x012, FN_EVT_qwm_quit}, {0x013, FN_EVT_qwm_queryopen},
    {0x014, FN_EVT_qwm_erasebkgnd}, {0x015, FN_EVT_qwm_syscolorchange}, {0x016, FN_EVT_qwm_endsession},
    {0x017, FN_EVT_qwm_systemerror}, {0x018, FN_EVT_qwm_showwindow}, {0x019, FN_EVT_qwm_ctlcolor},
    {0x01A, FN_EVT_qwm_wininichange}, {0x01B, FN_EVT_qwm_devmodechange}, {0x01C, FN_EVT_qwm_activateapp},
    {0x01D, FN_EVT_qwm_fontchange}, {0x01E, FN_EVT_qwm_timechange}, {0x01F, FN_EVT_qwm_cancelmode},
    {0x020, FN_EVT_qwm_setcursor}, {0x021, FN_EVT_qwm_mouseactivate}, {0x022, FN_EVT_qwm_childactivate},
    {0x023, FN_EVT_qwm_queuesync}, {0x024, FN_EVT_qwm_getminmaxinfo}, {0x027, FN_EVT_qwm_iconerasebkgnd},
    {0x028, FN_EVT_qwm_nextdlgctl}, {0x02A, FN_EVT_qwm_spoolerstatus}, {0x02B, FN_EVT_qwm_drawitem},
    {0x02C, FN_EVT_qwm_measureitem}, {0x02D, FN_EVT_qwm_deleteitem}, {0x02E, FN_EVT_qwm_vkeytoitem},
    {0x02F, FN_EVT_qwm_chartoitem}, {0x030, FN_EVT_qwm_setfont}, {0x031, FN_EVT_qwm_getfont},
    {0x037, FN_EVT_qwm_querydragicon}, {0x039, FN_EVT_qwm_compareitem}, {0x041, FN_EVT_qwm_compacting},
    {0x044, FN_EVT_qwm_commnotify}, {0x046, FN_EVT_qwm_windowposchanging}, {0x047, FN_EVT_qwm_windowposchanged},
    {0x07B, FN_EVT_qwm_contextmenu}, {0x081, FN_EVT_qwm_nccreate}, {0x082, FN_EVT_qwm_ncdestroy},
    {0x083, FN_EVT_qwm_nccalcsize}, {0x084, FN_EVT_qwm_nchittest}, {0x085, FN_EVT_qwm_ncpaint},
    {0x086, FN_EVT_qwm_ncactivate}, {0x087, FN_EVT_qwm_getdlgcode}, {0x0A0, FN_EVT_qwm_ncmousemove},
    {0x0A1, FN_EVT_qwm_nclbuttondown}, {0x0A2, FN_EVT_qwm_nclbuttonup}, {0x0A3, FN_EVT_qwm_nclbuttondblclk},
    {0x0A4, FN_EVT_qwm_ncrbuttondown}, {0x0A5, FN_EVT_qwm_ncrbuttonup}, {0x0A6, FN_EVT_qwm_ncrbuttondblclk},
    {0x0A7, FN_EVT_qwm_ncmbuttondown}, {0x0A8, FN_EVT_qwm_ncmbuttonup}, {0x0A9, FN_EVT_qwm_ncmbuttondblclk},
    {0x100, FN_EVT_qwm_keydown}, {0x101, FN_EVT_qwm_keyup}, {0x102, FN_EVT_qwm_char},
    {0x103, FN_EVT_qwm_deadchar}, {0x104, FN_EVT_qwm_syskeydown}, {0x105, FN_EVT_qwm_syskeyup},
    {0x106, FN_EVT_qwm_syschar}, {0x107, FN_EVT_qwm_sysdeadchar}, {0x110, FN_EVT_qwm_initdialog},
    {0x111, FN_EVT_qwm_command}, {0x112, FN_EVT_qwm_syscommand}, {0x113, FN_EVT_qwm_timer},
    {0x114, FN_EVT_qwm_hscroll}, {0x115, FN_EVT_qwm_vscroll}, {0x116, FN_EVT_qwm_initmenu},
    {0x117, FN_EVT_qwm_initmenupopup}, {0x11F, FN_EVT_qwm_menuselect}, {0x120, FN_EVT_qwm_menuchar},
    {0x121, FN_EVT_qwm_enteridle}, {0x200, FN_EVT_qwm_mousemove}, {0x201, FN_EVT_qwm_lbuttondown},
    {0x202, FN_EVT_qwm_lbuttonup}, {0x203, FN_EVT_qwm_lbuttondblclk}, {0x204, FN_EVT_qwm_rbuttondown},
    {0x205, FN_EVT_qwm_rbuttonup}, {0x206, FN_EVT_qwm_rbuttondblclk}, {0x207, FN_EVT_qwm_mbuttondown},
    {0x208, FN_EVT_qwm_mbuttonup}, {0x209, FN_EVT_qwm_mbuttondblclk}, {0x210, FN_EVT_qwm_parentnotify},
    {0x220, FN_EVT_qwm_mdicreate}, {0x221, FN_EVT_qwm_mdidestroy}, {0x222, FN_EVT_qwm_mdiactivate},
    {0x223, FN_EVT_qwm_mdirestore}, {0x224, FN_EVT_qwm_mdinext}, {0x225, FN_EVT_qwm_mdimaximize},
    {0x226, FN_EVT_qwm_mditile}, {0x227, FN_EVT_qwm_mdicascade}, {0x228, FN_EVT_qwm_mdiiconarrange},
    {0x229, FN_EVT_qwm_mdigetactive}, {0x230, FN_EVT_qwm_mdisetmenu}, {0x233, FN_EVT_qwm_dropfiles},
    {0x300, FN_EVT_qwm_cut}, {0x301, FN_EVT_qwm_copy}, {0x302, FN_EVT_qwm_paste},
    {0x303, FN_EVT_qwm_clear}, {0x304, FN_EVT_qwm_undo}, {0x305, FN_EVT_qwm_renderformat},
    {0x306, FN_EVT_qwm_renderallformats}, {0x307, FN_EVT_qwm_destroyclipboard}, {0x308, FN_EVT_qwm_drawclipboard},
    {0x309, FN_EVT_qwm_paintclipboard}, {0x30A, FN_EVT_qwm_vscrollclipboard}, {0x30B, FN_EVT_qwm_sizeclipboard},
    {0x30C, FN_EVT_qwm_askcbformatname}, {0x30D, FN_EVT_qwm_changecbchain}, {0x30E, FN_EVT_qwm_hscrollclipboard},
    {0x30F, FN_EVT_qwm_querynewpalette}, {0x310, FN_EVT_qwm_paletteischanging}, {0x311, FN_EVT_qwm_palettechanged},
    {0x381, FN_EVT_qwm_rcresult}, {0x382, FN_EVT_qwm_hookrcresult}, {0x383, FN_EVT_qwm_globalrcchange},
    {0x384, FN_EVT_qwm_skb}, {0x385, FN_EVT_qwm_heditctl}, {0x3A0, FN_EVT_qwm_mmjoy1move},
    {0x3A1, FN_EVT_qwm_mmjoy2move}, {0x3A2, FN_EVT_qwm_mmjoy1zmove}, {0x3A3, FN_EVT_qwm_mmjoy2zmove},
    {0x3B5, FN_EVT_qwm_mmjoy1buttondown}, {0x3B6, FN_EVT_qwm_mmjoy2buttondown}, {0x3B7, FN_EVT_qwm_mmjoy1buttonup},
    {0x3B8, FN_EVT_qwm_mmjoy2buttonup}, {0x3B9, FN_EVT_qwm_mmmcinotify}, {0x3BB, FN_EVT_qwm_mmwomopen},
    {0x3BC, FN_EVT_qwm_mmwomclose}, {0x3BD, FN_EVT_qwm_mmwomdone}, {0x3BE, FN_EVT_qwm_mmwimopen},
    {0x3BF, FN_EVT_qwm_mmwimclose}, {0x3C0, FN_EVT_qwm_mmwimdata}, {0x3C1, FN_EVT_qwm_mmmimopen},
    {0x3C2, FN_EVT_qwm_mmmimclose}, {0x3C3, FN_EVT_qwm_mmmimdata}, {0x3C4, FN_EVT_qwm_mmmimlongdata},
    {0x3C5, FN_EVT_qwm_mmmimerror}, {0x3C6, FN_EVT_qwm_mmmimlongerror}, {0x3C7, FN_EVT_qwm_mmmomopen},
    {0x3C8, FN_EVT_qwm_mmmomclose}, {0x3C9, FN_EVT_qwm_mmmomdone}, {0x3E0, FN_EVT_qwm_ddeinitiate},
    {0x3E1, FN_EVT_qwm_ddeterminate}, {0x3E2, FN_EVT_qwm_ddeadvise}, {0x3E3, FN_EVT_qwm_ddeunadvise},
    {0x3E4, FN_EVT_qwm_ddeack}, {0x3E5, FN_EVT_qwm_ddedata}, {0x3E6, FN_EVT_qwm_dderequest},
    {0x3E7, FN_EVT_qwm_ddepoke}, {0x3E8, FN_EVT_qwm_ddeexecute}};

template <size_t N, size_t M>
constexpr std::array<unsigned short, N> message_map(const MessageRow (&rows)[M], unsigned first)
{
    std::array<unsigned short, N> map{};
    for (auto& m : map)
        m = FN_EVT_NONE;
    for (const MessageRow& r : rows)
        map[r.message - first] = r.id;
    return map;
}
constexpr auto kMessageMap = message_map<0x400>(kWindowMessages, 0);

// Messages to controls, by index from WM_USER (FN_EVT_NONE where the control has none).
constexpr unsigned short kNone = FN_EVT_NONE;
constexpr unsigned short kButtonMessages[] = {FN_EVT_qwm_bmgetcheck, FN_EVT_qwm_bmsetcheck, FN_EVT_qwm_bmgetstate,
                                              FN_EVT_qwm_bmsetstate, FN_EVT_qwm_bmsetstyle};
constexpr unsigned short kDropDownMessages[] = {
    FN_EVT_qwm_cbgeteditsel,   FN_EVT_qwm_cblimittext,        FN_EVT_qwm_cbseteditsel,
    FN_EVT_qwm_cbaddstring,    FN_EVT_qwm_cbdeletestring,     FN_EVT_qwm_cbdir,
    FN_EVT_qwm_cbgetcount,     FN_EVT_qwm_cbgetcursel,        FN_EVT_qwm_cbgetlbtext,
    FN_EVT_qwm_cbgetlbtextlen, FN_EVT_qwm_cbinsertstring,     FN_EVT_qwm_cbresetcontent,
    FN_EVT_qwm_cbfindstring,   FN_EVT_qwm_cbselectstring,     FN_EVT_qwm_cbsetcursel,
    FN_EVT_qwm_cbshowdropdown, FN_EVT_qwm_cbgetitemdata,      FN_EVT_qwm_cbsetitemdata,
    FN_EVT_qwm_cbgetdroppedcontrolrect, FN_EVT_qwm_cbsetitemheight, FN_EVT_qwm_cbgetitemheight,
    FN_EVT_qwm_cbsetextendedui, FN_EVT_qwm_cbgetextendedui, FN_EVT_qwm_cbgetdroppedstate,
    FN_EVT_qwm_cbfindstringexact};
constexpr unsigned short kEditMessages[] = {
    FN_EVT_qwm_emgetsel,       FN_EVT_qwm_emsetsel,          FN_EVT_qwm_emgetrect,
    FN_EVT_qwm_emsetrect,      FN_EVT_qwm_emsetrectnp,       FN_EVT_qwm_emscroll,
    FN_EVT_qwm_emlinescroll,   kNone,                        FN_EVT_qwm_emgetmodify,
    FN_EVT_qwm_emsetmodify,    FN_EVT_qwm_emgetlinecount,    FN_EVT_qwm_emlineindex,
    FN_EVT_qwm_emsethandle,    FN_EVT_qwm_emgethandle,       FN_EVT_qwm_emgetthumb,
    kNone,                     kNone,                        FN_EVT_qwm_emlinelength,
    FN_EVT_qwm_emreplacesel,   FN_EVT_qwm_emsetfont,         FN_EVT_qwm_emgetline,
    FN_EVT_qwm_emlimittext,    FN_EVT_qwm_emcanundo,         FN_EVT_qwm_emundo,
    FN_EVT_qwm_emfmtlines,     FN_EVT_qwm_emlinefromchar,    FN_EVT_qwm_emsetwordbreak,
    FN_EVT_qwm_emsettabstops,  FN_EVT_qwm_emsetpasswordchar, FN_EVT_qwm_ememptyundobuffer,
    FN_EVT_qwm_emgetfirstvisibleline, FN_EVT_qwm_emsetreadonly, FN_EVT_qwm_emsetwordbreakproc,
    FN_EVT_qwm_emgetwordbreakproc, FN_EVT_qwm_emgetpasswordchar};
constexpr MessageRow kListBoxRows[] = {
    {1, FN_EVT_qwm_lbaddstring},        {2, FN_EVT_qwm_lbinsertstring},   {3, FN_EVT_qwm_lbdeletestring},
    {5, FN_EVT_qwm_lbresetcontent},     {6, FN_EVT_qwm_lbsetsel},         {7, FN_EVT_qwm_lbsetcursel},
    {8, FN_EVT_qwm_lbgetsel},           {9, FN_EVT_qwm_lbgetcursel},      {10, FN_EVT_qwm_lbgettext},
    {11, FN_EVT_qwm_lbgettextlen},      {12, FN_EVT_qwm_lbgetcount},      {13, FN_EVT_qwm_lbselectstring},
    {14, FN_EVT_qwm_lbdir},             {15, FN_EVT_qwm_lbgettopindex},   {16, FN_EVT_qwm_lbfindstring},
    {17, FN_EVT_qwm_lbgetselcount},     {18, FN_EVT_qwm_lbgetselitems},   {19, FN_EVT_qwm_lbsettabstops},
    {20, FN_EVT_qwm_lbgethorizontalextent}, {21, FN_EVT_qwm_lbsethorizontalextent},
    {22, FN_EVT_qwm_lbsetcolumnwidth},  {24, FN_EVT_qwm_lbsettopindex},   {25, FN_EVT_qwm_lbgetitemrect},
    {26, FN_EVT_qwm_lbgetitemdata},     {27, FN_EVT_qwm_lbsetitemdata},   {28, FN_EVT_qwm_lbselitemrange},
    {31, FN_EVT_qwm_lbsetcaretindex},   {32, FN_EVT_qwm_lbgetcaretindex}, {33, FN_EVT_qwm_lbsetitemheight},
    {34, FN_EVT_qwm_lbgetitemheight},   {35, FN_EVT_qwm_lbfindstringexact}};
constexpr auto kListBoxMessages = message_map<36>(kListBoxRows, 0);
constexpr unsigned kGridFirst = 0x515, kGridLast = 0x542;
constexpr MessageRow kGridRows[] = {{0x516, FN_EVT_qwm_rfescape},          {0x52C, FN_EVT_qwm_rfscrollhome},
                                    {0x52D, FN_EVT_qwm_rfscrolllinehome},  {0x52E, FN_EVT_qwm_rfscrollend},
                                    {0x52F, FN_EVT_qwm_rfscrolllineend},   {0x542, FN_EVT_qwm_rfclosedropdown}};
constexpr auto kGridMessages = message_map<kGridLast - kGridFirst + 1>(kGridRows, kGridFirst);

template <size_t N>
unsigned short indexed(const unsigned short (&table)[N], UINT index)
{
    return index < N ? table[index] : kNone;
}
template <size_t N>
unsigned short indexed(const std::array<unsigned short, N>& table, UINT index)
{
    return index < N ? table[index] : kNone;
}

// ---- notification codes by control kind

struct NotifyRow {
    signed char kind;
    long code;
    unsigned short id;
};

// Codes 90 to 93: the drag layer's drag-drop, drag-enter, drag-leave and drag-within.
constexpr NotifyRow kNotify[] = {
    {1, 0, FN_EVT_qwm_bnclicked}, {1, 1, FN_EVT_qwm_bnpaint}, {1, 2, FN_EVT_qwm_bnhilite},
    {1, 3, FN_EVT_qwm_bnunhilite}, {1, 4, FN_EVT_qwm_bndisable}, {1, 5, FN_EVT_qwm_bndoubleclicked},
    {1, 16, FN_EVT_qwm_bnsetfocus}, {1, 17, FN_EVT_qwm_bnkillfocus}, {1, 18, FN_EVT_qwm_bndragdrop},
    {1, 19, FN_EVT_qwm_bndragenter}, {1, 20, FN_EVT_qwm_bndragleave}, {1, 21, FN_EVT_qwm_bndragwithin},

    {2, 0x100, FN_EVT_qwm_rfnitemchange}, {2, 0x200, FN_EVT_qwm_rfnitemvalidationerror},
    {2, 0x300, FN_EVT_qwm_rfnretrievestart}, {2, 0x301, FN_EVT_qwm_rfnretrieveend},
    {2, 0x302, FN_EVT_qwm_rfnretrieverow}, {2, 0x400, FN_EVT_qwm_rfnupdatestart},
    {2, 0x401, FN_EVT_qwm_rfnupdateend}, {2, 0x500, FN_EVT_qwm_rfnlbuttondblclk},
    {2, 0x501, FN_EVT_qwm_rfnlbuttonclk}, {2, 0x502, FN_EVT_qwm_rfnrbuttondblclk},
    {2, 0x600, FN_EVT_qwm_rfndberror}, {2, 0x700, FN_EVT_qwm_rfnitemchangefocus},
    {2, 0x800, FN_EVT_qwm_rfnrowchange}, {2, 0x802, FN_EVT_qwm_rfnrowchanging},
    {2, 0x900, FN_EVT_qwm_rfntabout}, {2, 0x901, FN_EVT_qwm_rfnbacktabout}, {2, 0x902, FN_EVT_qwm_rfntabupout},
    {2, 0x903, FN_EVT_qwm_rfntabdownout}, {2, 0x904, FN_EVT_qwm_rfnprocessenter},
    {2, 0x905, FN_EVT_qwm_rfnkillfocus}, {2, 0x906, FN_EVT_qwm_rfnsetfocus}, {2, 0x907, FN_EVT_qwm_rfnmousemove},
    {2, 0x909, FN_EVT_qwm_rfnlbuttonup}, {2, 0x90A, FN_EVT_qwm_rfnrbuttondown},
    {2, 0x90B, FN_EVT_qwm_rfnrbuttonup}, {2, 0x90C, FN_EVT_qwm_rfnchanging}, {2, 0x90D, FN_EVT_qwm_rfnhscroll},
    {2, 0x90E, FN_EVT_qwm_rfnvscroll}, {2, 0x90F, FN_EVT_qwm_rfnsql}, {2, 0x910, FN_EVT_qwm_rfnresize},
    {2, 0x913, FN_EVT_qwm_rfnprintstart}, {2, 0x914, FN_EVT_qwm_rfnprintpage}, {2, 0x915, FN_EVT_qwm_rfnprintend},
    {2, 0x916, FN_EVT_qwm_rfnkey}, {2, 0x917, FN_EVT_qwm_rfndropdown}, {2, 0x918, FN_EVT_qwm_rfngraphcreate},
    {2, 0x919, FN_EVT_qwm_rfnprintmarginchange}, {2, 0x922, FN_EVT_qwm_rfnmessagetext},
    {2, 0x933, FN_EVT_qwm_rfnbuttonclicking}, {2, 0x934, FN_EVT_qwm_rfnbuttonclicked},
    {2, 0xA00, FN_EVT_qwm_rfndragdrop}, {2, 0xA01, FN_EVT_qwm_rfndragenter}, {2, 0xA02, FN_EVT_qwm_rfndragleave},
    {2, 0xA03, FN_EVT_qwm_rfndragwithin}, {2, 0xC00, FN_EVT_qwm_rfnhtmlcontextapplied},

    {3, 1, FN_EVT_qwm_cbnselchange}, {3, 2, FN_EVT_qwm_cbndblclk}, {3, 3, FN_EVT_qwm_cbnsetfocus},
    {3, 4, FN_EVT_qwm_cbnkillfocus}, {3, 5, FN_EVT_qwm_cbneditchange}, {3, 6, FN_EVT_qwm_cbneditupdate},
    {3, 7, FN_EVT_qwm_cbndropdown}, {3, 8, FN_EVT_qwm_cbncloseup}, {3, 9, FN_EVT_qwm_cbnselendok},
    {3, 10, FN_EVT_qwm_cbnselendcancel}, {3, 16, FN_EVT_qwm_cbnendrec}, {3, 17, FN_EVT_qwm_cbndelayedrecogfail},
    {3, 18, FN_EVT_qwm_cbnrcresult}, {3, 19, FN_EVT_qwm_cbnmodified}, {3, 20, FN_EVT_qwm_cbndragdrop},
    {3, 21, FN_EVT_qwm_cbndragenter}, {3, 22, FN_EVT_qwm_cbndragleave}, {3, 23, FN_EVT_qwm_cbndragwithin},

    {4, 0x100, FN_EVT_qwm_ensetfocus}, {4, 0x200, FN_EVT_qwm_enkillfocus}, {4, 0x300, FN_EVT_qwm_enchange},
    {4, 0x400, FN_EVT_qwm_enupdate}, {4, 0x500, FN_EVT_qwm_enerrspace}, {4, 0x501, FN_EVT_qwm_enmaxtext},
    {4, 0x601, FN_EVT_qwm_enhscroll}, {4, 0x602, FN_EVT_qwm_envscroll}, {4, 0x60C, FN_EVT_qwm_enmodified},
    {4, 0x60D, FN_EVT_qwm_endragdrop}, {4, 0x60E, FN_EVT_qwm_endragenter}, {4, 0x60F, FN_EVT_qwm_endragleave},
    {4, 0x610, FN_EVT_qwm_endragwithin},

    {5, 1, FN_EVT_qwm_lbnselchange}, {5, 2, FN_EVT_qwm_lbndblclk}, {5, 3, FN_EVT_qwm_lbnselcancel},
    {5, 4, FN_EVT_qwm_lbnsetfocus}, {5, 5, FN_EVT_qwm_lbnkillfocus}, {5, 16, FN_EVT_qwm_lbndragdrop},
    {5, 17, FN_EVT_qwm_lbndragenter}, {5, 18, FN_EVT_qwm_lbndragleave}, {5, 19, FN_EVT_qwm_lbndragwithin},

    {6, 0, FN_EVT_qwm_sbnlineup}, {6, 1, FN_EVT_qwm_sbnlinedown}, {6, 2, FN_EVT_qwm_sbnpageup},
    {6, 3, FN_EVT_qwm_sbnpagedown}, {6, 4, FN_EVT_qwm_sbnthumbposition}, {6, 5, FN_EVT_qwm_sbnthumbtrack},
    {6, 6, FN_EVT_qwm_sbntop}, {6, 7, FN_EVT_qwm_sbnbottom}, {6, 8, FN_EVT_qwm_sbnendscroll},
    {6, 19, FN_EVT_qwm_sbnsetfocus}, {6, 20, FN_EVT_qwm_sbnkillfocus}, {6, 21, FN_EVT_qwm_sbndragdrop},
    {6, 22, FN_EVT_qwm_sbndragenter}, {6, 23, FN_EVT_qwm_sbndragleave}, {6, 24, FN_EVT_qwm_sbndragwithin},

    {7, 25, FN_EVT_qwm_uondragdrop}, {7, 26, FN_EVT_qwm_uondragenter}, {7, 27, FN_EVT_qwm_uondragleave},
    {7, 28, FN_EVT_qwm_uondragwithin},

    {9, 32, FN_EVT_qwm_omndragenter}, {9, 33, FN_EVT_qwm_omndragwithin}, {9, 34, FN_EVT_qwm_omndragleave},
    {9, 35, FN_EVT_qwm_omndragdrop}, {9, 36, FN_EVT_qwm_omndatachange}, {9, 37, FN_EVT_qwm_omnviewchange},
    {9, 38, FN_EVT_qwm_omnsave}, {9, 39, FN_EVT_qwm_omnrename}, {9, 40, FN_EVT_qwm_omnclose},
    {9, 41, FN_EVT_qwm_omnsaveobject},

    {10, 90, FN_EVT_qwm_tcndragdrop}, {10, 91, FN_EVT_qwm_tcndragenter}, {10, 92, FN_EVT_qwm_tcndragleave},
    {10, 93, FN_EVT_qwm_tcndragwithin}, {10, -2, FN_EVT_qwm_tcnclicked}, {10, -3, FN_EVT_qwm_tcndoubleclicked},
    {10, -4, FN_EVT_qwm_tcnenterkey}, {10, -5, FN_EVT_qwm_tcnrclicked}, {10, -6, FN_EVT_qwm_tcnrdoubleclicked},
    {10, -7, FN_EVT_qwm_tcnsetfocus}, {10, -8, FN_EVT_qwm_tcnkillfocus}, {10, -550, FN_EVT_qwm_tcnkeydown},
    {10, -551, FN_EVT_qwm_tcnselchanged}, {10, -552, FN_EVT_qwm_tcnselchanging},

    {11, 1, FN_EVT_qwm_renpictureselected}, {11, 2, FN_EVT_qwm_reninputfieldselected},
    {11, 3, FN_EVT_qwm_rendoubleclicked}, {11, 4, FN_EVT_qwm_renfileexists}, {11, 5, FN_EVT_qwm_renprintheader},
    {11, 6, FN_EVT_qwm_renprintfooter}, {11, 7, FN_EVT_qwm_renmodified}, {11, 8, FN_EVT_qwm_renrbuttondown},
    {11, 9, FN_EVT_qwm_renhscroll}, {11, 10, FN_EVT_qwm_renvscroll}, {11, 11, FN_EVT_qwm_renlbuttondown},
    {11, 12, FN_EVT_qwm_renlbuttonup}, {11, 13, FN_EVT_qwm_renmousemove}, {11, 14, FN_EVT_qwm_renrbuttonup},
    {11, 15, FN_EVT_qwm_renkey}, {11, 16, FN_EVT_qwm_rensetfocus}, {11, 17, FN_EVT_qwm_renkillfocus},
    {11, 90, FN_EVT_qwm_rendragdrop}, {11, 91, FN_EVT_qwm_rendragenter}, {11, 92, FN_EVT_qwm_rendragleave},
    {11, 93, FN_EVT_qwm_rendragwithin},

    {12, 90, FN_EVT_qwm_lvndragdrop}, {12, 91, FN_EVT_qwm_lvndragenter}, {12, 92, FN_EVT_qwm_lvndragleave},
    {12, 93, FN_EVT_qwm_lvndragwithin}, {12, -2, FN_EVT_qwm_lvnclicked}, {12, -3, FN_EVT_qwm_lvndoubleclicked},
    {12, -4, FN_EVT_qwm_lvnenterkey}, {12, -5, FN_EVT_qwm_lvnrclicked}, {12, -6, FN_EVT_qwm_lvnrdoubleclicked},
    {12, -7, FN_EVT_qwm_lvnsetfocus}, {12, -8, FN_EVT_qwm_lvnkillfocus}, {12, -100, FN_EVT_qwm_lvnitemchanging},
    {12, -101, FN_EVT_qwm_lvnitemchanged}, {12, -102, FN_EVT_qwm_lvninsertitem},
    {12, -103, FN_EVT_qwm_lvndeleteitem}, {12, -104, FN_EVT_qwm_lvndeleteallitems},
    {12, -105, FN_EVT_qwm_lvnbeginlabeledit}, {12, -106, FN_EVT_qwm_lvnendlabeledit},
    {12, -108, FN_EVT_qwm_lvncolumnclick}, {12, -109, FN_EVT_qwm_lvnbegindrag},
    {12, -111, FN_EVT_qwm_lvnbeginrightdrag}, {12, -114, FN_EVT_qwm_lvnitemactivate},
    {12, -155, FN_EVT_qwm_lvnkeydown},

    {13, 90, FN_EVT_qwm_tvndragdrop}, {13, 91, FN_EVT_qwm_tvndragenter}, {13, 92, FN_EVT_qwm_tvndragleave},
    {13, 93, FN_EVT_qwm_tvndragwithin}, {13, -2, FN_EVT_qwm_tvnclicked}, {13, -3, FN_EVT_qwm_tvndoubleclicked},
    {13, -4, FN_EVT_qwm_tvnenterkey}, {13, -5, FN_EVT_qwm_tvnrclicked}, {13, -6, FN_EVT_qwm_tvnrdoubleclicked},
    {13, -7, FN_EVT_qwm_tvnsetfocus}, {13, -8, FN_EVT_qwm_tvnkillfocus}, {13, -401, FN_EVT_qwm_tvnselchanging},
    {13, -402, FN_EVT_qwm_tvnselchanged}, {13, -405, FN_EVT_qwm_tvnitemexpanding},
    {13, -406, FN_EVT_qwm_tvnitemexpanded}, {13, -407, FN_EVT_qwm_tvnbegindrag},
    {13, -408, FN_EVT_qwm_tvnbeginrightdrag}, {13, -409, FN_EVT_qwm_tvndeleteitem},
    {13, -410, FN_EVT_qwm_tvnbeginlabeledit}, {13, -411, FN_EVT_qwm_tvnendlabeledit},
    {13, -412, FN_EVT_qwm_tvnkeydown},

    {14, 90, FN_EVT_qwm_dragdrop}, {14, 91, FN_EVT_qwm_dragenter}, {14, 92, FN_EVT_qwm_dragleave},
    {14, 93, FN_EVT_qwm_dragwithin}};

// Kinds whose codes come in a notification header (WM_NOTIFY) are compared whole; the others'
// codes are the 16-bit word of WM_COMMAND or a scroll message.
bool notify_header_kind(long kind)
{
    return kind == FN_KIND_TAB || kind == FN_KIND_LIST_VIEW || kind == FN_KIND_TREE_VIEW;
}

}  // namespace

const std::array<unsigned char, FN_SYSEVT_COUNT> event_patterns = kPatterns;

}  // namespace qw::windows

using namespace qw::windows;

extern "C" {

long QWAPI FN_SysEvtCount(void) { return FN_SYSEVT_COUNT; }

const char* QWAPI FN_SysEvtName(long id) { return kNames[static_cast<unsigned long>(id) % FN_SYSEVT_COUNT]; }

const char* QWAPI FN_SysEvtNameSorted(long position)
{
    return position >= 0 && static_cast<size_t>(position) < kSorted.size() ? kSorted[position].name : nullptr;
}

long QWAPI FN_SysEvtSrch(const char* name)
{
    return shBinSrchi(name, kSorted.data(), static_cast<long>(kSorted.size()));
}

long QWAPI FN_LookupEventDecl(long id, long* count, unsigned short* type, long* by_reference, const char** name,
                              long argument)
{
    const unsigned short event = static_cast<unsigned short>(id & 0xFFFF);
    const auto& row = kDecl.rows[event < FN_SYSEVT_COUNT ? event : FN_SYSEVT_RESERVED];
    if (argument == -1) {
        if (count)
            *count = row.count;
        if (type)
            *type = 2;
        return 1;
    }
    const FN_EVT_DECL& d = declarations()[(row.first + argument) % kArgumentCount];
    if (type)
        *type = d.type;
    if (by_reference)
        *by_reference = static_cast<long>(d.by_reference);
    if (name)
        *name = d.name;
    return 1;
}

long QWAPI FN_EvtPattern(long id) { return qw::windows::event_pattern(id); }

unsigned short QWAPI FN_MsgEvent(UINT message) { return indexed(kMessageMap, message); }
unsigned short QWAPI FN_ButtonMsgEvent(UINT index) { return indexed(kButtonMessages, index); }
unsigned short QWAPI FN_DropDownMsgEvent(UINT index) { return indexed(kDropDownMessages, index); }
unsigned short QWAPI FN_EditMsgEvent(UINT index) { return indexed(kEditMessages, index); }
unsigned short QWAPI FN_ListBoxMsgEvent(UINT index) { return indexed(kListBoxMessages, index); }
unsigned short QWAPI FN_GridMsgEvent(UINT message) { return indexed(kGridMessages, message - kGridFirst); }

static_assert(FN_EVT_qwm_uonexternal25 - FN_EVT_qwm_uonexternal01 == 24, "the user object's 25 codes");

unsigned short QWAPI FN_NotifyEvent(long kind, long code)
{
    if (!notify_header_kind(kind))
        code &= 0xFFFF;
    if (kind == FN_KIND_USER_OBJECT && code >= 0 && code <= 24)
        return static_cast<unsigned short>(FN_EVT_qwm_uonexternal01 + code);
    // OLE controls take the button family's codes 0 to 21.
    const long table_kind = kind == FN_KIND_OLE && code <= 21 ? static_cast<long>(FN_KIND_BUTTON) : kind;
    for (const NotifyRow& r : kNotify)
        if (r.kind == table_kind && r.code == code)
            return r.id;
    return FN_EVT_NONE;
}

}  // extern "C"
