// The list view's item records and their column texts: one text per item holding every column's
// part, separated by one tab; parts found, replaced, inserted and removed in place, the text grown
// with the session's storage. The tab search is multibyte-aware, so a tab byte inside a double-byte
// character is no separator.
// Relies on the session's storage, the interpreter's value release and the list view messages.
#include "builtins/controls/listview_texts.h"

#include <mbstring.h>
#include <string.h>

#include "foundation/foundation.h"
#include "interpreter/interpreter.h"

namespace qw::builtins::controls {

namespace {

constexpr char kTab = '\t';

const char* next_tab(const char* position)
{
    if (IsDBCS())
        return reinterpret_cast<const char*>(_mbschr(reinterpret_cast<const unsigned char*>(position), kTab));
    return strchr(position, kTab);
}

// The record's text grown to hold bytes bytes and its terminator; false when it cannot grow.
bool grow(obthis* s, FN_LVITEM_REC* record, size_t bytes)
{
    char* grown = static_cast<char*>(qwstg_realc(s->storage, record->text, bytes + 1, nullptr));
    if (!grown)
        return false;
    record->text = grown;
    return true;
}

}  // namespace

FN_LVITEM_REC* lv_item_new(obthis* s)
{
    auto* record = static_cast<FN_LVITEM_REC*>(qwstg_alc(s->storage, sizeof(FN_LVITEM_REC), nullptr));
    if (record) {
        record->data = {0, static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_FLAG_NULL), OT_TYPE_ANY};
        record->text = nullptr;
    }
    return record;
}

void lv_item_free(obthis* s, FN_LVITEM_REC* record)
{
    if (!s || !record)
        return;
    rtDataFree(s, &record->data);
    qwstg_fee(s->storage, record->text);
    qwstg_fee(s->storage, record);
}

const char* label_part_start(const char* text, long n)
{
    if (!text || n < 0)
        return nullptr;
    const char* p = text;
    for (long k = 0; k < n; ++k) {
        p = next_tab(p);
        if (!p)
            return nullptr;
        ++p;
    }
    return p;
}

const char* label_part_end(const char* position)
{
    const char* tab = next_tab(position);
    return tab ? tab : position + strlen(position);
}

long label_part_count(const char* text)
{
    if (!text)
        return 0;
    long count = 1;
    for (const char* p = next_tab(text); p; p = next_tab(p + 1))
        ++count;
    return count;
}

bool label_part(const char* text, long n, std::string& part)
{
    part.clear();
    const char* start = label_part_start(text, n);
    if (!start)
        return false;
    part.assign(start, label_part_end(start));
    return true;
}

bool label_set(obthis* s, FN_LVITEM_REC* record, const char* label, long columns)
{
    char* copy = qwstg_strdup(s->storage, label ? label : "", nullptr);
    if (!copy)
        return false;
    qwstg_fee(s->storage, record->text);
    record->text = copy;
    return label_pad(s, record, columns);
}

bool label_pad(obthis* s, FN_LVITEM_REC* record, long columns)
{
    if (!record->text && !label_set(s, record, "", 0))
        return false;
    const long missing = columns - label_part_count(record->text);
    if (missing <= 0)
        return true;
    const size_t length = strlen(record->text);
    if (!grow(s, record, length + static_cast<size_t>(missing)))
        return false;
    memset(record->text + length, kTab, static_cast<size_t>(missing));
    record->text[length + static_cast<size_t>(missing)] = 0;
    return true;
}

bool label_replace_part(obthis* s, FN_LVITEM_REC* record, long n, const char* text)
{
    const char* start = label_part_start(record->text, n);
    if (!start)
        return false;
    const size_t offset = static_cast<size_t>(start - record->text);
    const size_t old_length = static_cast<size_t>(label_part_end(start) - start);
    const size_t new_length = strlen(text ? text : "");
    const size_t total = strlen(record->text);
    if (new_length > old_length && !grow(s, record, total + new_length - old_length))
        return false;
    char* part = record->text + offset;
    memmove(part + new_length, part + old_length, total - offset - old_length + 1);
    memcpy(part, text ? text : "", new_length);
    return true;
}

bool label_insert_part(obthis* s, FN_LVITEM_REC* record, long n)
{
    if (!record->text && !label_set(s, record, "", 0))
        return false;
    const long parts = label_part_count(record->text);
    const char* at = n == parts ? record->text + strlen(record->text) : label_part_start(record->text, n);
    if (!at)
        return false;
    const size_t offset = static_cast<size_t>(at - record->text);
    const size_t total = strlen(record->text);
    if (!grow(s, record, total + 1))
        return false;
    char* p = record->text + offset;
    memmove(p + 1, p, total - offset + 1);
    *p = kTab;
    // Inserted before part n, the tab ends the new empty part; at the end it starts it.
    return true;
}

void label_remove_part(obthis* /*s*/, FN_LVITEM_REC* record, long n)
{
    char* start = const_cast<char*>(label_part_start(record->text, n));
    if (!start)
        return;
    char* end = const_cast<char*>(label_part_end(start));
    if (*end == kTab) {
        memmove(start, end + 1, strlen(end + 1) + 1);
    } else if (start != record->text) {
        start[-1] = 0;  // the last part goes with the tab before it
    } else {
        record->text[0] = 0;
    }
}

void label_keep_first(FN_LVITEM_REC* record)
{
    if (!record || !record->text)
        return;
    char* end = const_cast<char*>(label_part_end(record->text));
    *end = 0;
}

long lv_column_count(HWND list)
{
    long count = 0;
    for (;; ++count) {
        LVCOLUMNA column = {};
        column.mask = LVCF_SUBITEM;
        if (!SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&column)))
            return count;
    }
}

FN_LVITEM_REC* lv_record_at(HWND list, long position)
{
    if (!list || position < 0)
        return nullptr;
    LVITEMA item = {};
    item.mask = LVIF_PARAM;
    item.iItem = position;
    if (!SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<FN_LVITEM_REC*>(item.lParam);
}

}  // namespace qw::builtins::controls
