// sh_grwblk: growable array of fixed-size items, grown by the record's step in its storage context.
// Relies on: storage contexts.
#include "foundation/grwblk.h"

#include <cstring>

namespace {

constexpr long kMaxBytes = 0x7FFFFFF0;

}  // namespace

extern "C" {

void QWAPI sh_grwblk_init(sh_grwblk* block, long step, long item_size) {
    if (!block)
        return;
    block->items = nullptr;
    block->step = step;
    block->capacity = 0;
    block->count = 0;
    block->item_size = item_size;
}

sh_grwblk* QWAPI sh_new_grwblk(qwstg_context* context, long step, long item_size, qwstg_subpool* pool) {
    if (item_size < 1)
        return nullptr;
    sh_grwblk* block = static_cast<sh_grwblk*>(qwstg_alc(context, sizeof(sh_grwblk), pool));
    sh_grwblk_init(block, step, item_size);
    return block;
}

int QWAPI sh_set_grwblk_item(qwstg_context* context, sh_grwblk* block, long index, const void* item,
                             qwstg_subpool* pool) {
    if (!block || !item || index < 0 || block->item_size < 1)
        return 0;
    if (index >= block->capacity) {
        long step = block->step > 0 ? block->step : 1;
        if (index > kMaxBytes / block->item_size - step)
            return 0;  // the grown array would not fit in 31 bits
        long capacity = index + step;
        void* items = qwstg_realc(context, block->items, static_cast<size_t>(capacity) * block->item_size, pool);
        if (!items)
            return 0;
        block->items = items;
        block->capacity = capacity;
    }
    memcpy(static_cast<char*>(block->items) + index * block->item_size, item, static_cast<size_t>(block->item_size));
    if (block->count < index + 1)
        block->count = index + 1;
    return 1;
}

long QWAPI sh_add_to_grwblk(qwstg_context* context, sh_grwblk* block, const void* item, qwstg_subpool* pool) {
    if (!block)
        return -1;
    long index = block->count;
    return sh_set_grwblk_item(context, block, index, item, pool) ? index : -1;
}

void QWAPI sh_grwblk_delete(qwstg_context* context, sh_grwblk* block) {
    if (!block)
        return;
    qwstg_fee(context, block->items);
    qwstg_fee(context, block);
}

void* QWAPI sh_grwblk_close(qwstg_context* context, sh_grwblk* block, long* count) {
    if (!block) {
        if (count)
            *count = 0;
        return nullptr;
    }
    void* items = block->items;
    if (count)
        *count = block->count;
    qwstg_fee(context, block);
    return items;
}

}  // extern "C"
