/* The compiled grid object's life without a window: a new tagged instance in a storage context of
 * its own (with its definition), its release, and the release of texts the engine handed out. */
#include <string.h>
#include <mutex>
#include <new>
#include <unordered_set>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace {
/* The storage context's name is not copied: it must live as long as the context. */
const char kStorageName[] = "Rowframe";
const char kPoolName[] = "rfGrid";
constexpr uint32_t kDefaultColor = 0x40000000u; /* the window colour */
} // namespace

/* A windowless instance with an empty definition; null when memory runs out. */
RF_INSTANCE* rfNewInstance(void* session)
{
    qwstg_context* stg = qwstg_begin(0);
    if (!stg)
        return nullptr;
    stg->name = kStorageName;
    qwstg_subpool* pool = qwstg_new_pool(stg);
    /* the record in the main pool, the contents in their own (rfDestroyContents frees that) */
    auto* inst = static_cast<RF_INSTANCE*>(qwstg_alc(stg, sizeof(RF_INSTANCE), nullptr));
    auto* def = static_cast<RF_DEFINITION*>(qwstg_alc(stg, sizeof(RF_DEFINITION), pool));
    if (!pool || !inst || !def) {
        qwstg_end(stg);
        return nullptr;
    }
    qwstg_set_pool_name(stg, pool, kPoolName);
    rfmodel::instanceDefaults(inst, def);
    memcpy(inst->tag, RF_INSTANCE_TAG, RF_INSTANCE_TAG_SIZE);
    inst->stg = stg;
    inst->stg_pool = pool;
    inst->definition = def;
    inst->session = static_cast<obthis*>(session);
    if (!rfRegisterInstance(inst)) {
        qwstg_end(stg);
        return nullptr;
    }
    return inst;
}

void rfmodel::instanceDefaults(RF_INSTANCE* inst, RF_DEFINITION* def)
{
    memset(inst, 0, sizeof *inst);
    memset(def, 0, sizeof *def);
    inst->background_color = kDefaultColor;
    inst->rows_per_detail = 1;
    inst->edit_style_index = -1;
    def->current_row = -1;
    def->current_column = -1;
    def->first_visible_row = -1;
    def->last_visible_row = -1;
    def->source_kind = RF_SOURCE_NONE;
    def->line_record_count = 1;
}

namespace {
/* Every live instance of the process. A handle is tested against the set rather than by its tag,
 * which would read the memory of a grid already freed. */
struct LiveInstances {
    std::mutex lock;
    std::unordered_set<const RF_INSTANCE*> set;
};
LiveInstances& live()
{
    static LiveInstances* instances = new LiveInstances; /* outlives every grid freed at exit */
    return *instances;
}
} // namespace

int rfRegisterInstance(const RF_INSTANCE* instance)
{
    try {
        std::lock_guard<std::mutex> guard(live().lock);
        live().set.insert(instance);
        return 1;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

void rfUnregisterInstance(const RF_INSTANCE* instance)
{
    std::lock_guard<std::mutex> guard(live().lock);
    live().set.erase(instance);
}

int rfIsInstance(const RF_INSTANCE* instance)
{
    if (!instance)
        return 0;
    std::lock_guard<std::mutex> guard(live().lock);
    return live().set.count(instance) && memcmp(instance->tag, RF_INSTANCE_TAG, 3) == 0;
}

void rfPoolFree(RF_INSTANCE* instance, void* text)
{
    if (instance && text)
        qwstg_fee(instance->stg, text);
}

QW_EXTERN_C int QWAPI rfFree(RF_INSTANCE* instance)
{
    try {
        /* an instance with a window is released by the window's destruction */
        if (!rfIsInstance(instance) || instance->hwnd)
            return 0;
        rfInstanceRelease(instance);
        return 1;
    } catch (...) {
        return 0;
    }
}

void rfInstanceRelease(RF_INSTANCE* instance)
{
    if (instance->resize_cursor)
        DestroyCursor(instance->resize_cursor);
    /* a windowed grid lets these go with its window; a windowless one here */
    if (instance->row_indicator_mode == RF_ROW_INDICATOR_BUILT_IN && instance->row_indicator_bitmap)
        DeleteObject(instance->row_indicator_bitmap);
    instance->row_indicator_bitmap = nullptr;
    if (rfModelHooks().release_cursors)
        rfModelHooks().release_cursors(instance);
    if (instance->edit_styles && rfModelHooks().release_edit_styles)
        rfModelHooks().release_edit_styles(instance);
    if (instance->screen_renderer && rfModelHooks().release_renderer)
        rfModelHooks().release_renderer(instance);
    if (instance->definition && rfModelHooks().release_rows)
        rfModelHooks().release_rows(instance);
    if (instance->definition && rfModelHooks().release_chains)
        rfModelHooks().release_chains(instance->definition);
    if ((instance->crosstab_storage || instance->previous_grid) && rfModelHooks().release_crosstab)
        rfModelHooks().release_crosstab(instance);
    if (instance->report_file && rfModelHooks().release_report_file)
        rfModelHooks().release_report_file(instance);
    rfReleaseWebPagingText(instance);
    qwstg_context* stg = instance->stg;
    qwstg_context* contents = instance->contents_stg;
    rfUnregisterInstance(instance);
    instance->tag[0] = 0; /* no longer a live instance */
    qwstg_end(contents);
    qwstg_end(stg);
}

QW_EXTERN_C void QWAPI rfSyntaxFree(qwstg_context* stg, char* syntax)
{
    try {
        if (stg && syntax)
            qwstg_fee(stg, syntax);
    } catch (...) {
    }
}
