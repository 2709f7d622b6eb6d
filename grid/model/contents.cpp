/* The contents of an instance apart from the instance itself: rfDestroyContents frees them and
 * leaves an empty definition, rfTakeContents puts a fresh compile's contents in their place.
 * The record lives in its context's main pool and the contents in the sub-pool stg_pool (or, once
 * taken from another compile, in that compile's whole context, kept as contents_stg), so the
 * contents go as one pool or context and nothing of them can stay behind. Tables inside the
 * contents remember the context they were made in; keeping a taken context alive for as long as
 * its contents is what keeps them valid. */
#include <string.h>
#include <string>
#include <vector>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace {

/* What stays with the record when its contents change: identity, window and environment, and
 * what the host set on the grid (its notification callback and event masks, the library list,
 * the message title, the no-dialogs switch and the transaction object of SetTrans). The list and
 * the title live in the contents' pool: they are kept as copies and made again in the pool of the
 * new contents. A connection the grid made from its own settings is not kept: it belongs to the
 * contents and goes with them. */
struct Kept {
    char tag[RF_INSTANCE_TAG_SIZE];
    qwstg_context* stg;
    HWND hwnd;
    obthis* session;
    void* vm_object;
    void* object_storage;
    uint32_t session_mark;
    HCURSOR resize_cursor;
    HCURSOR row_resize_cursor;
    void* notify_func;
    RF_HOST_EVENTS events;
    bool has_libraries = false;
    bool libraries_searched = false;
    std::vector<std::string> libraries;
    bool has_title = false;
    std::string title;
    void* screen_renderer; /* made for this record: it draws for the record, not for its contents */
    void* renderer;
    qwstg_subpool* modify_pool; /* in the record's own context */
    int32_t modify_pool_busy;
    struct DBI_SESSION* app_session; /* the transaction object of SetTrans */

    explicit Kept(const RF_INSTANCE* i)
        : stg(i->stg), hwnd(i->hwnd), session(i->session), vm_object(i->vm_object), object_storage(i->object_storage),
          session_mark(i->session_mark), resize_cursor(i->resize_cursor), row_resize_cursor(i->row_resize_cursor),
          notify_func(i->notify_func), events(rfHostEvents(i)),
          screen_renderer(i->screen_renderer), renderer(i->renderer), modify_pool(i->modify_pool),
          modify_pool_busy(i->modify_pool_busy), app_session(i->definition ? i->definition->app_session : nullptr)
    {
        memcpy(tag, i->tag, sizeof tag);
        if (const auto* names = static_cast<char* const*>(i->library_list)) {
            has_libraries = true;
            libraries_searched = i->library_search != nullptr;
            for (int32_t n = 0; n < i->library_count; ++n)
                libraries.emplace_back(names[n] ? names[n] : "");
        }
        if (i->message_title) {
            has_title = true;
            title = i->message_title;
        }
    }
    void restore(RF_INSTANCE* i) const
    {
        memcpy(i->tag, tag, sizeof tag);
        i->stg = stg;
        i->hwnd = hwnd;
        i->session = session;
        i->vm_object = vm_object;
        i->object_storage = object_storage;
        i->session_mark = session_mark;
        i->resize_cursor = resize_cursor;
        i->row_resize_cursor = row_resize_cursor;
        i->screen_renderer = screen_renderer;
        i->renderer = renderer;
        i->modify_pool = modify_pool;
        i->modify_pool_busy = modify_pool_busy;
    }
    /* The host's settings on the record whose contents (and pool) are in place. */
    void restoreHostSettings(RF_INSTANCE* i) const
    {
        i->notify_func = notify_func;
        rfRestoreHostEvents(i, events);
        if (has_libraries) {
            auto* list = static_cast<char**>(
                qwstg_alc(i->stg, sizeof(char*) * (libraries.size() + 1), i->stg_pool));
            size_t made = 0;
            for (; list && made < libraries.size(); ++made)
                if (!(list[made] = qwstg_strdup(i->stg, libraries[made].c_str(), i->stg_pool)))
                    break;
            if (list)
                list[made] = nullptr;
            i->library_list = list;
            i->library_count = list ? static_cast<int32_t>(made) : 0;
            i->library_search = list && libraries_searched ? list : nullptr;
        }
        if (has_title)
            i->message_title = qwstg_strdup(i->stg, title.c_str(), i->stg_pool);
        if (i->definition)
            i->definition->app_session = app_session;
    }
};

/* The services that hold parts of the contents outside the pool, then the pool itself. */
void releaseContents(RF_INSTANCE* inst)
{
    rfQuietSetsOff(inst);
    rfReleaseKeptScriptObjects(inst, nullptr);
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    if (hooks.ole_controls_destroy)
        for (int i = 0; i < inst->object_count; i++)
            if (inst->object_order[i]->kind == RF_KIND_OLE)
                hooks.ole_controls_destroy(inst, inst->object_order[i], 1);
    if (hooks.release_cursors)
        hooks.release_cursors(inst);
    if (inst->definition && hooks.release_rows)
        hooks.release_rows(inst);
    if (inst->definition && hooks.release_chains)
        hooks.release_chains(inst->definition);
    rfReleaseWebPagingText(inst);
    if (inst->contents_stg)
        qwstg_end(inst->contents_stg);
    else if (inst->stg_pool)
        qwstg_free_pool(inst->stg, inst->stg_pool);
    inst->contents_stg = nullptr;
    inst->stg_pool = nullptr;
    inst->definition = nullptr;
}

} // namespace

void rfReleaseWebPagingText(RF_INSTANCE* inst)
{
    if (inst->htmlgen) {
        QwHeap_free(inst->htmlgen->page_sort_text);
        inst->htmlgen->page_sort_text = nullptr;
    }
}

int rfDestroyContents(RF_INSTANCE* inst)
{
    if (!rfIsInstance(inst))
        return 0;
    Kept kept(inst);
    releaseContents(inst);
    qwstg_subpool* pool = qwstg_new_pool(inst->stg);
    auto* def = pool ? static_cast<RF_DEFINITION*>(qwstg_alc(inst->stg, sizeof(RF_DEFINITION), pool)) : nullptr;
    if (!def) {
        qwstg_free_pool(inst->stg, pool);
        return 0; /* the record stays without a definition: Describe and Modify answer nothing */
    }
    qwstg_set_pool_name(inst->stg, pool, "rfGrid");
    rfmodel::instanceDefaults(inst, def);
    kept.restore(inst);
    inst->stg_pool = pool;
    inst->definition = def;
    return 1;
}

RF_HOST_EVENTS rfHostEvents(const RF_INSTANCE* inst)
{
    return RF_HOST_EVENTS{{inst->event_mask[0], inst->event_mask[1]}, inst->view_flags2 & RF_VIEW2_NO_DIALOGS};
}

void rfRestoreHostEvents(RF_INSTANCE* inst, const RF_HOST_EVENTS& events)
{
    inst->event_mask[0] = events.event_mask[0];
    inst->event_mask[1] = events.event_mask[1];
    inst->view_flags2 = (inst->view_flags2 & ~RF_VIEW2_NO_DIALOGS) | events.no_dialogs;
}

int rfTakeContents(RF_INSTANCE* inst, RF_INSTANCE* compiled)
{
    if (!rfIsInstance(inst) || !rfIsInstance(compiled) || inst == compiled || compiled->hwnd || compiled->contents_stg)
        return 0;
    /* query mode's criteria stay with the grid: it leaves query mode for the change and enters
       it again with the criteria of the columns that are still there */
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    const bool query = (inst->state_flags & RF_STATE_QUERY_MODE) && hooks.query_mode;
    if (query)
        hooks.query_mode(inst, 0, 0);
    void* criteria = hooks.query_carry_out && hooks.query_carry_in ? hooks.query_carry_out(inst) : nullptr;
    Kept kept(inst);
    releaseContents(inst);
    if (compiled->screen_renderer && hooks.release_renderer)
        hooks.release_renderer(compiled);
    rfQuietSetsOff(compiled);
    memcpy(inst, compiled, sizeof *inst);
    kept.restore(inst);
    if (inst->definition)
        rfDirectRoadsClose(inst->definition); /* made, if at all, for the grid it came from */
    inst->contents_stg = compiled->stg; /* with stg_pool, the compile's sub-pool */
    kept.restoreHostSettings(inst);
    /* the emptied record goes; its context now holds only the contents */
    rfUnregisterInstance(compiled);
    compiled->tag[0] = 0;
    rfInstanceRecordFree(compiled);
    if (criteria)
        hooks.query_carry_in(inst, criteria);
    if (query && !(inst->state_flags & RF_STATE_QUERY_MODE))
        hooks.query_mode(inst, 1, 0);
    return 1;
}
