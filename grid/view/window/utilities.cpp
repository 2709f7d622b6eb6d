/* Engine utilities shared by the presentation and other grid subsystems: temporary file names,
 * whole-file reading and writing, dialog help (through the help row, which tests exchange), the
 * edit form of a compiled date/time mask, the crosstab's source names as column names (through
 * the authoring rows), the copy-on-write of an attribute value, a font attribute
 * block as a LOGFONT, the edit-style flags of a cell in query mode, and the holder of a string
 * value. Each works on the grid's records and storage and keeps no state. Relies on the
 * foundation's files, the evaluator's attribute readers and the runtime's string values. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "foundation/foundation.h"
#include "foundation/services.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "values/formats.h"
#include "values/values.h"

namespace {

constexpr uint32_t kViewQueryMode = 0x2;
constexpr uint32_t kViewPreview = 0x1000;
constexpr uint32_t kView2StoredDpi = 0x40000;
constexpr uint32_t kView2QueryWindows = 0x40000000;
constexpr uint32_t kEditDropDownList = 2;
constexpr uint32_t kEditDisplayOnly = 0x200000;
constexpr uint32_t kEditAutoScroll = 0x08000001;
// lfFaceName holds 32 bytes, so 31 characters leave room for the terminator.
constexpr size_t kFaceMax = 31;
constexpr unsigned char kFractionDigits = 6;

// Gives the edit style that the object's column part refers to by index, or null when the object
// or its part is missing. The kind is not tested here, so the object passed must be one whose part
// is a column's.
RF_EDIT_STYLE* styleEntry(RF_INSTANCE* inst, RF_GOB* object)
{
    auto* part = object ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
    return part ? rfEditStyleAt(inst, part->edit_style_index) : nullptr;
}

// An edit style, when the column has one, decides alone: its flags replace the part's own
// edit_flags and are not merged with them. With neither a style nor a part the answer is 0.
uint32_t entryFlags(RF_INSTANCE* inst, RF_GOB* object)
{
    if (RF_EDIT_STYLE* entry = styleEntry(inst, object))
        return entry->flags;
    auto* part = object ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
    return part ? part->edit_flags : 0;
}

// The kind is tested before the cast, because only a column's part has column_options; an object
// of another kind simply answers false.
bool overridesCriteria(RF_GOB* object)
{
    auto* part = object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
    return part && (part->column_options & RF_COLOPT_CRITERIA_OVERRIDE);
}

// Turns the current position in the tab order into a column number: current_column is an index
// into tab_columns, not a column number itself. The answer is -1 when no column is current or the
// object there has no part.
int currentColumnNumber(RF_INSTANCE* inst)
{
    RF_DEFINITION* def = inst->definition;
    if (!def || def->current_column < 0 || !def->tab_columns)
        return -1;
    RF_GOB* object = def->tab_columns[def->current_column];
    return object && object->part ? static_cast<RF_GOB_COLUMN*>(object->part)->column : -1;
}

bool queryMode(const RF_INSTANCE* inst) { return inst->view_flags & kViewQueryMode; }
bool queryWindows(const RF_INSTANCE* inst) { return inst->view_flags2 & kView2QueryWindows; }

// A constant is read straight from raw_value; the evaluator is called only for a value that is
// dynamic or still has an expression. A missing attribute counts as 0, so callers need no null
// test of their own.
int32_t numeric(RF_INSTANCE* inst, RF_ATTR_VALUE* attr)
{
    if (!attr)
        return 0;
    return attr->dynamic || attr->expr ? rfEvalNumericAttr(inst, attr) : attr->raw_value;
}

} // namespace

// The name returned is a copy in the grid's storage. It is an empty string, not null, when the
// folder cannot be had, the path is too long, or the creation fails for a reason other than a name
// already taken; callers must test for that.
char* rfTempFileName(RF_INSTANCE* inst)
{
    /* GetTempFileNameA keeps only three letters of a prefix: the name "QWRF<hex>.tmp" is made here,
     * and the file created empty so that the name stays ours */
    char folder[MAX_PATH] = {};
    char name[MAX_PATH] = {};
    // GetTempPathA answers 0 on failure and the size it needs when the buffer is too small, so
    // only a value between the two means that folder was filled.
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n > 0 && n < sizeof folder) {
        // The search starts at the low 16 bits of the tick count and wraps round: from 0xFFFE it
        // goes on to 0xFFFF, 0x0000, 0x0001. The 0x10000 tries thus go through each four-digit
        // number once.
        unsigned unique = GetTickCount() & 0xFFFF;
        for (int tries = 0; tries < 0x10000; ++tries, unique = (unique + 1) & 0xFFFF) {
            // snprintf returns the length the full text would have had, so a result of at least
            // the buffer's size means the name was cut off. A cut name is given up, since it would
            // stand for some other file.
            if (snprintf(name, sizeof name, "%sQWRF%04X.tmp", folder, unique) >= static_cast<int>(sizeof name)) {
                name[0] = 0;
                break;
            }
            // CREATE_NEW fails when the file exists, so the test for a free name and the taking of
            // it are one step, and no other process can take the name in between.
            HANDLE file = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                CloseHandle(file);
                break;
            }
            // Only a name already taken is worth another number. An error such as a folder that
            // cannot be written would come back for each of the remaining tries.
            if (GetLastError() != ERROR_FILE_EXISTS) {
                name[0] = 0;
                break;
            }
        }
    }
    return qwstg_strdup(inst->stg, name, inst->stg_pool);
}

// The path is converted to the ANSI code page, because the storage library's remove takes a
// multibyte name. A null path or a failed conversion answers 0 without calling it.
int rfRemoveFileW(RF_INSTANCE*, const wchar_t* path)
{
    if (!path)
        return 0;
    /* the multibyte form takes what the conversion says it needs, however long the path */
    int size = WideCharToMultiByte(CP_ACP, 0, path, -1, nullptr, 0, nullptr, nullptr);
    // The length -1 makes the conversion include the terminator, so size counts it and the buffer
    // needs no extra byte.
    if (size <= 0)
        return 0;
    std::vector<char> bytes(static_cast<size_t>(size), 0);
    WideCharToMultiByte(CP_ACP, 0, path, -1, bytes.data(), size, nullptr, nullptr);
    return qwstg_remove_imp(bytes.data());
}

// Returns a block that starts with the size in four bytes, followed by the contents: a file of 10
// bytes gives a block of 14 with 10 at its front. Null stands for an empty file as well as for a
// failed open, allocation or read, so the caller cannot tell these apart. The block comes from the
// grid's storage and the caller frees it.
void* rfReadWholeFile(RF_INSTANCE* inst, const char* path)
{
    OS_FILE file{};
    if (!osFileOpenRead(inst->stg, inst->stg_pool, &file, path, 0))
        return nullptr;
    unsigned long size = osFileSize(&file);
    void* block = nullptr;
    if (size > 0) {
        block = qwstg_alc(inst->stg, size + 4, inst->stg_pool);
        if (block) {
            memcpy(block, &size, 4);
            // A short read frees the block, so a caller never gets a size that promises more bytes
            // than were read.
            if (osFileRead(&file, static_cast<char*>(block) + 4, size) != static_cast<long>(size)) {
                qwstg_fee(inst->stg, block);
                block = nullptr;
            }
        }
    }
    osFileClose(&file, 0);
    return block;
}

// Answers 1 only when the whole count was written and the close succeeded too, as a close can
// still report a failure.
int16_t rfWriteWholeFile(RF_INSTANCE* inst, const char* path, const void* data, unsigned long count)
{
    OS_FILE file{};
    if (!osFileOpenNew(inst->stg, inst->stg_pool, &file, path, 0))
        return 0;
    bool written = osFileWrite(&file, data, count) == static_cast<long>(count);
    // The close stands first in the condition so that it runs even after a failed write; the other
    // way round, && would skip it and leave the file open.
    return osFileClose(&file, written ? 1 : 0) && written ? 1 : 0;
}

// Asks for help with the given topic, or with the grid's own help_typeid when the topic is null.
// The answer is 0, with nothing shown, when the grid has no help file or no help hook is set.
long rfDialogHelp(RF_INSTANCE* inst, const char* topic)
{
    if (!inst || !inst->help_file || !*inst->help_file || !rfViewHooks().win_help)
        return 0;
    HWND owner = inst->hwnd ? rfTopLevelParent(inst->hwnd, 0) : nullptr;
    const char* text = topic ? topic : inst->help_typeid;
    switch (inst->help_command) {
    // The topic is taken as a number here; text that does not start with digits gives 0 from atol,
    // the same as no topic.
    case 1: return rfViewHooks().win_help(owner, inst->help_file, HELP_CONTEXT, text ? atol(text) : 0);
    case 2: return rfViewHooks().win_help(owner, inst->help_file, HELP_KEY, reinterpret_cast<ULONG_PTR>(text ? text : ""));
    default: return rfViewHooks().win_help(owner, inst->help_file, HELP_CONTENTS, 0);
    }
}

// Rewrites the compiled mask in place, one byte for one byte, so its length and the buffer stay as
// they are. The codes of one date part, short, long or by name, end as a single code. The answer
// is 1 when at least one byte changed and 0 for a null mask or one already in this form.
int rfDateMaskEditForm(char* mask)
{
    if (!mask)
        return 0;
    int changed = 0;
    auto* p = reinterpret_cast<unsigned char*>(mask);
    // Counts as a change only when the byte differs, so a fraction that already has the wanted
    // number of digits leaves the answer at 0.
    auto rewrite = [&](unsigned char to) {
        if (*p != to) {
            *p = to;
            changed = 1;
        }
    };
    for (; *p; ++p) {
        switch (*p) {
        case SHFMT_DT_MONTH: case SHFMT_DT_MONTH_ABBR: case SHFMT_DT_MONTH_NAME: rewrite(SHFMT_DT_MONTH2); break;
        case SHFMT_DT_DAY: case SHFMT_DT_DAY_ABBR: case SHFMT_DT_DAY_NAME: rewrite(SHFMT_DT_DAY2); break;
        case SHFMT_DT_YEAR2: rewrite(SHFMT_DT_YEAR4); break;
        case SHFMT_DT_HOUR: case SHFMT_DT_HOUR12: case SHFMT_DT_HOUR12_2: rewrite(SHFMT_DT_HOUR2); break;
        case SHFMT_DT_MINUTE: rewrite(SHFMT_DT_MINUTE2); break;
        case SHFMT_DT_SECOND: rewrite(SHFMT_DT_SECOND2); break;
        case SHFMT_COLOUR_BEGIN:
            /* a colour section stays as it is */
            while (p[1] && *p != SHFMT_COLOUR_END)
                ++p;
            break;
        case SHFMT_DT_FRACTION:
            // The byte after the fraction code is its digit count, not a code. Stepping onto it
            // here sets it and also keeps the loop from reading it as a code of its own. A
            // fraction code at the very end has no count to set.
            if (p[1]) {
                ++p;
                rewrite(kFractionDigits);
            }
            break;
        default:
            // The am/pm codes follow one another, so a range test covers them all. The marker
            // becomes a blank instead of being taken out, which keeps the mask's length.
            if (*p >= SHFMT_DT_AMPM_UPPER && *p <= SHFMT_DT_AP_LOWER)
                rewrite(' ');
            break;
        }
    }
    return changed;
}

// Gives the grid's columns the names in the hook's list, in the list's order, either all of them
// or none. The answer is 1 only when the names were handed over.
int rfSetCrosstabSourceNames(RF_INSTANCE* inst)
{
    const RF_VIEW_HOOKS& rows = rfViewHooks();
    // Both hooks are required before the list is asked for, since a list fetched without the means
    // to delete it could not be given back.
    if (!inst || !inst->definition || !rows.crosstab_source_list || !rows.delete_crosstab_source_list)
        return 0;
    shlist* list = rows.crosstab_source_list(inst);
    if (!list)
        return 0;
    RF_DEFINITION* def = inst->definition;
    int handed = 0;
    /* columns are numbered from 1: column_limit is their count + 1 */
    if (def->columns && shlist_get_count(list) == def->column_limit - 1) {
        /* every copy made first, so that running out of memory changes no column */
        std::vector<char*> copies;
        bool ok = true;
        for (void* name = shlist_get_first(list); ok && name; name = shlist_get_next(list)) {
            char* copy = qwstg_strdup(inst->stg, static_cast<const char*>(name), inst->stg_pool);
            ok = copy != nullptr;
            if (ok) {
                fjstrlwr(copy); /* column names are kept in lower case, as the compiler keeps them */
                copies.push_back(copy);
            }
        }
        for (size_t i = 0; i < copies.size(); i++) {
            // The column takes over the copy and its old name is freed: copies[0] goes to column
            // 1, copies[1] to column 2. After a failed copy the same loop frees those already
            // made, so none is lost.
            if (ok) {
                RF_COLUMN& col = def->columns[i + 1];
                qwstg_fee(inst->stg, col.name);
                col.name = copies[i];
            } else {
                qwstg_fee(inst->stg, copies[i]);
            }
        }
        handed = ok ? 1 : 0;
    }
    // Safe to delete in both outcomes, because the columns hold copies and never point into the
    // list.
    rows.delete_crosstab_source_list(inst, list);
    return handed;
}

// Gives the slot a record of its own with the axis asked for, so that a later change does not
// reach others sharing the old one. When memory runs out the slot keeps pointing at the shared
// record, so a caller that must not change it has to compare the slot before and after.
void rfDetachAttrValue(RF_INSTANCE* inst, RF_ATTR_VALUE** slot, uint16_t axis)
{
    RF_ATTR_VALUE* old = *slot;
    if (!old)
        return;
    auto* copy = static_cast<RF_ATTR_VALUE*>(qwstg_alc(inst->stg, sizeof(RF_ATTR_VALUE), inst->stg_pool));
    if (!copy)
        return;
    // Fields not copied below start as zero, dynamic and expr among them, so numeric() reads such
    // a copy from raw_value.
    memset(copy, 0, sizeof *copy);
    copy->code = old->code;
    if (old->text)
        copy->text = qwstg_strdup(inst->stg, old->text, inst->stg_pool);
    copy->value = old->value;
    copy->raw_value = old->raw_value;
    copy->axis = axis;
    *slot = copy; /* the old record stays with its other owners */
}

// Fills the LOGFONT from the font's attributes, evaluating each as needed. The answer is 1 when a
// listed attribute is still dynamic, so the font may differ from row to row and must not be kept
// as constant. A null font gives a zeroed structure and 0.
int rfFontAttrToLogFont(RF_INSTANCE* inst, RF_FONT_ATTRS* font, LOGFONTA* out, HDC dc)
{
    memset(out, 0, sizeof *out);
    if (!font)
        return 0;
    out->lfCharSet = static_cast<BYTE>(numeric(inst, font->charset));
    const char* face = font->face ? rfEvalStringAttr(inst, font->face) : nullptr;
    if (face) {
        strncpy(out->lfFaceName, face, kFaceMax);
        out->lfFaceName[kFaceMax] = 0;
    }
    int32_t family = numeric(inst, font->family);
    // Windows keeps the family in the high four bits and the pitch in the low two. Family 2
    // becomes 0x20 (FF_SWISS), and with pitch 2 (VARIABLE_PITCH) the byte is 0x22. Values out of
    // range leave their bits at 0, the "don't care" setting.
    out->lfPitchAndFamily = static_cast<BYTE>(family >= 1 && family <= 5 ? family << 4 : 0);
    int32_t pitch = numeric(inst, font->pitch);
    if (pitch == 1 || pitch == 2)
        out->lfPitchAndFamily |= static_cast<BYTE>(pitch);
    int32_t height = numeric(inst, font->height);
    // The sign tells the unit: zero or more is in the grid's own units, a negative height is in
    // points.
    if (height >= 0) {
        out->lfHeight = rfUnitsToDeviceY(inst, height);
    } else {
        int dpi = (inst->view_flags2 & kView2StoredDpi) ? inst->screen_dpi_y : (dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96);
        // Points become pixels at 72 points to the inch: -10 at 96 dpi gives -13, and the sign
        // stays because a negative lfHeight means character height without the leading. A zoom of
        // 150 makes it -19, and a further print zoom of 50 in preview makes it -9, each step
        // cutting towards zero. A percentage of 0 means no zoom, not a height of 0.
        long pixels = -MulDiv(-height, dpi, 72);
        if (inst->zoom_percent)
            pixels = pixels * inst->zoom_percent / 100;
        if ((inst->view_flags & kViewPreview) && inst->print_zoom_percent)
            pixels = pixels * inst->print_zoom_percent / 100;
        out->lfHeight = pixels;
    }
    out->lfItalic = static_cast<BYTE>(numeric(inst, font->italic));
    out->lfStrikeOut = static_cast<BYTE>(numeric(inst, font->strikethrough));
    out->lfUnderline = static_cast<BYTE>(numeric(inst, font->underline));
    out->lfWeight = static_cast<int16_t>(numeric(inst, font->weight));
    out->lfWidth = static_cast<int16_t>(numeric(inst, font->width));
    out->lfOrientation = static_cast<int16_t>(numeric(inst, font->orientation));
    out->lfEscapement = static_cast<int16_t>(numeric(inst, font->escapement));
    /* read after evaluation, which clears the flag of a constant */
    int dynamic = 0;
    for (RF_ATTR_VALUE* a : {font->height, font->width, font->weight, font->italic, font->underline,
                             font->strikethrough, font->pitch, font->family, font->face, font->orientation,
                             font->escapement})
        if (a && a->dynamic)
            dynamic = 1;
    return dynamic;
}

// Gives the flags for a cell at a stated row and column. In query mode row 0 with query windows is
// the line of criteria: the current column gets a drop-down and the others are only shown.
// Elsewhere a column that overrides the criteria, or a grid without query windows, gets a plain
// scrolling edit. Outside query mode, or with no current column, the column's own flags hold.
uint32_t rfControlEditFlags(RF_INSTANCE* inst, int32_t row, int column, RF_GOB* object)
{
    int current = currentColumnNumber(inst);
    if (current >= 0 && queryMode(inst)) {
        if (row == 0 && queryWindows(inst))
            return column == current ? kEditDropDownList : kEditDisplayOnly;
        if (overridesCriteria(object) || !queryWindows(inst))
            return kEditAutoScroll;
    }
    return entryFlags(inst, object);
}

// Answers for the grid's current row, not for a row passed in as rfControlEditFlags does. Unlike
// there, a query grid without query windows gets the column's own flags unless the column
// overrides the criteria.
uint32_t rfColumnEditFlags(RF_INSTANCE* inst, RF_GOB* object)
{
    if (!object)
        return 0;
    if (queryMode(inst)) {
        // Without a definition the row is -1, which cannot be mistaken for the criteria line at
        // row 0.
        int32_t row = inst->definition ? inst->definition->current_row : -1;
        if (row == 0 && queryWindows(inst))
            return kEditDropDownList;
        if (overridesCriteria(object))
            return kEditAutoScroll;
    }
    return entryFlags(inst, object);
}

// Uses the same two tests as rfColumnEditFlags, so a column is said to use a query window exactly
// when that method gives it query flags. A change to one must be made in the other.
int rfUsesQueryWindow(RF_INSTANCE* inst, RF_GOB* object)
{
    if (!queryMode(inst))
        return 0;
    int32_t row = inst->definition ? inst->definition->current_row : -1;
    if (row == 0 && queryWindows(inst))
        return 1;
    return overridesCriteria(object) ? 1 : 0;
}

// Anything that cannot be judged, such as an object that is no column or a grid without
// definition, counts as read-only. In query mode only the database column matters; the
// display-only flag and the protect attribute are not asked, so a protected column can still take
// a criterion.
int rfColumnReadOnly(RF_INSTANCE* inst, RF_GOB* object)
{
    auto* part = object && object->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(object->part) : nullptr;
    RF_DEFINITION* def = inst->definition;
    if (!part || !def)
        return 1;
    if (queryMode(inst)) {
        /* a criterion names the column in the select: a column of none, or of a blob, takes none */
        if (part->column < 1 || part->column >= def->column_limit)
            return 1;
        const RF_COLUMN& column = def->columns[part->column];
        const bool blob = column.coltype == RF_COLTYPE_BLOB || column.coltype == RF_COLTYPE_BLOB_UNTYPED;
        return blob || !column.db_name || !*column.db_name ? 1 : 0;
    }
    const uint32_t flags = entryFlags(inst, object);
    // The display-only bit counts only for styles of the edit kind, hence the test of the kind
    // first.
    if ((flags & RF_EDIT_KIND_MASK) == RF_EDIT_EDIT && (flags & kEditDisplayOnly))
        return 1;
    return part->protect && rfAttrForRow(inst, part->protect) != 0 ? 1 : 0;
}

// Puts a new string in the holder and releases the one it held. The holder must be initialised, as
// its old pointer is released when not null. A failed creation leaves it empty, not with its
// former text.
RF_STRING_HOLDER* rfCreateStringObject(RF_STRING_HOLDER* holder, const char* text)
{
    if (!holder)
        return nullptr;
    // The new string is made before the old one is released, so the text may point into the string
    // the holder has now.
    StringValue* made = nullptr;
    if (FAILED(CreateString(text, &made)))
        made = nullptr;
    if (holder->string)
        holder->string->Release();
    holder->string = made;
    return holder;
}

const char* rfStringObjectText(const RF_STRING_HOLDER* holder)
{
    const char* text = nullptr;
    if (!holder || !holder->string || FAILED(holder->string->GetText(&text)))
        return nullptr;
    return text;
}

// Appends other's string to the holder's, then lets result share the outcome. A failed joining
// leaves both the holder and result empty; with a null holder, result comes back unchanged.
RF_STRING_HOLDER* rfStringObjectAppend(RF_STRING_HOLDER* holder, RF_STRING_HOLDER* result, RF_STRING_HOLDER* other)
{
    if (!holder)
        return result;
    StringValue* tail = other ? other->string : nullptr;
    if (holder->string && tail) {
        StringValue* joined = nullptr;
        if (FAILED(holder->string->Concatenate(tail, &joined)))
            joined = nullptr;
        holder->string->Release();
        holder->string = joined;
    } else if (!holder->string && tail) {
        // An empty holder takes the tail itself instead of a copy, so it needs a reference of its
        // own.
        tail->AddRef();
        holder->string = tail;
    }
    /* a held string followed by nothing is that string as it is */
    if (result && result != holder) {
        // The new reference is taken before the previous string is released. If result already
        // holds this same string, the other order could drop its last reference in between.
        StringValue* previous = result->string;
        if ((result->string = holder->string))
            result->string->AddRef();
        if (previous)
            previous->Release();
    }
    return result;
}
