// Control records from object fields: the window class name, styles, geometry in pixels, font,
// colours, texts, pointer and drag settings, and the per-class block of further settings, read
// from the fields of a window, control or drawing object by the script's field index. Geometry
// takes the unit round trip (the object keeps a value that maps onto whole pixels); out-of-range
// enumerations are written back to the object as 0. String members other than the window class
// name point at the object's own strings; the class data and its lists are the record's.
//
// Relies on the local objects' field interface, the custom controls' border styles and
// FN_ConvertUnits through the layer's convert-units row.
#include "windows/windowlayer.h"

#include <string.h>

#include <utility>

#include "controls/controls.h"
#include "foundation/foundation.h"
#include "objects/objects.h"
#include "objects/instances/local/local.h"
#include "interpreter/interpreter.h"

namespace qw::windows {

namespace {

// Window class names of the layer and of the platform's controls.
constexpr const char* kWindowClass = "FNWND390";
// Taken by fill_window for types 2 and 3; every other type gets kWindowClass.
constexpr const char* kPopupWindowClass = "FNWNS390";
constexpr const char* kUserObjectClass = "FNUDO390";
// Stands in for an icon field that is null or empty. word_icon stores the literal's address in the
// class data, so that word must not be freed.
constexpr const char* kDefaultIcon = "appicon!";
// drag() points drag_icon_name at this literal when the object names no icon, so nothing may free
// or write through that member.
constexpr const char* kNoDragIcon = "none!";
// Conversion modes of FN_ConvertUnits.
enum { kPixelsToUnitsX = 1, kPixelsToUnitsY = 2, kUnitsToPixelsX = 3, kUnitsToPixelsY = 4 };
// The terminators of the lists taken from array fields.
constexpr long kPictureListEnd = 0x7FFF;

// The font group of eight fields from a: height, weight, character set, pitch, family, face,
// italic, underline. An all-zero font is "none of its own" (height -1); one without a face takes
// the system font.
void font_group(obthis* s, OB_RTINST* o, unsigned long a, LOGFONTA* out)
{
    LOGFONTA& f = *out;
    const auto i = [&](unsigned long field) { return ob_get_int_field(s, o, field); };
    // Clearing the whole structure first is what lets the comparison with kZero further down work:
    // the face bytes behind the terminator and the members not read here stay 0.
    f = LOGFONTA{};
    f.lfHeight = i(a);
    f.lfWeight = i(a + 1);
    f.lfCharSet = static_cast<BYTE>(i(a + 2));
    const long pitch = i(a + 3), family = i(a + 4);
    // Pitch fills the low bits and family the high four, each only when in range. Pitch 2 with
    // family 3 gives 0x32; pitch 7 with family 3 gives 0x30.
    BYTE pitch_family = pitch == 1 || pitch == 2 ? static_cast<BYTE>(pitch) : 0;
    if (family >= 1 && family <= 5)
        pitch_family = static_cast<BYTE>(pitch_family + family * 0x10);
    f.lfPitchAndFamily = pitch_family;
    // A null face field leaves the name empty, which the tests below take for "no face".
    if (const char* face = static_cast<const char*>(ob_get_ptr_field(s, o, a + 5)))
        lstrcpynA(f.lfFaceName, face, LF_FACESIZE);  // keeps double-byte characters whole
    f.lfItalic = static_cast<BYTE>(i(a + 6));
    f.lfUnderline = static_cast<BYTE>(i(a + 7));
    static const LOGFONTA kZero = {};
    // One non-zero field is enough to leave this branch: a bold weight with no height and no face
    // goes on to the system font, and its height stays 0.
    if (memcmp(&f, &kZero, sizeof f) == 0) {
        f.lfHeight = -1;  // no font of its own: the parent's
    } else if (!f.lfFaceName[0]) {
        // The character set read from the object is dropped here, as it belonged to a face that
        // was not given.
        f.lfCharSet = 0;
        strcpy(f.lfFaceName, "System");
    }
}

// One fill of one record: the session, the record and its object, with helpers that take script
// field indices and write record members. The order of calls counts. style() assigns, so it comes
// before each helper that adds style bits, and class_data() must have succeeded before the word
// and list helpers are used, since they write through the block it made. A failure is remembered
// and does not stop the fill.
class Filler {
public:
    // The object is copied from the record here, so record->object must be set before the filler
    // is made; FN_FieldFill turns away a null one.
    Filler(obthis* s, CTLDATA* record) : s_(s), r_(record), o_(record->object) {}

    bool ok() const { return ok_; }
    qwstg_context* storage() const { return s_->storage; }
    obthis* session() const { return s_; }
    // Nothing sets the flag back to true, so one failure anywhere makes FN_FieldFill answer 0,
    // even when the remaining fields were filled.
    void fail() { ok_ = false; }
    long i(unsigned long f) const { return ob_get_int_field(s_, o_, f); }
    long l(unsigned long f) const { return ob_get_long_field(s_, o_, f); }
    char* str(unsigned long f) const { return static_cast<char*>(ob_get_ptr_field(s_, o_, f)); }
    bool on(unsigned long f) const { return i(f) != 0; }
    // A text limit: the 16-bit field read without sign.
    long limit(unsigned long f) const { return i(f) & 0xFFFF; }
    // Const because it changes the script object, not the filler.
    void reset(unsigned long f) const { ob_set_int_field(s_, o_, f, 0); }

    void class_name(const char* name)
    {
        // Frees the name before, so the member must be null or a string from this session's
        // storage. That makes a second call within one fill correct: an edit mask is first named
        // "edit" and then given its own class.
        qwstg_fee(s_->storage, r_->class_name);
        r_->class_name = qwstg_strdup(s_->storage, name, nullptr);
        ok_ = ok_ && r_->class_name;
    }
    // An assignment, not an OR: it drops the style bits of an earlier fill, and would also drop
    // those added earlier in the same fill.
    void style(DWORD base) { r_->style = base; }
    void add_if(unsigned long f, DWORD bits)
    {
        if (on(f))
            r_->style |= bits;
    }
    // For fields whose meaning is the reverse of the style bit, such as an enabled field against
    // WS_DISABLED.
    void add_unless(unsigned long f, DWORD bits)
    {
        if (!on(f))
            r_->style |= bits;
    }
    void ex_add_if(unsigned long f, DWORD bits)
    {
        if (on(f))
            r_->ex_style |= bits;
    }
    // Style and extended style on when the field is set, removed when it is not.
    void rtl_pair(unsigned long f, DWORD style_bits, DWORD ex_bits)
    {
        // Clearing matters for the extended style, which style() does not start anew: when a
        // filled record is read again with the field now off, the bits have to come out.
        if (on(f)) {
            r_->style |= style_bits;
            r_->ex_style |= ex_bits;
        } else {
            r_->style &= ~style_bits;
            r_->ex_style &= ~ex_bits;
        }
    }

    // Four fields x, y, width, height (a line: begin and end points) to pixels, each written back
    // when the round trip through pixels changes it.
    void geometry(unsigned long first)
    {
        // Without the conversion hook there is no pixel geometry at all, so the fill counts as
        // failed; pixels() below is more lenient and passes the field on as it is.
        const auto convert = fn_layer_hooks().convert_units;
        if (!convert) {
            ok_ = false;
            return;
        }
        long* out[4] = {&r_->x, &r_->y, &r_->width, &r_->height};
        for (unsigned long k = 0; k < 4; ++k) {
            // Even positions (x, width) convert with the horizontal ratio, odd ones (y, height)
            // with the vertical. For a line these are the begin and end points, which alternate in
            // the same way.
            const bool across = k % 2 == 0;
            const long units = i(first + k);
            const long pixels = convert(units, across ? kUnitsToPixelsX : kUnitsToPixelsY);
            // Converted back on the same axis. The object's field is written only when the result
            // differs from what it held, so a value that already maps onto whole pixels is left
            // alone.
            const long back = convert(pixels, across ? kPixelsToUnitsX : kPixelsToUnitsY);
            *out[k] = pixels;
            if (back != units)
                ob_set_int_field(s_, o_, first + k, back);
        }
    }
    long pixels(unsigned long f, bool across) const
    {
        // For single measures such as a line's field 6. Unlike geometry(), it writes nothing back
        // to the object and does not fail without the hook.
        const auto convert = fn_layer_hooks().convert_units;
        return convert ? convert(i(f), across ? kUnitsToPixelsX : kUnitsToPixelsY) : i(f);
    }
    void drag()
    {
        // The fields 9, 10 and 11 are fixed because each class that calls this keeps its drag
        // settings there. Windows do not call it: their bring-to-top setting is field 30.
        char* icon = str(9);
        r_->drag_icon_name = icon && *icon ? icon : const_cast<char*>(kNoDragIcon);
        r_->auto_drag = i(10);
        r_->bring_to_top = i(11);
    }
    void font(unsigned long a) { font_group(s_, o_, a, &r_->font_description); }
    void colours(unsigned long a)
    {
        r_->text_colour = static_cast<unsigned long>(l(a));
        r_->background_colour = static_cast<unsigned long>(l(a + 1));
    }
    void pointer(unsigned long f)
    {
        // An empty name becomes null, so readers of pointer_name have one "no pointer" case to
        // test.
        char* name = str(f);
        r_->pointer_name = name && *name ? name : nullptr;
    }
    void tab(unsigned long f) { r_->tab_order = i(f); }
    void text(unsigned long f) { r_->text = str(f); }
    void enabled(unsigned long f) { add_unless(f, WS_DISABLED); }
    void border_type(long type)
    {
        // The type reworks the style bits already in the record, so this has to follow style().
        // Type 0 is passed through the same two calls as the others.
        r_->border = type;
        r_->style = QWC_Style(r_->style, static_cast<int>(type));
        r_->ex_style = QWC_StyleEx(r_->ex_style, static_cast<int>(type));
    }
    // With the switch field off the type is 0, whatever the type field still holds.
    void border(unsigned long on_field, unsigned long type_field) { border_type(on(on_field) ? i(type_field) : 0); }
    // The border type from the field only when it holds one of the two 3D styles, which change
    // the styles; else the fallback, drawn by the control itself (no style change).
    void border_3d_or(unsigned long f, long fallback)
    {
        // With fallback 2, a field of 5 sets border 5 and reworks both styles, while a field of 3
        // sets border 2 and leaves them as they are.
        const long type = i(f);
        if (type == 5 || type == 6)
            border_type(type);
        else
            r_->border = fallback;
    }
    // The tag and visible of every windowed class.
    void common()
    {
        // Fields 1 and 2 have this meaning in the classes that call here. A data store's field 1
        // is something else, which is why fill_data_store does not call it.
        r_->tag = str(1);
        if (on(2))
            r_->style |= WS_VISIBLE;
    }

    // Class data of n words, made anew on every fill; run-time data made on the first only.
    long* class_data(unsigned n)
    {
        // The size is in words, not bytes. An earlier block is not freed here: FN_FieldRefill has
        // that done by FN_CtlFreeKindData before it fills again.
        cd_ = static_cast<long*>(qwstg_alc(s_->storage, n * sizeof(long), nullptr));
        if (!cd_) {
            ok_ = false;
            return nullptr;
        }
        // Words a class leaves unwritten must read as 0: FN_CtlFreeKindData takes a non-zero list
        // word for a pointer to free.
        memset(cd_, 0, n * sizeof(long));
        r_->class_data = cd_;
        return cd_;
    }
    void runtime_data(unsigned n)
    {
        // An existing block is kept with its contents and its size, whatever n says.
        // FN_FieldRefill sets the pointer to null first, so there a new block is made and then
        // exchanged for the old one.
        if (r_->runtime_data)
            return;
        r_->runtime_data = qwstg_alc(s_->storage, n * sizeof(long), nullptr);
        if (!r_->runtime_data)
            ok_ = false;
        else
            memset(r_->runtime_data, 0, n * sizeof(long));
    }
    // The index k must be below the n given to class_data(), and that call must have returned a
    // block.
    void word(unsigned k, long value) { cd_[k] = value; }
    // The word borrows the object's string, so it must stay out of the words FN_CtlFreeKindData
    // frees. Keeping a pointer in a long relies on both being 32 bits wide.
    void word_str(unsigned k, unsigned long f) { cd_[k] = reinterpret_cast<long>(str(f)); }
    void word_icon(unsigned k, unsigned long f)
    {
        const char* name = str(f);
        cd_[k] = reinterpret_cast<long>(name && *name ? name : kDefaultIcon);
    }
    // An enumeration field: values above the last allowed are written back as 0.
    long enumerated(unsigned long f, long last)
    {
        // With a last value of 2, a field of 3 or -1 yields 0 and the object then holds 0 as well.
        // The result can therefore index a table, as fill_trackbar does.
        long v = i(f);
        if (v < 0 || v > last) {
            reset(f);
            v = 0;
        }
        return v;
    }

    // A string list: the item pointers and a null; exactly one empty item gives none.
    void string_list(unsigned k, unsigned long f)
    {
        unsigned long count = 0;
        OB_NARRAY* array = ob_get_array_field(s_, o_, f, &count);
        if (!array || count == 0)
            return;
        // A lone empty item counts as no list and the word stays 0. Two empty items still make a
        // list of two empty strings.
        if (count == 1) {
            const char* only = item_text(array, 0);
            if (!only || !*only)
                return;
        }
        // Only the array of pointers belongs to the record; the texts stay the object's. Freeing
        // the list therefore means freeing this one block.
        auto** list = static_cast<char**>(qwstg_alc(s_->storage, (count + 1) * sizeof(char*), nullptr));
        if (!list) {
            ok_ = false;
            return;
        }
        for (unsigned long n = 0; n < count; ++n) {
            const char* t = item_text(array, n);
            // A null item becomes an empty string, since a null pointer in the middle would end
            // the list early.
            list[n] = const_cast<char*>(t ? t : "");
        }
        list[count] = nullptr;
        cd_[k] = reinterpret_cast<long>(list);
    }
    // A picture-index list: the items and 0x7FFF.
    void index_list(unsigned k, unsigned long f)
    {
        unsigned long count = 0;
        OB_NARRAY* array = ob_get_array_field(s_, o_, f, &count);
        // No exception for a single item here: one index of 0 gives a list holding 0 and the
        // terminator.
        if (!array || count == 0)
            return;
        auto* list = static_cast<long*>(qwstg_alc(s_->storage, (count + 1) * sizeof(long), nullptr));
        if (!list) {
            ok_ = false;
            return;
        }
        for (unsigned long n = 0; n < count; ++n)
            list[n] = item_int(array, n);
        list[count] = kPictureListEnd;
        cd_[k] = reinterpret_cast<long>(list);
    }
    // A tab-stop list: the count and the stops; exactly one zero stop gives none.
    void tab_stops(unsigned k, unsigned long f)
    {
        unsigned long count = 0;
        OB_NARRAY* array = ob_get_array_field(s_, o_, f, &count);
        // The lone zero is tested before allocating, so the word stays 0 and the reader sees no
        // stops.
        if (!array || count == 0 || (count == 1 && item_int(array, 0) == 0))
            return;
        auto* list = static_cast<long*>(qwstg_alc(s_->storage, (count + 1) * sizeof(long), nullptr));
        if (!list) {
            ok_ = false;
            return;
        }
        // The count leads in place of a terminator: stops 10 and 20 are stored as 2, 10, 20.
        list[0] = static_cast<long>(count);
        for (unsigned long n = 0; n < count; ++n)
            list[n + 1] = item_int(array, n);
        cd_[k] = reinterpret_cast<long>(list);
    }

private:
    const char* item_text(OB_NARRAY* array, unsigned long n) const
    {
        // A missing or null item gives null, and the caller decides what that means: string_list
        // stores an empty string, or no list at all when it is the only item.
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s_, array, n, false));
        return node && !ot_node_is_null(node) ? static_cast<const char*>(ot_node_ptr(node)) : nullptr;
    }
    long item_int(OB_NARRAY* array, unsigned long n) const
    {
        auto* node = static_cast<OT_DATA_NODE*>(ob_narray_item(s_, array, n, false));
        // The low 16 bits are read with their sign, so 0xFFFF becomes -1. A null item counts as 0.
        return node && !ot_node_is_null(node) ? static_cast<short>(node->data & 0xFFFF) : 0;
    }

    obthis* s_;
    CTLDATA* r_;
    OB_RTINST* o_;
    // Null until class_data() succeeds, which is why the fill functions return at once when it
    // does not.
    long* cd_ = nullptr;
    bool ok_ = true;
};

void fill_window(Filler& f, CTLDATA* r)
{
    const long type = f.i(20);
    // The type picks both the class here and the child or popup style further down, so the two
    // choices have to stay in step. A type other than 1, 2 or 3 gets neither style bit.
    f.class_name(type == 2 || type == 3 ? kPopupWindowClass : kWindowClass);
    f.style(0);
    f.common();
    f.geometry(4);
    f.text(10);
    f.pointer(25);
    r->bring_to_top = f.i(30);
    f.enabled(8);
    f.add_if(9, WS_CAPTION);
    f.add_if(13, WS_SYSMENU);
    f.add_if(14, WS_MINIMIZEBOX);
    f.add_if(15, WS_MAXIMIZEBOX);
    f.add_if(16, WS_HSCROLL);
    f.add_if(17, WS_VSCROLL);
    f.add_if(18, WS_THICKFRAME);
    f.add_if(19, WS_BORDER);
    f.ex_add_if(37, 0x7000);
    f.ex_add_if(39, WS_EX_CLIENTEDGE);
    f.ex_add_if(40, 0x0188);
    f.ex_add_if(41, WS_EX_CONTEXTHELP);
    r->background_colour = static_cast<unsigned long>(f.l(23));
    // Set whatever the object's fields say, as no field controls the clipping.
    r->style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    if (type == 1)
        r->style |= WS_CHILD;
    else if (type == 2 || type == 3)
        r->style |= WS_POPUP;
    // Leaving here still makes the whole fill fail, as class_data() has noted the failure. The
    // style and geometry written so far stay in the record. The other fill functions end the same
    // way.
    if (!f.class_data(15))
        return;
    f.word_str(0, 11);
    f.word(1, type);
    f.word(2, f.i(21));
    f.word_icon(3, 24);
    // Words 4 to 7 come from fields 26 to 29. Field 30 went to bring_to_top above, so the next run
    // starts at 31 and fills words 8 to 13.
    for (unsigned k = 0; k < 4; ++k)
        f.word(4 + k, f.i(26 + k));
    for (unsigned k = 0; k < 6; ++k)
        f.word(8 + k, f.i(31 + k));
    f.word(14, f.i(42));
    f.runtime_data(32);
}

void fill_user_object(Filler& f, CTLDATA* r)
{
    const long kind = f.i(16);
    // Kinds other than 0 are windows of a class the object names in field 20. An absent name
    // becomes an empty string, so the copy always has a source.
    f.class_name(kind == 0 ? kUserObjectClass : (f.str(20) ? f.str(20) : ""));
    // Three sources: a fixed style for kind 0, field 23 alone for kind 1, and field 23 on top of a
    // base for the rest. The helpers below then add their bits for all kinds.
    f.style(kind == 0 ? 0x46000000 : kind == 1 ? static_cast<DWORD>(f.l(23)) : 0x44010000 + static_cast<DWORD>(f.l(23)));
    f.common();
    f.geometry(4);
    f.drag();
    f.pointer(19);
    f.tab(8);
    f.text(22);
    f.enabled(12);
    f.add_if(13, WS_HSCROLL);
    f.add_if(14, WS_VSCROLL);
    // The border has to follow the style above, since it reworks the bits it finds there.
    f.border(15, 28);
    r->background_colour = static_cast<unsigned long>(f.l(18));
    if (!f.class_data(12))
        return;
    f.word(0, kind);
    // Each group has words of its own, so a reader must look at word 0 first: kinds 1 and 2 fill
    // words 1 and 2, the others words 3 to 6. The group not used stays 0.
    if (kind == 1 || kind == 2) {
        f.word_str(1, 20);
        f.word_str(2, 21);
    } else {
        for (unsigned k = 0; k < 4; ++k)
            f.word(3 + k, f.i(24 + k));
    }
    f.word(7, f.l(29));
    f.word(8, f.l(30));
    f.word_str(9, 31);
    f.word(10, f.l(32));
    f.word_str(11, 33);
    // The word FN_UO_EXTERNAL_MODULE of this block may come to hold a module handle, which
    // FN_CtlFreeKindData gives back with FreeLibrary.
    f.runtime_data(12);
}

// A tab control: the platform's own control holding one tab per page; class data word 0 its flag
// word (the tips, texts, pictures, bold selection, perpendicular text, pictures after the text
// and the tab position), word 1 the selected tab (field 37), word 2 the create-on-demand switch
// (34); run-time word 0 the window that had the focus among its pages.
void fill_tab(Filler& f, CTLDATA* r)
{
    f.class_name(QW_TABCONTROL_CLASS);
    f.style(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP);
    f.common();
    f.geometry(4);
    f.drag();
    f.font(14);
    f.pointer(22);
    f.tab(8);
    f.enabled(12);
    r->background_colour = static_cast<unsigned long>(f.l(23));
    f.add_if(24, 0x0400);
    f.add_if(25, 0x0200);
    f.add_if(26, 0x0800);
    f.add_if(27, 0x1000);
    DWORD flags = FN_TabAlignment(r, f.i(36));
    // The marker is not a flag value: it says that field 36 held no usable alignment, so the
    // object is put back to 0 and the flag word starts empty.
    if (flags == kTabAlignmentReset) {
        f.reset(36);
        flags = 0;
    }
    if (!f.class_data(3))
        return;
    if (f.on(28))
        flags |= QWTCS_TOOLTIPS;
    // Fields 29 and 30 switch texts and pictures on while the flags switch them off. With both
    // fields off, the flag word carries NOTEXT and NOIMAGES together.
    if (!f.on(29))
        flags |= QWTCS_NOTEXT;
    if (!f.on(30))
        flags |= QWTCS_NOIMAGES;
    if (f.on(31))
        flags |= QWTCS_BOLDSELECTED;
    if (f.on(32))
        flags |= QWTCS_PERPENDICULAR;
    if (f.on(33))
        flags |= QWTCS_IMAGEAFTER;
    flags |= FN_TabPositionFlags(f.i(35));
    // Stored once, after alignment, switches and position have been combined; word() assigns and
    // would lose earlier parts if called for each.
    f.word(FN_TAB_FLAGS, static_cast<long>(flags));
    f.word(FN_TAB_SELECTED, f.i(37));
    f.word(FN_TAB_CREATE_ON_DEMAND, f.i(34));
    f.runtime_data(2);
}

// A rich-text edit: the control of the rich-text library, which takes its class data (146 bytes,
// laid out by byte) as its creation parameter. Without the library this runtime carries no such
// control.
constexpr const char* kRichTextLibrary = "qwrtc90.dll";
constexpr const char* kRichTextClass = "QWRTC80";
// The grid engine's window class.
constexpr const char* kGridClass = "qwrf90";
constexpr size_t kRichTextRecordBytes = 146;
// Rounded up to whole words: (146 + 3) / 4 is 37, so the block has 148 bytes and the last two lie
// behind the record.
constexpr unsigned kRichTextWords = (kRichTextRecordBytes + sizeof(long) - 1) / sizeof(long);

// The library is opened on the first call only, and a failed opening is kept too: later calls do
// not try again and go on answering false.
bool rich_text_library_loaded()
{
    // Loaded once per process and kept: its class, registered for the whole process, serves
    // every session.
    static const HMODULE library = os_open_companion(kRichTextLibrary);
    // The class is asked for on each call, so a library that opened but has not registered the
    // class also counts as absent.
    WNDCLASSA registered = {};
    return library && GetClassInfoA(nullptr, kRichTextClass, &registered);
}

// The position is in bytes, not words. Several are not multiples of four (114, 118, 134), hence
// the copy by memcpy in place of an assignment through a long pointer.
void put_long(long* words, size_t at, long value) { memcpy(reinterpret_cast<char*>(words) + at, &value, sizeof value); }

void fill_rich_text(Filler& f, CTLDATA* r)
{
    // Tested before anything is written, so without the library the record gets no class name,
    // style or class data from this function.
    if (!rich_text_library_loaded()) {
        f.fail();
        return;
    }
    f.class_name(kRichTextClass);
    f.style(0x44000000);
    f.common();
    f.geometry(4);
    f.drag();
    f.pointer(12);
    f.tab(8);
    f.enabled(38);
    // Field 42 takes precedence: when it is set the border is type 3 and fields 39 and 41 are not
    // looked at.
    if (f.on(42))
        f.border_type(3);
    else
        f.border(39, 41);
    r->accelerator = f.i(40);
    r->background_colour = static_cast<unsigned long>(f.l(15));
    r->text_colour = static_cast<unsigned long>(f.l(22));
    // The bytes no line below writes, such as 64 to 79 and 96 to 113, stay 0 from the clearing in
    // class_data().
    long* words = f.class_data(kRichTextWords);
    if (!words)
        return;
    // The block gets the resolved colour, while the record's text_colour above keeps the field's
    // raw value. The background at byte 80 is treated the same way.
    put_long(words, 0, static_cast<long>(FN_ColorResolve(static_cast<unsigned long>(f.l(22)))));
    put_long(words, 4, f.l(13));
    put_long(words, 8, f.l(14));
    // Fields 16 to 21 go to bytes 12 to 35, and the loop after it puts fields 23 to 29 at bytes 36
    // to 63. Field 22 between them is the text colour, already at byte 0.
    for (unsigned long k = 0; k < 6; ++k)
        put_long(words, 12 + 4 * k, f.l(16 + k));
    for (unsigned long k = 0; k < 7; ++k)
        put_long(words, 36 + 4 * k, f.l(23 + k));
    put_long(words, 80, static_cast<long>(FN_ColorResolve(static_cast<unsigned long>(f.l(15)))));
    put_long(words, 84, f.l(30));
    // Reads what f.pointer(12) stored above, so that call has to come first. It is null when the
    // object names no pointer.
    put_long(words, 92, reinterpret_cast<long>(r->pointer_name));
    put_long(words, 114, f.l(36));
    for (unsigned long k = 0; k < 4; ++k)
        put_long(words, 118 + 4 * k, f.l(31 + k));
    put_long(words, 134, reinterpret_cast<long>(f.str(35)));
    const short last = static_cast<short>(f.i(37));  // 16 bits, then the record's closing zero
    memcpy(reinterpret_cast<char*>(words) + 142, &last, sizeof last);
}

// The groups every button-like control with a font shares: geometry 4, font 12, drag, pointer
// 20, tab 8.
void button_groups(Filler& f, DWORD base)
{
    // Has to open a fill function: style() inside discards style bits set before it. The
    // class-specific bits, texts and borders are added by the caller afterwards.
    f.class_name("button");
    f.style(base);
    f.common();
    f.geometry(4);
    f.font(12);
    f.drag();
    f.pointer(20);
    f.tab(8);
}

void fill_static_text(Filler& f, unsigned short code)
{
    button_groups(f, 0x4400000B);
    f.colours(21);
    f.text(24);
    f.enabled(23);
    f.border(26, 29);
    f.add_if(31, 0x0200);
    f.ex_add_if(31, 0x3000);
    // Word 1 is not written and stays 0, and word 5 is filled for the hyperlink class only.
    if (!f.class_data(7))
        return;
    f.word(0, f.enumerated(25, 2));
    f.word(2, f.i(28));
    f.word(3, f.l(27));
    f.word(4, f.i(30));
    if (code == FN_CLASS_STATIC_HYPERLINK)
        f.word_str(5, 33);
    f.word(6, f.i(32));
    f.runtime_data(2);
}

void fill_check_box(Filler& f, CTLDATA* r)
{
    button_groups(f, 0x44000000);
    f.colours(21);
    f.text(24);
    f.enabled(23);
    const bool automatic = f.on(25), three = f.on(28);
    // The button types are numbers in the low bits, not separate flags, so just one may be added
    // to a base whose low bits are 0. BS_CHECKBOX (2) together with BS_3STATE (5) would give 7,
    // which is a group box.
    r->style |= automatic && three ? BS_AUTO3STATE : three ? BS_3STATE : automatic ? BS_AUTOCHECKBOX : BS_CHECKBOX;
    f.add_if(27, BS_LEFTTEXT);
    if (f.on(31)) {
        r->style |= 0x0200;
        r->ex_style |= 0x2000;
    }
    f.border_3d_or(30, 0);
    if (!f.class_data(2))
        return;
    f.word(0, f.i(26));
    f.word(1, f.i(29));
}

void fill_command_button(Filler& f, CTLDATA* r, unsigned short code)
{
    button_groups(f, 0x44000000);
    f.text(22);
    f.enabled(21);
    // BS_DEFPUSHBUTTON is 1 and BS_OWNERDRAW is 0x0B, which contains that 1. For a picture button
    // the default state can thus no longer be read from the style.
    f.add_if(24, BS_DEFPUSHBUTTON);
    const bool picture = code == FN_CLASS_PICTURE_BUTTON;
    if (picture)
        r->style |= BS_OWNERDRAW;
    // The plain button has only words 0 and 1, so the words from 2 on exist for picture buttons
    // alone.
    if (!f.class_data(picture ? 10 : 2))
        return;
    f.word(0, f.i(23));
    // The default field, not the style: an owner-drawn button's style holds the default bit.
    f.word(1, f.on(24) ? 1 : 0);
    if (picture) {
        f.word(2, f.i(30));
        f.word(3, f.i(25));
        f.word_str(4, 26);
        f.word_str(5, 27);
        f.word_str(6, 31);
        f.word(7, f.enumerated(28, 2));
        f.word(8, f.i(29));
        f.runtime_data(3);
    }
}

void fill_radio_button(Filler& f, CTLDATA* r)
{
    button_groups(f, 0x44000000);
    f.colours(21);
    f.text(24);
    f.enabled(23);
    // One of two type numbers, as for check boxes; the base style leaves the low bits free for it.
    r->style |= f.on(26) ? BS_AUTORADIOBUTTON : BS_RADIOBUTTON;
    f.add_if(27, BS_LEFTTEXT);
    if (f.on(29)) {
        r->style |= 0x0200;
        r->ex_style |= 0x2000;
    }
    f.border_3d_or(28, 0);
    if (!f.class_data(1))
        return;
    f.word(0, f.i(25));
    f.runtime_data(4);
}

void fill_group_box(Filler& f)
{
    button_groups(f, 0x44000007);
    f.colours(21);
    f.text(24);
    f.enabled(23);
    f.rtl_pair(26, 0x0200, 0x3000);
    // Without a 3D type in field 25 the border is recorded as 2 and the styles are untouched. No
    // class data follows, so the record's class_data is not set here.
    f.border_3d_or(25, 2);
}

void fill_picture(Filler& f, unsigned short code)
{
    // Does not go through button_groups: this class has no font group, and its field 12 is the
    // pointer, where button_groups would read a font height.
    f.class_name("button");
    f.style(0x4400000B);
    f.common();
    f.geometry(4);
    f.drag();
    f.pointer(12);
    f.tab(8);
    f.enabled(13);
    f.border(17, 18);
    if (!f.class_data(8))
        return;
    f.word(0, f.i(14));
    f.word_str(1, 15);
    f.word(2, f.i(16));
    f.word(3, f.i(19));
    f.word(4, f.i(20));
    if (code == FN_CLASS_PICTURE_HYPERLINK)
        f.word_str(5, 22);
    f.word_str(6, 21);
    f.runtime_data(3);
}

// The groups of the two edit classes: geometry 4, font 13, colours 22, drag, pointer 21, tab 8,
// text 25, enabled 24.
void edit_groups(Filler& f, DWORD base)
{
    // As with button_groups, this comes first in its callers, which then add to the style it sets.
    f.class_name("edit");
    f.style(base);
    f.common();
    f.geometry(4);
    f.font(13);
    f.colours(22);
    f.drag();
    f.pointer(21);
    f.tab(8);
    f.text(25);
    f.enabled(24);
}

void fill_single_line_edit(Filler& f, CTLDATA* r)
{
    edit_groups(f, 0x44000000);
    f.border(26, 33);
    f.add_if(27, ES_AUTOHSCROLL);
    f.add_if(28, ES_PASSWORD);
    f.add_unless(34, ES_NOHIDESEL);
    f.rtl_pair(35, ES_RIGHT, 0x3000);
    // Values other than 1 and 2 leave the text as typed and, unlike an enumerated() field, are not
    // written back as 0.
    const long letter_case = f.i(29);
    if (letter_case == 1)
        r->style |= ES_UPPERCASE;
    else if (letter_case == 2)
        r->style |= ES_LOWERCASE;
    r->accelerator = f.i(31);
    if (!f.class_data(3))
        return;
    // Read without sign so that limits above 32767 survive: 40000 is held in the 16-bit field as
    // -25536 and comes back as 40000.
    f.word(0, f.limit(30));
    f.word(1, f.i(32));
    // Field 32 is kept twice: as word 1 for readers of the class data and as the style bit for the
    // edit window.
    if (f.on(32))
        r->style |= ES_READONLY;
    f.word(2, f.i(12));
}

void fill_multi_line_edit(Filler& f, CTLDATA* r, unsigned short code)
{
    edit_groups(f, 0x44000004);
    f.border(26, 37);
    f.add_if(27, WS_HSCROLL);
    f.add_if(28, WS_VSCROLL);
    f.add_if(29, ES_AUTOHSCROLL);
    f.add_if(30, ES_AUTOVSCROLL);
    f.add_unless(38, ES_NOHIDESEL);
    f.ex_add_if(40, 0x6000);
    // ES_CENTER and ES_RIGHT are 1 and 2, added to a base for left-aligned text. A value outside 0
    // to 2 adds nothing and is put back to 0 in the object.
    const long alignment = f.i(31);
    if (alignment == 1)
        r->style |= ES_CENTER;
    else if (alignment == 2)
        r->style |= ES_RIGHT;
    else if (alignment != 0)
        f.reset(31);
    const long letter_case = f.i(32);
    if (letter_case == 1)
        r->style |= ES_UPPERCASE;
    else if (letter_case == 2)
        r->style |= ES_LOWERCASE;
    r->accelerator = f.i(35);
    const bool mask = code == FN_CLASS_EDIT_MASK;
    if (!f.class_data(mask ? 14 : 5))
        return;
    f.word(0, f.limit(33));
    // Word 1 is the one word of these two classes that owns memory, and FN_CtlFreeKindData frees
    // exactly that one.
    f.tab_stops(1, 34);
    f.word(2, f.i(36));
    if (f.on(36))
        r->style |= ES_READONLY;
    f.word(3, f.i(39));
    // The layouts part at word 4: a plain multi-line edit keeps field 12 there, while an edit mask
    // keeps field 41 there and field 12 in word 13.
    if (!mask) {
        f.word(4, f.i(12));
        return;
    }
    // Replaces the "edit" name that edit_groups set; class_name() frees the first copy.
    f.class_name("QWEDIT90");
    r->style |= ES_AUTOHSCROLL;
    f.word(4, f.i(41));
    f.word_str(5, 42);
    f.word(6, f.i(43));
    f.word(7, f.i(44));
    f.word_str(8, 45);
    OT_DATA_NODE increment = {};
    // The double takes words 9 and 10, which is why the next word written is 11. When the field
    // cannot be read or is not a double, both words stay 0 and the value reads as 0.0.
    if (ob_get_field(r->session, r->object, 46, &increment) == 0 && increment.type == OT_TYPE_DOUBLE &&
        ot_node_ptr(&increment))
        memcpy(&static_cast<long*>(r->class_data)[9], ot_node_ptr(&increment), sizeof(double));
    f.word_str(11, 47);
    f.word(12, f.i(48));
    f.word(13, f.i(12));
}

void fill_list_box(Filler& f, CTLDATA* r, unsigned short code)
{
    f.class_name("listbox");
    f.style(0x44000101);
    f.common();
    f.geometry(4);
    f.font(12);
    f.colours(21);
    f.drag();
    f.pointer(20);
    f.tab(8);
    f.enabled(23);
    f.border(24, 32);
    f.add_if(25, WS_HSCROLL);
    f.add_if(26, WS_VSCROLL);
    f.add_if(27, LBS_SORT);
    f.add_if(28, LBS_MULTIPLESEL);
    f.add_if(33, LBS_EXTENDEDSEL);
    f.add_if(34, 0x1000);
    f.ex_add_if(35, 0x7000);
    // Tests the result of the line above, so the two may not change places: the tab-stop style is
    // given only when field 35 has not brought in this extended bit.
    if (!(r->ex_style & 0x1000))
        r->style |= LBS_USETABSTOPS;
    r->accelerator = f.i(31);
    const bool picture = code == FN_CLASS_PICTURE_LIST_BOX;
    if (picture)
        r->style |= 0x50;
    if (!f.class_data(7))
        return;
    // Words 0 to 3 are the ones that own lists here, and FN_CtlFreeKindData frees those four. For
    // a list box without pictures, words 2 and 3 stay 0.
    f.tab_stops(0, 29);
    f.string_list(1, 30);
    if (picture) {
        f.index_list(2, 36);
        f.string_list(3, 37);
        f.word(4, f.i(38));
        f.word(5, f.i(39));
        f.word(6, f.l(40));
    }
    f.runtime_data(4);
}

// The list view's extended styles: 2 always, and one bit per field that is set.
constexpr std::pair<unsigned long, long> kListViewExtendedStyles[] = {
    {42, 0x0001}, {38, 0x0004}, {39, 0x0008}, {43, 0x0010}, {44, 0x0020},
    {40, 0x0040}, {41, 0x0080}, {46, 0x0800}, {45, 0x1000},
};

void fill_list_view(Filler& f, CTLDATA* r)
{
    f.class_name(QW_LISTVIEW_CLASS);
    f.style(0x44000000);
    f.common();
    f.geometry(4);
    f.font(13);
    f.colours(22);
    f.drag();
    f.pointer(21);
    f.tab(8);
    f.enabled(24);
    f.border(25, 27);
    r->accelerator = f.i(26);
    f.add_if(28, 0x0100);
    f.add_if(31, 0x0200);
    // From here the fields are switches whose "on" is the absence of the bit, hence add_unless.
    f.add_unless(29, 0x8000);
    f.add_unless(32, 0x0004);
    f.add_unless(34, 0x4000);
    f.add_unless(35, 0x0080);
    f.add_unless(36, 0x2000);
    f.add_unless(37, 0x0008);
    // The field's value goes into the style as it is, after the other bits.
    r->style |= static_cast<DWORD>(f.i(48));  // the view
    if (!f.class_data(19))
        return;
    f.word(0, f.on(30) ? 1 : 0);
    f.word(1, f.on(33) ? 1 : 0);
    f.string_list(2, 49);
    f.index_list(3, 50);
    // Three groups of the same shape follow, each a string list, two integers and a long: words 4
    // to 7 from fields 51 to 54, 8 to 11 from 55 to 58, and 12 to 15 from 59 to 62.
    f.string_list(4, 51);
    f.word(5, f.i(52));
    f.word(6, f.i(53));
    f.word(7, f.l(54));
    f.string_list(8, 55);
    f.word(9, f.i(56));
    f.word(10, f.i(57));
    f.word(11, f.l(58));
    f.string_list(12, 59);
    f.word(13, f.i(60));
    f.word(14, f.i(61));
    f.word(15, f.l(62));
    f.word(16, f.i(47));
    f.word(17, f.i(12));
    // With fields 42 and 38 set the word becomes 2 + 1 + 4 = 7; with no field set it is 2.
    long extended = 2;
    for (const auto& [field, bit] : kListViewExtendedStyles)
        if (f.on(field))
            extended |= bit;
    f.word(18, extended);
}

void fill_tree_view(Filler& f, CTLDATA* r)
{
    f.class_name(QW_TREEVIEW_CLASS);
    f.style(0x44000000);
    f.common();
    f.geometry(4);
    f.font(13);
    f.colours(22);
    f.drag();
    f.pointer(21);
    f.tab(8);
    f.enabled(24);
    f.border(25, 27);
    r->accelerator = f.i(26);
    f.add_if(29, 0x0008);
    f.add_if(31, 0x0001);
    f.add_if(32, 0x0002);
    f.add_if(33, 0x0004);
    f.add_if(34, 0x0010);
    f.add_unless(35, 0x0020);
    f.add_unless(36, 0x0080);
    f.add_if(37, 0x0100);
    f.add_if(38, 0x0200);
    f.add_if(40, 0x0400);
    f.add_if(39, 0x1000);
    if (!f.class_data(12))
        return;
    f.word(0, f.i(28));
    f.word(1, f.on(30) ? 1 : 0);
    // Words 2 and 6 hold the two lists. They are named again in FN_CtlFreeKindData, which has to
    // follow any change of this layout.
    f.string_list(2, 42);
    f.word(3, f.i(43));
    f.word(4, f.i(44));
    f.word(5, f.l(45));
    f.string_list(6, 46);
    f.word(7, f.i(47));
    f.word(8, f.i(48));
    f.word(9, f.l(49));
    f.word(10, f.i(41));
    f.word(11, f.i(12));
    // Released by FN_CtlFreeKindData according to what each word holds: words 1 and 3 are storage
    // blocks, 4 and 5 image lists.
    f.runtime_data(6);
}

void fill_drop_down(Filler& f, CTLDATA* r, unsigned short code)
{
    f.class_name("combobox");
    f.style(0x44000400);  // the low two bits are the kind of box
    f.common();
    f.geometry(4);
    f.font(13);
    f.colours(22);
    f.drag();
    f.pointer(21);
    f.tab(8);
    f.text(25);
    f.enabled(24);
    const bool edit = f.on(26), show = f.on(30);
    // A list that is always shown makes a simple box whether or not it can be edited. The kinds
    // are the numbers 1, 2 and 3 in the two low bits, so only one may be added: 1 and 2 together
    // would read as 3, the drop-down list.
    r->style |= edit && show ? CBS_SIMPLE : edit ? CBS_DROPDOWN : show ? CBS_SIMPLE : CBS_DROPDOWNLIST;
    f.add_if(27, CBS_AUTOHSCROLL);
    f.add_if(29, CBS_SORT);
    f.add_if(31, WS_HSCROLL);
    f.add_if(32, WS_VSCROLL);
    f.ex_add_if(37, 0x7000);
    // This class has no separate border switch, so the type field is taken directly.
    f.border_type(f.i(36));
    r->accelerator = f.i(35);
    const bool picture = code == FN_CLASS_DROPDOWN_PICTURE_LIST;
    if (picture)
        r->style |= 0x0210;
    if (!f.class_data(8))
        return;
    // A number, not a pointer, in contrast to word 0 of the list boxes; FN_CtlFreeKindData must
    // not free it for this class.
    f.word(0, f.limit(33));
    f.string_list(1, 34);
    if (picture) {
        f.index_list(2, 38);
        f.string_list(3, 39);
        f.word(4, f.i(40));
        f.word(5, f.i(41));
        f.word(6, f.l(42));
    }
    f.word(7, f.i(12));
    f.runtime_data(4);
}

// Progress bars, scroll bars and trackbars: geometry 4, drag, pointer 12, tab 8.
void ranged_groups(Filler& f, const char* window_class, DWORD base)
{
    // The class name and base style come from the caller, which also chooses the upright or level
    // form through the base. Bits that depend on fields are added after this call.
    f.class_name(window_class);
    f.style(base);
    f.common();
    f.geometry(4);
    f.drag();
    f.pointer(12);
    f.tab(8);
}

void fill_progress(Filler& f, CTLDATA* r, bool vertical)
{
    ranged_groups(f, "msctls_progress32", vertical ? 0x44000004 : 0x44000000);
    if (!f.class_data(5))
        return;
    for (unsigned k = 0; k < 5; ++k)
        f.word(k, f.i(13 + k));
    // Field 17 is used twice: the loop has put it in word 4, and here it sets the style bit.
    if (f.on(17))
        r->style |= 1;
}

void fill_scroll(Filler& f, bool vertical)
{
    ranged_groups(f, "scrollbar", vertical ? 0x44000001 : 0x44000000);
    if (!f.class_data(4))
        return;
    for (unsigned k = 0; k < 4; ++k)
        f.word(k, f.i(13 + k));
}

void fill_trackbar(Filler& f, CTLDATA* r, bool vertical)
{
    ranged_groups(f, "msctls_trackbar32", vertical ? 0x44000023 : 0x44000021);
    if (!f.class_data(9))
        return;
    // Words 0 to 6 take fields 13 to 19. Field 19 is then read again for a style bit, as is field
    // 20, whose bit is added when the field is off.
    for (unsigned k = 0; k < 7; ++k)
        f.word(k, f.i(13 + k));
    if (f.on(19))
        r->style |= 0x40;
    f.word(7, f.i(20));
    if (!f.on(20))
        r->style |= 0x80;
    // Limited to 0 to 3, the bounds of kTicks below. A field of 2 adds 8 to the style; a field of
    // 5 is put back to 0 in the object and adds nothing.
    const long ticks = f.enumerated(21, 3);
    f.word(8, ticks);
    static const DWORD kTicks[] = {0, 4, 8, 0x10};
    r->style |= kTicks[ticks];
}

void fill_line(Filler& f)
{
    f.common();  // visible: the window paints only the visible drawing objects
    f.geometry(7);
    if (!f.class_data(3))
        return;
    // Converted with the vertical ratio, as is the same field of the shapes.
    f.word(0, f.pixels(6, false));
    f.word(1, f.i(5));
    f.word(2, f.l(4));
}

void fill_shape(Filler& f, bool round)
{
    f.common();
    f.geometry(9);
    // The two extra words exist for the round rectangle only; a reader must know the class before
    // it looks at words 5 and 6.
    if (!f.class_data(round ? 7 : 5))
        return;
    f.word(0, f.pixels(6, false));
    f.word(1, f.i(5));
    f.word(2, f.l(4));
    f.word(3, f.l(7));
    f.word(4, f.i(8));
    if (round) {
        // The two measures use different axes: field 13 the vertical ratio, field 14 the
        // horizontal one.
        f.word(5, f.pixels(13, false));
        f.word(6, f.pixels(14, true));
    }
}

// A graph: an owner-drawn button whose graph the graph engine makes from the graph block of its
// class data (FN_GRAPH_BLOCK); run-time word 0 holds the graph, words 1 to 12 its part objects.
void fill_graph(Filler& f, CTLDATA* r)
{
    f.class_name("button");
    f.style(0x4400000B);
    f.common();
    f.geometry(4);
    f.drag();
    f.pointer(12);
    f.tab(8);
    f.colours(16);
    f.text(21);
    f.enabled(13);
    f.border(14, 32);
    // The structure's size is rounded up to whole words: 10 bytes would take 3. The block arrives
    // cleared, so members not set below are 0.
    auto* block = reinterpret_cast<FN_GRAPH_BLOCK*>(f.class_data((sizeof(FN_GRAPH_BLOCK) + 3) / 4));
    if (!block)
        return;
    obthis* s = f.session();
    OB_RTINST* o = r->object;
    block->type = f.i(15);
    block->shade = f.l(18);
    block->overlap = f.i(19);
    block->gap = f.i(20);
    // A part may be missing. graph_display_def then fills in defaults, and the null is kept for
    // the parts table below.
    OB_RTINST* title = ob_get_inst_field(s, o, 22);
    graph_display_def(s, title, &block->title);
    block->elevation = f.i(23);
    block->rotation = f.i(24);
    block->perspective = f.i(25);
    block->depth = f.i(26);
    OB_RTINST* axes[3];
    for (unsigned k = 0; k < 3; ++k) {
        axes[k] = ob_get_inst_field(s, o, 27 + k);
        graph_axis_def(s, axes[k], &block->axes[k]);
    }
    block->legend = f.i(30);
    OB_RTINST* legend = ob_get_inst_field(s, o, 31);
    graph_display_def(s, legend, &block->legend_display);
    block->focus_rectangle = f.i(33);
    // The value 3 is handed to the engine as 0, while the object keeps its 3.
    block->series_sort = f.i(34) == 3 ? 0 : f.i(34);
    block->category_sort = f.i(35) == 3 ? 0 : f.i(35);
    OB_RTINST* labels = ob_get_inst_field(s, o, 36);
    // Without a labels object the labels take the legend's settings, so the legend has to be read
    // before this point.
    if (labels)
        graph_display_def(s, labels, &block->label_display);
    else
        block->label_display = block->legend_display;
    f.runtime_data(FN_GRAPH_RUNTIME_WORDS);
    if (!r->runtime_data)
        return;
    // The parts, in the order the property layer numbers them.
    auto** parts = static_cast<OB_RTINST**>(r->runtime_data) + FN_GRAPH_PARTS;
    // The position in this table is the slot number FN_GraphFromSubObject reports. Missing parts
    // are stored as null and never match, as that function turns a null object away.
    parts[0] = title;
    parts[1] = legend;
    for (unsigned k = 0; k < 3; ++k) {
        // Three slots for each axis: the axis and its two display objects from fields 19 and 20.
        // The axes thus take slots 2 to 4, 5 to 7 and 8 to 10, which leaves 11 for the labels.
        parts[2 + 3 * k] = axes[k];
        parts[3 + 3 * k] = axes[k] ? ob_get_inst_field(s, axes[k], 19) : nullptr;
        parts[4 + 3 * k] = axes[k] ? ob_get_inst_field(s, axes[k], 20) : nullptr;
    }
    parts[11] = labels;
}

// A data store's record: the engine's window class, an empty text of its own, and its
// definition's name.
// A grid control's window is the grid engine's, made from the definition the class data names.
// OLE controls: the activation (or a custom control's alignment), the contents, display and link
// settings of an OLE object by the fields of its class, and a custom control's button settings;
// the run-time words keep the control object and say whether the host is in design mode.
void fill_ole_control(Filler& f, CTLDATA* r, unsigned short code)
{
    const bool custom = code == FN_CLASS_OLE_CUSTOM_CONTROL;
    f.class_name("button");
    f.style(0x4600000B);
    f.common();
    f.geometry(4);
    f.drag();
    f.pointer(18);
    f.tab(8);
    f.enabled(14);
    // Field 24 is a border switch only for the OLE object; for a custom control the same index is
    // an ordinary setting that goes to word 10.
    if (!custom && f.on(24))
        f.border_type(3);
    else
        f.border(15, 16);
    r->background_colour = static_cast<unsigned long>(f.l(17));
    if (custom) {
        // The font group covers fields 26 to 33, so the text colour follows at 34.
        f.font(26);
        r->text_colour = static_cast<unsigned long>(f.l(34));
    }
    if (!f.class_data(FN_OLE_CLASS_WORDS))
        return;
    f.word(FN_OLE_ACTIVATION_WORD, f.i(19));
    f.word_str(6, 21);
    f.word_str(8, 23);
    if (custom) {
        f.word_str(1, 20);
        f.word(FN_OLE_STORED_INDEX_WORD, f.i(22));
        f.word(9, f.i(25));
        f.word(10, f.i(24));
        f.word(11, f.i(35));
    } else {
        f.word(FN_OLE_DISPLAY_TYPE_WORD, f.i(22));
        f.word(4, f.i(20));
        f.word(5, f.i(26));
        f.word(13, f.i(28));
    }
    // Noted before the block is made, as afterwards a new one cannot be told from a kept one. Only
    // a new block gets its design-mode word set here.
    const bool fresh = !r->runtime_data;
    f.runtime_data(FN_OLE_RUNTIME_WORDS);
    if (fresh && r->runtime_data) {
        FN_RUNTIME_REC* rec = record_of(f.session());
        // Design mode is 0 only while the session's record says it is running; a session without a
        // record counts as design mode.
        static_cast<long*>(r->runtime_data)[FN_OLE_DESIGN_MODE] = rec && rec->running ? 0 : 1;
    }
}

void fill_grid_control(Filler& f, CTLDATA* r)
{
    f.class_name(kGridClass);
    f.style(0x46000000);
    f.common();
    f.geometry(4);
    f.drag();
    f.tab(8);
    f.text(14);
    f.enabled(12);
    f.add_if(13, WS_CAPTION);
    f.add_if(16, WS_SYSMENU);
    f.add_if(17, WS_MINIMIZEBOX);
    f.add_if(18, WS_MAXIMIZEBOX);
    f.add_if(19, WS_HSCROLL);
    f.add_if(20, WS_VSCROLL);
    // Border: the resizable frame when field 21 is set, else the type of field 26 when the grid is
    // framed (22).
    constexpr long kResizeBorder = 3;
    f.border_type(f.on(21) ? kResizeBorder : f.on(22) ? f.i(26) : 0);
    f.add_if(24, 0x0001);  // the grid window's split horizontal scrolling
    f.add_if(25, 0x0002);  // and its live scrolling
    if (f.on(28)) {
        r->style |= 0x0800;
        r->ex_style |= 0x7000;
    }
    if (!f.class_data(3))
        return;
    // Word 2 of the three is not written here and stays 0.
    f.word_str(0, 15);
    f.word_icon(1, 23);
}

void fill_data_store(Filler& f, CTLDATA* r)
{
    f.class_name(kGridClass);
    f.style(0x46000400);
    // Here the record owns its text, where text() only borrows the object's string. The old one is
    // freed first, and FN_CtlFreeKindData frees this one for data stores alone.
    qwstg_fee(f.storage(), r->text);
    r->text = qwstg_strdup(f.storage(), "", nullptr);
    if (!r->text)
        f.fail();
    // Word 0 borrows the string of field 1. Neither geometry nor visibility is read for this
    // class.
    if (f.class_data(3))
        f.word_str(0, 1);
}

void fill_mdi_client(Filler& f, CTLDATA* r)
{
    f.class_name("mdiclient");
    f.style(0x56000001);
    // The tag is read directly because common() would also read field 2, which is not used for
    // this class.
    r->tag = f.str(1);
    r->background_colour = static_cast<unsigned long>(f.l(8));
    r->bring_to_top = f.i(10);
}

// A numeric field of a graph part, whatever its script type (16-bit ones signed).
long part_number(obthis* s, OB_RTINST* o, unsigned long f)
{
    // Read through the 64-bit conversion and then narrowed, so one helper serves each numeric
    // field of a part. A missing or null field counts as 0.
    OT_DATA_NODE* node = ob_get_field_data(s, o, f);
    return node && !ot_node_is_null(node) ? static_cast<long>(ot_get_longlong_value(s, node)) : 0;
}

const char* part_text(obthis* s, OB_RTINST* o, unsigned long f)
{
    const char* text = static_cast<const char*>(ob_get_ptr_field(s, o, f));
    // Never null, so the definitions handed to the graph engine always hold readable strings.
    return text ? text : "";
}

}  // namespace

void graph_display_def(obthis* s, OB_RTINST* o, BGR_DISPLAY_DEF* out)
{
    *out = BGR_DISPLAY_DEF{};
    // Set before the test for a missing object: a definition without a part is all zeros with two
    // empty strings, not null pointers.
    out->format = out->expression = "";
    if (!o)
        return;
    out->text_colour = static_cast<unsigned long>(part_number(s, o, 8));
    out->back_colour = static_cast<unsigned long>(part_number(s, o, 9));
    out->back_mode = static_cast<short>(part_number(s, o, 10));
    out->autosize = part_number(s, o, 13);
    long alignment = part_number(s, o, 11);
    // The same rule as Filler::enumerated, written out because a part object has no filler.
    if (alignment < 0 || alignment > 2) {
        ob_set_int_field(s, o, 11, 0);
        alignment = 0;
    }
    out->alignment = alignment;
    font_group(s, o, 0, &out->font);
    // Has to follow font_group, which clears the whole font description first and would wipe the
    // angle out.
    out->font.lfEscapement = part_number(s, o, 14);
    out->format = part_text(s, o, 12);
    out->expression = part_text(s, o, 15);
}

void graph_axis_def(obthis* s, OB_RTINST* o, BGR_AXIS_DEF* out)
{
    *out = BGR_AXIS_DEF{};
    out->label = "";
    // Passing no object gives both display definitions their defaults, so an axis that is missing
    // still ends up with valid strings.
    graph_display_def(s, nullptr, &out->text);
    graph_display_def(s, nullptr, &out->label_display);
    if (!o)
        return;
    out->label = part_text(s, o, 0);
    out->auto_scale = part_number(s, o, 1);
    double* bounds[3] = {&out->minimum, &out->maximum, &out->round_to};
    // Fields 2, 3 and 4 fill minimum, maximum and round_to in that order; a null field gives 0.0.
    for (unsigned long k = 0; k < 3; ++k) {
        OT_DATA_NODE* node = ob_get_field_data(s, o, 2 + k);
        *bounds[k] = node && !ot_node_is_null(node) ? ot_get_double_value(s, node) : 0.0;
    }
    out->major_divisions = static_cast<short>(part_number(s, o, 5));
    out->minor_divisions = static_cast<short>(part_number(s, o, 6));
    // Fields 7 to 18, up to the two display objects in fields 19 and 20.
    for (unsigned long k = 0; k < 12; ++k)
        out->styles[k] = part_number(s, o, 7 + k);
    // These replace the defaults set above. A missing display object gives the same defaults
    // again.
    graph_display_def(s, ob_get_inst_field(s, o, 19), &out->text);
    graph_display_def(s, ob_get_inst_field(s, o, 20), &out->label_display);
    out->data_type = part_number(s, o, 21);
    out->round_to_unit = part_number(s, o, 22);
    out->label_every_n = static_cast<short>(part_number(s, o, 23));
    PSH_TIME* times[2] = {&out->min_time, &out->max_time};
    for (unsigned long k = 0; k < 2; ++k) {
        OT_DATA_NODE* node = ob_get_field_data(s, o, 24 + k);
        // The value is copied as a time structure, so the type must lie between OT_TYPE_DATE and
        // OT_TYPE_DATETIME and the node must have data. Otherwise the time stays zero.
        if (node && !ot_node_is_null(node) && node->type >= OT_TYPE_DATE && node->type <= OT_TYPE_DATETIME &&
            ot_node_ptr(node))
            *times[k] = *static_cast<const PSH_TIME*>(ot_node_ptr(node));
    }
}

}  // namespace qw::windows

using namespace qw::windows;

QW_EXTERN_C_BEGIN

long QWAPI FN_FieldFill(obthis* s, CTLDATA* record)
{
    if (!s || !record || !record->object)
        return 0;
    // Set before the fill functions run, as the edit mask reads its increment through the record's
    // session and not through the filler.
    record->session = s;
    Filler f(s, record);
    // Only the low 16 bits name the class; anything above them is ignored, as in the other tests
    // of class_code.
    const auto code = static_cast<unsigned short>(record->class_code & 0xFFFF);
    switch (code) {
    case FN_CLASS_WINDOW: fill_window(f, record); break;
    case FN_CLASS_USER_OBJECT: fill_user_object(f, record); break;
    case FN_CLASS_STATIC_TEXT:
    case FN_CLASS_STATIC_HYPERLINK: fill_static_text(f, code); break;
    case FN_CLASS_CHECK_BOX: fill_check_box(f, record); break;
    case FN_CLASS_COMMAND_BUTTON:
    case FN_CLASS_PICTURE_BUTTON: fill_command_button(f, record, code); break;
    case FN_CLASS_RADIO_BUTTON: fill_radio_button(f, record); break;
    case FN_CLASS_GROUP_BOX: fill_group_box(f); break;
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK: fill_picture(f, code); break;
    case FN_CLASS_SINGLE_LINE_EDIT: fill_single_line_edit(f, record); break;
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_EDIT_MASK: fill_multi_line_edit(f, record, code); break;
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX: fill_list_box(f, record, code); break;
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST: fill_drop_down(f, record, code); break;
    case FN_CLASS_HPROGRESS_BAR:
    case FN_CLASS_VPROGRESS_BAR: fill_progress(f, record, code == FN_CLASS_VPROGRESS_BAR); break;
    case FN_CLASS_HSCROLL_BAR:
    case FN_CLASS_VSCROLL_BAR: fill_scroll(f, code == FN_CLASS_VSCROLL_BAR); break;
    case FN_CLASS_HTRACKBAR:
    case FN_CLASS_VTRACKBAR: fill_trackbar(f, record, code == FN_CLASS_VTRACKBAR); break;
    case FN_CLASS_LINE: fill_line(f); break;
    case FN_CLASS_OVAL:
    case FN_CLASS_RECTANGLE: fill_shape(f, false); break;
    case FN_CLASS_ROUND_RECTANGLE: fill_shape(f, true); break;
    case FN_CLASS_MDI_CLIENT: fill_mdi_client(f, record); break;
    case FN_CLASS_LIST_VIEW: fill_list_view(f, record); break;
    case FN_CLASS_TREE_VIEW: fill_tree_view(f, record); break;
    case FN_CLASS_TAB: fill_tab(f, record); break;
    case FN_CLASS_RICH_TEXT_EDIT: fill_rich_text(f, record); break;
    case FN_CLASS_OLE_CONTROL:
    case FN_CLASS_OLE_CUSTOM_CONTROL: fill_ole_control(f, record, code); break;
    case FN_CLASS_GRID_CONTROL: fill_grid_control(f, record); break;
    case FN_CLASS_DATA_STORE: fill_data_store(f, record); break;
    case FN_CLASS_GRAPH: fill_graph(f, record); break;
    // A class not listed gets nothing but its session pointer, and the answer is the same 0 as for
    // a failed fill.
    default: return 0;
    }
    // After a 0 the record may still hold a class name, class data and lists already made; they
    // stay the record's until FN_CtlFreeKindData.
    return f.ok() ? 1 : 0;
}

long QWAPI FN_FieldGetByClass(obthis* s, OB_RTINST* object, unsigned short class_code, CTLDATA* record)
{
    // The record is wiped, not released, so it must not own anything when it is passed in. It is
    // wiped even when the session or object is null and the answer is 0.
    if (!record)
        return 0;
    *record = CTLDATA{};
    record->class_code = class_code;
    record->object = object;
    return FN_FieldFill(s, record);
}

long QWAPI FN_FieldGetCtl(obthis* s, OB_RTINST* object, unsigned short class_code, CTLDATA* record)
{
    return FN_FieldGetByClass(s, object, class_code, record);
}

long QWAPI FN_FieldGetUO(obthis* s, OB_RTINST* object, CTLDATA* record)
{
    return FN_FieldGetByClass(s, object, FN_CLASS_USER_OBJECT, record);
}

long QWAPI FN_FieldGetWN(obthis* s, OB_RTINST* object, CTLDATA* record)
{
    return FN_FieldGetByClass(s, object, FN_CLASS_WINDOW, record);
}

void QWAPI FN_CtlFreeKindData(obthis* s, CTLDATA* record)
{
    if (!s || !record)
        return;
    // Null when the record was never filled or its class has no class data; free_word checks for
    // that.
    auto* words = static_cast<long*>(record->class_data);
    auto free_word = [&](unsigned k) {
        if (words && words[k]) {
            qwstg_fee(s->storage, reinterpret_cast<void*>(words[k]));
            // Set to 0 so that a word is not freed twice.
            words[k] = 0;
        }
    };
    switch (static_cast<unsigned short>(record->class_code & 0xFFFF)) {
    case FN_CLASS_LIST_BOX:
    case FN_CLASS_PICTURE_LIST_BOX:
        // Word 0 is the tab-stop list of the list boxes. The drop-down lists enter below it
        // because their word 0 is the text limit, a number that must not be freed; from word 1 on
        // the classes agree.
        free_word(0);
        [[fallthrough]];
    case FN_CLASS_DROPDOWN_LIST:
    case FN_CLASS_DROPDOWN_PICTURE_LIST:
        free_word(1);
        free_word(2);
        free_word(3);
        // Skipped when there is no run-time data, as during a refill, so the image list survives
        // that.
        if (auto* run = static_cast<long*>(record->runtime_data); run && run[0]) {
            QWImageList_Destroy(reinterpret_cast<QWImageList>(run[0]));
            run[0] = 0;
        }
        break;
    case FN_CLASS_MULTILINE_EDIT:
    case FN_CLASS_EDIT_MASK: free_word(1); break;
    case FN_CLASS_DATA_STORE:
        qwstg_fee(s->storage, record->text);
        record->text = nullptr;
        break;
    case FN_CLASS_PICTURE:
    case FN_CLASS_PICTURE_HYPERLINK:
    case FN_CLASS_GRAPH:
    case FN_CLASS_OLE_CONTROL:
    // Called while the class data and run-time data still exist; both are freed at the end of this
    // function.
    case FN_CLASS_OLE_CUSTOM_CONTROL: FN_CtlFreePicture(s, record); break;
    case FN_CLASS_USER_OBJECT:
        if (auto* run = static_cast<long*>(record->runtime_data); run && run[FN_UO_EXTERNAL_MODULE]) {
            FreeLibrary(reinterpret_cast<HMODULE>(run[FN_UO_EXTERNAL_MODULE]));
            run[FN_UO_EXTERNAL_MODULE] = 0;
        }
        break;
    case FN_CLASS_LIST_VIEW:
        // The words fill_list_view gives to its string and index lists. The two tables have to be
        // changed together.
        for (unsigned k : {2u, 3u, 4u, 8u, 12u})
            free_word(k);
        break;
    case FN_CLASS_TREE_VIEW:
        free_word(2);
        free_word(6);
        if (auto* run = static_cast<long*>(record->runtime_data)) {
            for (unsigned k : {1u, 3u})
                if (run[k]) {
                    qwstg_fee(s->storage, reinterpret_cast<void*>(run[k]));
                    run[k] = 0;
                }
            for (unsigned k : {4u, 5u})
                if (run[k]) {
                    QWImageList_Destroy(reinterpret_cast<QWImageList>(run[k]));
                    run[k] = 0;
                }
        }
        break;
    default: break;
    }
    // Shared by all classes and last on purpose: the cases above still read list pointers and
    // handles from these blocks. The members become null, so a later fill starts from an empty
    // record.
    qwstg_fee(s->storage, record->class_name);
    record->class_name = nullptr;
    qwstg_fee(s->storage, record->class_data);
    record->class_data = nullptr;
    qwstg_fee(s->storage, record->runtime_data);
    record->runtime_data = nullptr;
}

long QWAPI FN_FieldRefill(obthis* s, CTLDATA* record)
{
    if (!s || !record)
        return 0;
    // The run-time data survives the refill; everything else the fill writes is made anew.
    void* runtime = record->runtime_data;
    // Hidden from both calls that follow: the release does not see its handles and image lists,
    // and the fill, finding null, makes a new block as for a first fill.
    record->runtime_data = nullptr;
    FN_CtlFreeKindData(s, record);
    const long known = FN_FieldFill(s, record);
    // A record that had run-time data gets it back and the new block is freed. One that had none
    // keeps the new block. This happens whether or not the fill succeeded, so live handles are not
    // lost on failure.
    if (runtime) {
        qwstg_fee(s->storage, record->runtime_data);
        record->runtime_data = runtime;
    }
    return known;
}

QW_EXTERN_C_END
