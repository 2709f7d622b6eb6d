/* The fixed choice lists that tools show in combo boxes: one table of rows {first string id, last
 * string id, key}, the texts being string resources of qwcore. */
#include <stdio.h>
#include <string.h>
#include <string>
#include "database/dbi/internal.h"

namespace {

struct ChoiceRow {
    long first, last, key;
};
constexpr ChoiceRow kChoices[] = {
    {20, 21, 6604}, {20, 21, 6609}, {20, 21, 6614}, {20, 21, 6619}, {20, 21, 6624},
    {20, 21, 6629}, {20, 21, 6634}, {20, 21, 6639}, {20, 21, 6112}, {23, 24, 6109},
    {23, 25, 6116}, {23, 25, 6110}, {26, 28, 6113}, {80, 84, 6902}, {130, 135, 113},
};

const ChoiceRow* row_of(long key)
{
    for (const ChoiceRow& row : kChoices)
        if (row.key == key)
            return &row;
    return nullptr;
}

/* A text of the row, at most 38 characters. */
std::string choice(long id)
{
    char buffer[39];
    return qw::dbi::message_text(id, buffer, sizeof buffer);
}

} // namespace

long QWAPI DBI_ComboList(long key, HWND dialog)
{
    if (const ChoiceRow* row = row_of(key))
        for (long id = row->first; id <= row->last; ++id)
            SendDlgItemMessageA(dialog, static_cast<int>(key), CB_ADDSTRING, 0,
                                reinterpret_cast<LPARAM>(choice(id).c_str()));
    return 0;
}

shlist* QWAPI DBI_BuildComboList(qwstg_context* storage, long key)
{
    const ChoiceRow* row = row_of(key);
    if (row == nullptr || storage == nullptr)
        return nullptr;
    shlist* list = shlist_new(storage, nullptr);
    for (long id = row->first; list && id <= row->last; ++id)
        shlist_insert(list, qwstg_strdup(storage, choice(id).c_str(), nullptr));
    return list;
}

HRESULT QWAPI DBI_DataTypeListString(long key, char** text)
{
    if (text == nullptr)
        return E_FAIL;
    *text = nullptr;
    const ChoiceRow* row = row_of(key);
    if (row == nullptr)
        return S_OK;
    std::string items;
    for (long id = row->first; id <= row->last; ++id) {
        if (id > row->first) items += '|';
        items += choice(id);
    }
    char head[32];
    snprintf(head, sizeof head, "Count=%ld\tItems=", row->last - row->first + 1);
    std::string all = head + items;
    *text = static_cast<char*>(QwHeap_malloc(all.size() + 1));
    if (*text != nullptr)
        memcpy(*text, all.c_str(), all.size() + 1);
    return S_OK;
}

long QWAPI DBI_FindComboString(long key, long string_id, HWND dialog)
{
    const ChoiceRow* row = row_of(key);
    if (row == nullptr)
        return 0;
    if (string_id < row->first || string_id > row->last) {
        SendDlgItemMessageA(dialog, static_cast<int>(key), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
        return 0;
    }
    static char text[39];
    qw::dbi::copy_text(text, sizeof text, choice(string_id).c_str());
    LRESULT at = SendDlgItemMessageA(dialog, static_cast<int>(key), CB_FINDSTRING, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text));
    if (at != CB_ERR)
        SendDlgItemMessageA(dialog, static_cast<int>(key), CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    return 0;
}

HRESULT QWAPI DBI_FindComboListString(long key, long string_id, char** text)
{
    if (text == nullptr)
        return E_INVALIDARG;
    *text = nullptr;
    const ChoiceRow* row = row_of(key);
    if (row == nullptr)
        return E_FAIL;
    if (string_id >= row->first && string_id <= row->last) {
        *text = static_cast<char*>(QwHeap_malloc(40));
        if (*text != nullptr)
            qw::dbi::copy_text(*text, 40, choice(string_id).c_str());
    }
    return S_OK;
}

long QWAPI DBI_MatchCombo(long key, HWND dialog, long* string_id)
{
    if (string_id == nullptr)
        return 0;
    *string_id = 0;
    const ChoiceRow* row = row_of(key);
    if (row == nullptr)
        return 0;
    LRESULT selected = SendDlgItemMessageA(dialog, static_cast<int>(key), CB_GETCURSEL, 0, 0);
    if (selected == CB_ERR)
        return 0;
    LRESULT length = SendDlgItemMessageA(dialog, static_cast<int>(key), CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0);
    if (length == CB_ERR || length > 255)
        return 0;
    char text[256];
    SendDlgItemMessageA(dialog, static_cast<int>(key), CB_GETLBTEXT, static_cast<WPARAM>(selected),
                        reinterpret_cast<LPARAM>(text));
    return DBI_MatchString(key, text, string_id);
}

long QWAPI DBI_MatchString(long key, const char* text, long* string_id)
{
    if (string_id == nullptr)
        return 0;
    *string_id = 0;
    const ChoiceRow* row = row_of(key);
    if (row == nullptr || text == nullptr)
        return 0;
    for (long id = row->first; id <= row->last; ++id)
        if (choice(id) == text) {
            *string_id = id;
            break;
        }
    return 0;
}
