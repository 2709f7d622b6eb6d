/* What the engine's editing dialogs share: the per-run record behind a named window property, the
 * engine's message boxes and the button-face colours (see dialogs.h). */
#include "grid/authoring/dialogs.h"
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::authoring {

// Lets a dialog procedure reach a record it doesn't own, and gives the dialogs their message boxes
// and colours. attachRecord stores the record's address in a global block hung on the window,
// attachedRecord reads it back for each later message, and detachRecord frees the block but not
// the record. The record must therefore outlive the property.
HINSTANCE dialogModule()
{
    HINSTANCE module = rfEngineModule();
    return module ? module : GetModuleHandleA(nullptr);
}

bool attachRecord(HWND dialog, const char* property, void* record)
{
    // Sized for the pointer alone, so the record itself is never copied.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof record);
    if (!block)
        return false;
    if (auto* slot = static_cast<void**>(GlobalLock(block))) {
        *slot = record;
        GlobalUnlock(block);
    }
    // Once the property is set, the window holds the block until detachRecord; before that, a
    // failure must free it here.
    if (!SetPropA(dialog, property, block)) {
        GlobalFree(block);
        return false;
    }
    return true;
}

void* attachedRecord(HWND dialog, const char* property)
{
    HGLOBAL block = GetPropA(dialog, property);
    if (!block)
        return nullptr;
    void* record = nullptr;
    if (auto* slot = static_cast<void**>(GlobalLock(block))) {
        record = *slot;
        GlobalUnlock(block);
    }
    return record;
}

void detachRecord(HWND dialog, const char* property)
{
    // RemovePropA returns null when the property is already gone, so a second detach does nothing.
    if (HGLOBAL block = RemovePropA(dialog, property))
        GlobalFree(block);
}

char* messageText(RF_INSTANCE* grid, uint16_t number, const char* argument)
{
    return rfLoadMessageText(grid->stg, grid->stg_pool, number, nullptr, argument ? argument : "");
}

void showMessage(RF_INSTANCE* grid, const char* text, uint16_t caption_message)
{
    char* caption = grid->message_title ? nullptr : messageText(grid, caption_message);
    osMessageBox(text ? text : "", grid->message_title ? grid->message_title : caption ? caption : "",
                 MB_ICONEXCLAMATION | MB_TASKMODAL | MB_OK);
    if (caption)
        qwstg_fee(grid->stg, caption);
}

INT_PTR buttonFaceColour(HDC dc)
{
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<INT_PTR>(GetSysColorBrush(COLOR_BTNFACE));
}

} // namespace qw::grid::authoring
