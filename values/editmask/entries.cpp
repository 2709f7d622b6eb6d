// The QWE_ exports: each resolves its target (a "QWEDIT90" window or a live windowless context),
// calls the engine, shows the result in the window when there is one, and keeps every C++
// exception inside the module, answering 0 or null instead.
#include <new>

#include "controls/theme/theme.h"
#include "values/editmask/context.h"

using namespace qw::editmask;

namespace {

template <typename R, typename F>
R guarded(R failure, F&& body) {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

char* storage_string(EMC& emc, const std::string& text) {
    return qwstg_strdup(emc.storage, text.c_str(), emc.pool);
}

char* format_in(EMC& emc, const void* value, long* colour) {
    std::string out;
    if (!format_value(emc, value, out, colour))
        return nullptr;
    return storage_string(emc, out);
}

}  // namespace

extern "C" {

int QWAPI QWE_FmtSetMask(void* target, const char* mask, int kind) {
    return guarded(0, [&] {
        EMC* emc = context_of(target);
        if (!emc || !set_mask(*emc, mask, kind))
            return 0;
        show(*emc);
        return 1;
    });
}

void* QWAPI QWE_FmtGetData(void* target) {
    return guarded<void*>(nullptr, [&]() -> void* {
        EMC* emc = context_of(target);
        return emc ? get_value(*emc) : nullptr;
    });
}

int QWAPI QWE_FmtGetDataType(void* target) {
    return guarded(-1, [&] {
        EMC* emc = context_of(target);
        return emc ? emc->kind : -1;
    });
}

char* QWAPI QWE_FmtGetDataString(void* target) {
    return guarded<char*>(nullptr, [&]() -> char* {
        EMC* emc = context_of(target);
        return emc ? storage_string(*emc, data_text(*emc)) : nullptr;
    });
}

int QWAPI QWE_FmtSetDataString(void* target, const char* text) {
    return guarded(0, [&] {
        EMC* emc = context_of(target);
        if (!emc || !set_text_value(*emc, text))
            return 0;
        show(*emc);
        return 1;
    });
}

int QWAPI QWE_FmtSetData(void* target, const void* value) {
    return guarded(0, [&] {
        EMC* emc = context_of(target);
        if (!emc || !set_value(*emc, value))
            return 0;
        show(*emc);
        return 1;
    });
}

void* QWAPI QWE_FmtFormatData(void* target, const void* value) {
    return guarded<void*>(nullptr, [&]() -> void* {
        EMC* emc = context_of(target);
        if (!emc)
            return nullptr;
        long colour = 0;
        char* text = format_in(*emc, value, &colour);
        if (!text)
            return nullptr;
        auto* holder = static_cast<uint32_t*>(qwstg_alc(emc->storage, 16, emc->pool));
        if (!holder) {
            qwstg_fee(emc->storage, text);
            return nullptr;
        }
        holder[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(text));
        holder[1] = static_cast<uint32_t>(colour);
        holder[2] = holder[3] = 0;
        return holder;
    });
}

char* QWAPI QWE_FmtFormatData_NoWinHandle(EMC* emc, const void* value, const QWE_CREATE_RECORD* record) {
    return guarded<char*>(nullptr, [&]() -> char* {
        if (emc) {
            EMC* live = context_of(emc);
            return live ? format_in(*live, value, nullptr) : nullptr;
        }
        if (!record || !record->storage)  // the answer must outlive the temporary context
            return nullptr;
        EMC* temporary = create_context(record);
        if (!temporary)
            return nullptr;
        char* text = format_in(*temporary, value, nullptr);
        destroy_context(temporary);
        return text;
    });
}

qwstg_context* QWAPI QWE_GetStorage(void* target) {
    return guarded<qwstg_context*>(nullptr, [&]() -> qwstg_context* {
        EMC* emc = context_of(target);
        return emc ? emc->storage : nullptr;
    });
}

EMC* QWAPI QWE_CreateEMC_NoWinHandle(const QWE_CREATE_RECORD* record) {
    return guarded<EMC*>(nullptr, [&]() -> EMC* {
        EMC* emc = create_context(record);
        if (emc)
            remember(emc);
        return emc;
    });
}

void QWAPI QWE_DestroyEMC(EMC* emc) {
    guarded(0, [&] {
        // Only a windowless context is freed here; a window's goes with its window.
        EMC* live = context_of(emc);
        if (live && live == emc && !live->window) {
            forget(live);
            destroy_context(live);
        }
        return 0;
    });
}

int QWAPI QWE_CreateSpin(HWND window) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        return emc && create_spin(window, *emc) ? 1 : 0;
    });
}

int QWAPI QWE_DestroySpin(HWND window) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        if (!emc)
            return 0;
        destroy_spin(window, *emc);
        return 1;
    });
}

int QWAPI QWE_SetSpin(HWND window, int increment, const char* range, const char* code_table, unsigned long options) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        if (!emc || !set_spin(*emc, increment, range, code_table, options))
            return 0;
        show(*emc);  // a value shown by a table shows by the new one
        return 1;
    });
}

int QWAPI QWE_SetSpinBkColor(HWND window, COLORREF colour) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        if (!emc)
            return 0;
        emc->spin_colour = colour;
        if (emc->spin)
            InvalidateRect(emc->spin, nullptr, TRUE);
        return 1;
    });
}

int QWAPI QWE_GetSpinWidth(EMC*) {
    return GetSystemMetrics(SM_CXVSCROLL);
}

int QWAPI QWE_PaintSpin(void* target, HDC dc, const RECT* rect) {
    return guarded(0, [&] {
        if (!dc || !rect || rect->bottom <= rect->top || rect->right <= rect->left)
            return 0;
        paint_spin(context_of(target), dc, *rect);
        return 1;
    });
}

int QWAPI QWE_ResetPositionalInfo(HWND window) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        if (!emc)
            return 0;
        emc->caret = first_free(*emc);
        QWXPSetSel(window, emc->caret, emc->caret);
        return 1;
    });
}

int QWAPI QWE_UtilSetFormatRect(HWND window) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        if (!emc)
            return 0;
        set_format_rect(window, *emc);
        return 1;
    });
}

int QWAPI QWE_SetAutoskip(HWND window, int flag) {
    return guarded(0, [&] {
        EMC* emc = window_context(window);
        if (!emc)
            return 0;
        if (flag)
            emc->options |= QWE_OPT_AUTOSKIP;
        else
            emc->options &= ~static_cast<unsigned long>(QWE_OPT_AUTOSKIP);
        return 1;
    });
}

int QWAPI QWE_RegisterClasses(HINSTANCE module) {
    return guarded(0, [&] { return register_classes(module) ? 1 : 0; });
}

void QWAPI QWE_UnregisterClasses(HINSTANCE module) {
    guarded(0, [&] {
        unregister_classes(module);
        return 0;
    });
}

}  // extern "C"
