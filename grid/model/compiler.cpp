/* rfCompile: reads the whole syntax into raw sections, then builds the records in dependency
 * order (rowframe; table and the parse context; groups; bands; the computed fields' names; the
 * objects in text order; the table's sort and filter; the HTML settings; the stored rows; the export and import blocks), registers
 * the aggregates of every attached expression, and hands the instance to the presentation's
 * services. A failed compile ends the instance's storage context, so nothing of it remains. */
#include <stdio.h>
#include <string.h>
#include "grid/model/attrs.h"
#include <initializer_list>
#include "grid/model/hooks.h"

namespace rfmodel {

// Returns cleared memory from the instance's pool, so callers can rely on zero counts and null
// pointers. A size of 0 is raised to 1, which leaves null to mean just one thing: out of memory,
// already reported. Callers therefore pass the failure on without a message of their own.
void* alloc(Compile& c, size_t size)
{
    void* p = qwstg_alc(c.ctx.stg, size ? size : 1, c.ctx.pool);
    if (!p) {
        rfSyntaxError(&c.ctx, msg::kNoMemory);
        return nullptr;
    }
    memset(p, 0, size ? size : 1);
    return p;
}

// Null text is copied as an empty string, so a null result means that memory ran out and not that
// the input was missing.
char* copy(Compile& c, const char* text)
{
    char* s = qwstg_strdup(c.ctx.stg, text ? text : "", c.ctx.pool);
    if (!s)
        rfSyntaxError(&c.ctx, msg::kNoMemory);
    return s;
}

char* lowerCopy(Compile& c, const char* text)
{
    char* s = copy(c, text);
    if (s)
        lowerName(s);
    return s;
}

// Parses one expression with the instance's context, which is created here if it does not exist
// yet. A parser message becomes a syntax error that names the place (what) and quotes the text. A
// null root does not prove an error, so callers look at c.ctx.error to tell a failure from an
// expression that gave nothing.
RF_EXPR_NODE* parseRoot(Compile& c, const char* text, unsigned kind, int constant_form, const char* what)
{
    RF_INSTANCE* inst = c.ctx.instance;
    RF_EXPR_CONTEXT* ctx = inst->expr_context ? inst->expr_context : rfExprContext(inst);
    if (!ctx) {
        rfSyntaxError(&c.ctx, msg::kNoMemory);
        return nullptr;
    }
    ctx->text = text;
    char message[RF_EXPR_MESSAGE_SIZE];
    RF_EXPR_NODE* root = rfExprParse(ctx, kind, constant_form, message);
    // The context is shared by all the parses of this instance, so it must not keep a pointer to
    // text that belongs to the caller.
    ctx->text = nullptr;
    if (message[0])
        rfSyntaxError(&c.ctx, msg::kExpressionInFormat, message, what, text);
    return root;
}

namespace {

const char* QWAPI computeKey(void* entry, void*)
{
    return static_cast<RF_EXPR_COMPUTE_ENTRY*>(entry)->name;
}

// Returns the first item whose name matches exactly, including case, or null. Items without a name
// are passed over.
const RawItem* itemNamed(const RawSection& s, const char* name)
{
    for (int i = 0; i < s.count; i++)
        if (s.items[i].name && strcmp(s.items[i].name, name) == 0)
            return &s.items[i];
    return nullptr;
}

/* The computed fields' expressions, parsed until no more succeed, so that a field may refer to one
 * defined later; each parsed field enters the compile-time table by name with its result kind. */
bool computeNames(Compile& c, RF_EXPR_NODE** roots)
{
    RF_INSTANCE* inst = c.ctx.instance;
    RF_EXPR_CONTEXT* ctx = inst->expr_context;
    // The table has to exist before the first parse, since fields parsed in one pass are entered
    // in it for the expressions parsed after them.
    ctx->compute_table = shhash_new(31, computeKey, 1, SHHASH_MODE_TEXT, c.ctx.stg, c.ctx.pool);
    if (!ctx->compute_table)
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    // One flag per section, indexed like roots, and taken from the work pool because it is not
    // needed after the compile.
    bool* pending = static_cast<bool*>(qwstg_alc(c.ctx.stg, c.section_count + 1, c.ctx.work_pool));
    if (!pending)
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    int left = 0;
    for (int i = 0; i < c.section_count; i++) {
        const RawItem* e = c.sections[i].id == SEC_COMPUTE ? itemNamed(c.sections[i], "expression") : nullptr;
        pending[i] = e != nullptr;
        left += pending[i];
        // Refusing other kinds of value here lets the loops below read value.text directly.
        if (e && e->value.kind != RV_STRING)
            return rfSyntaxError(&c.ctx, msg::kComputeNotQuoted);
    }
    char message[RF_EXPR_MESSAGE_SIZE];
    // Each pass that makes progress lowers left, so the loop ends. With a = "b + 1" written before
    // b = "2", the first pass fails on a and parses b, and the second pass parses a. Two fields
    // that refer to each other make no progress and remain pending.
    for (bool progress = true; left && progress;) {
        progress = false;
        for (int i = 0; i < c.section_count; i++) {
            if (!pending[i])
                continue;
            const RawSection& s = c.sections[i];
            ctx->text = itemNamed(s, "expression")->value.text;
            RF_EXPR_NODE* root = rfExprParse(ctx, RF_ANY_ROOT, 0, message);
            ctx->text = nullptr;
            if (!root && message[0])
                continue; /* may need a field that is not parsed yet */
            // An expression that gives no root and no message also counts as done; its entry in
            // roots is then null.
            pending[i] = false;
            left--;
            progress = true;
            roots[i] = root;
            const RawItem* name = itemNamed(s, "name");
            // A field without a name or a root keeps its place in roots but gets no table entry,
            // so other expressions cannot refer to it by name.
            if (!root || !name || !valueText(name->value))
                continue;
            auto* entry = static_cast<RF_EXPR_COMPUTE_ENTRY*>(alloc(c, sizeof(RF_EXPR_COMPUTE_ENTRY)));
            if (!entry || !(entry->name = lowerCopy(c, valueText(name->value))))
                return false;
            entry->kind = RF_KIND_COMPUTE;
            RF_EXPR_TYPE type = rfExprNodeType(root);
            // The kind follows from the parsed root: string gives 1, date 3, time 5, and the
            // remaining types give 2.
            entry->result_kind = type == RF_TYPE_STRING ? 1 : type == RF_TYPE_DATE ? 3 : type == RF_TYPE_TIME ? 5 : 2;
            shhash_insert(ctx->compute_table, entry); /* a second field of one name keeps the first */
        }
    }
    for (int i = 0; i < c.section_count; i++)
        if (pending[i]) {
            // Messages from the passes above were dropped, since they might have been due to a
            // field not parsed yet. The first field still pending is parsed once more through
            // parseRoot, this time to report its error.
            const RawItem* name = itemNamed(c.sections[i], "name");
            const char* text = itemNamed(c.sections[i], "expression")->value.text;
            char what[RF_NAME_MAX + 32];
            snprintf(what, sizeof what, "compute %s expression",
                     name && valueText(name->value) ? valueText(name->value) : msg::kNoNameShown);
            parseRoot(c, text, RF_ANY_ROOT, 0, what);
            return false;
        }
    return true;
}

// Visits the header bands, then the single bands, then the two bands of each group. The layers can
// be null and are skipped; group bands are not checked, because buildGroups fails unless it made
// both.
void eachBand(RF_INSTANCE* inst, void (*f)(RF_BAND*, void*), void* arg)
{
    for (RF_BAND* b = inst->header_bands; b; b = b->next)
        f(b, arg);
    RF_BAND* singles[] = {inst->detail_band, inst->summary_band, inst->footer_band, inst->background_band,
                          inst->foreground_band};
    for (RF_BAND* b : singles)
        if (b)
            f(b, arg);
    for (RF_GROUP* g = inst->groups; g; g = g->next) {
        f(g->header_band, arg);
        f(g->trailer_band, arg);
    }
}

} // namespace

// Walks the places where an expression can be attached and registers the aggregates found there.
// It has to run after those expressions are parsed and attached. A failed registration does not
// stop the walk; it is remembered in ok and reported once at the end.
bool registerAllAggregates(Compile& c)
{
    RF_INSTANCE* inst = c.ctx.instance;
    RF_DEFINITION* def = inst->definition;
    bool ok = true;
    auto visit = [&](RF_EXPR_NODE* root) {
        // Most attributes may have no expression, so null roots are accepted here and the callers
        // need no check.
        if (root && !rfExprRegisterAggregates(inst, root))
            ok = false;
    };
    for (int i = 0; i < inst->object_count; i++) {
        RF_GOB* g = inst->object_order[i];
        ObjectKind k{};
        if (objectKindOf(g->kind, &k)) {
            // The mark is taken before the object's expressions are visited and handed to
            // rfObjectAggrSlice afterwards, which ties the aggregates registered in between to
            // this object. Visiting something else between the two calls would mix foreign
            // aggregates into its share.
            const uint16_t first = rfObjectAggrMark(inst);
            if (k.common)
                eachRootSlot(kObjectBlock, reinterpret_cast<char*>(g), visit);
            if (k.part && g->part)
                eachRootSlot(*k.part, static_cast<char*>(g->part), visit);
            rfObjectAggrSlice(inst, g, first);
        }
    }
    // eachBand takes a plain function pointer, so its lambda cannot capture visit; the address
    // travels through the void* argument in this wrapper.
    struct BandVisit {
        decltype(visit)* v;
    } bv{&visit};
    eachBand(inst, [](RF_BAND* b, void* arg) { eachRootSlot(kBandBlock, reinterpret_cast<char*>(b), *static_cast<BandVisit*>(arg)->v); },
             &bv);
    if (inst->htmltable)
        eachRootSlot(kHtmlTableBlock, reinterpret_cast<char*>(inst->htmltable), visit);
    if (inst->htmlgen)
        eachRootSlot(kHtmlGenBlock, reinterpret_cast<char*>(inst->htmlgen), visit);
    // Columns are numbered from 1. A grid without a table has column_limit 1, and the loop then
    // does nothing.
    for (int i = 1; i < def->column_limit; i++) {
        visit(reinterpret_cast<RF_EXPR_NODE*>(def->columns[i].compute));
        visit(def->columns[i].validation);
        visit(def->columns[i].validation_msg);
    }
    visit(def->filter);
    for (unsigned i = 0; def->sort && i < def->sort->count; i++)
        visit(def->sort->keys[i].root);
    for (RF_GROUP* g = inst->groups; g; g = g->next) {
        for (unsigned i = 0; i < g->key_count; i++)
            visit(g->keys[i]);
        for (unsigned i = 0; g->sort && i < g->sort->count; i++)
            visit(g->sort->keys[i].root);
    }
    for (auto& m : def->methods)
        for (int a = 0; a < m.arg_count; a++)
            visit(m.args[a].expression);
    return ok || rfSyntaxError(&c.ctx, msg::kAggregateNoMemory);
}

namespace {

bool buildAll(Compile& c)
{
    RF_INSTANCE* inst = c.ctx.instance;
    RF_DEFINITION* def = inst->definition;
    if (!readSyntax(c))
        return false;
    /* standard bands exist in every grid; the layers only when objects use them */
    if (!(inst->header_bands = newBand(c, RF_BAND_HEADER, "header")) ||
        !(inst->detail_band = newBand(c, RF_BAND_DETAIL, "detail")) ||
        !(inst->summary_band = newBand(c, RF_BAND_SUMMARY, "summary")) ||
        !(inst->footer_band = newBand(c, RF_BAND_FOOTER, "footer")))
        return false;
    // Runs build over the sections of one kind in text order and stops at the first failure. The
    // section label points into a buffer that lives for one round of the loop, so it is cleared
    // when the rounds are done.
    auto each = [&](unsigned wanted, auto&& build) {
        for (int i = 0; i < c.section_count; i++) {
            if (c.sections[i].id != wanted)
                continue;
            char name[RF_NAME_MAX + 16];
            snprintf(name, sizeof name, "%s(...)", c.sections[i].name);
            c.ctx.section = name;
            if (!build(c.sections[i], i))
                return false;
        }
        c.ctx.section = nullptr;
        return true;
    };
    // Sections marked foreign are let through here, because readForeignBlocks deals with them
    // later.
    for (int i = 0; i < c.section_count; i++)
        if (c.sections[i].id == RF_KEYWORD_NONE && !c.sections[i].foreign)
            return rfSyntaxError(&c.ctx, msg::kUnknownSection, c.sections[i].name);
    /* 1. rowframe; 2. table, then the parse context */
    if (!each(SEC_ROWFRAME, [&](const RawSection& s, int) { return buildRowframe(c, s); }) ||
        !each(SEC_TABLE, [&](const RawSection& s, int) { return buildTable(c, s); }))
        return false;
    // Without a table section the definition still gets slot 0 and a limit of 1, so later code can
    // size and walk its column arrays without a special case.
    if (!def->columns) {
        def->columns = static_cast<RF_COLUMN*>(alloc(c, sizeof(RF_COLUMN)));
        def->column_limit = 1;
        def->source_kind = RF_SOURCE_NONE;
        if (!def->columns)
            return false;
    }
    // Sized by column_limit, so it has to come after the table section or the substitute above has
    // set that limit.
    def->objects_by_column = static_cast<RF_GOB**>(alloc(c, sizeof(RF_GOB*) * def->column_limit));
    if (!def->objects_by_column)
        return false;
    /* 3. groups (their records and bands), so that the context knows the group levels */
    if (!buildGroups(c) || !rfExprContext(inst))
        return c.ctx.error ? false : rfSyntaxError(&c.ctx, msg::kNoMemory);
    // The table sections are gone through a second time, because their expressions need the parse
    // context, which in turn needs the columns and the groups.
    if (!each(SEC_TABLE, [&](const RawSection& s, int) { return buildTableExpressions(c, s); }))
        return false;
    /* 4. bands; 5. computed-field names; group keys */
    for (unsigned id : {SEC_HEADER, SEC_DETAIL, SEC_SUMMARY, SEC_FOOTER})
        if (!each(id, [&](const RawSection& s, int) { return buildBand(c, s); }))
            return false;
    // One root per section, null for sections that are not computed fields. computeNames fills it,
    // and the object loop below picks up the root by the same section index.
    auto** computes = static_cast<RF_EXPR_NODE**>(qwstg_alc(c.ctx.stg, sizeof(RF_EXPR_NODE*) * (c.section_count + 1), c.ctx.work_pool));
    if (!computes)
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    memset(computes, 0, sizeof(RF_EXPR_NODE*) * (c.section_count + 1));
    // Group keys come second so that they can refer to computed fields by name.
    if (!computeNames(c, computes) || !buildGroupKeys(c))
        return false;
    /* 6. the objects, in the order of the text (crosstab definitions among them) */
    for (int i = 0; i < c.section_count; i++) {
        unsigned id = c.sections[i].id;
        ObjectKind k;
        // Sections that do not describe an object are skipped; they are handled by the steps
        // before and after this loop.
        if (!objectKind(id, &k))
            continue;
        char name[RF_NAME_MAX + 16];
        snprintf(name, sizeof name, "%s(...)", c.sections[i].name);
        c.ctx.section = name;
        if (!buildObject(c, c.sections[i], id, computes[i]))
            return false;
    }
    c.ctx.section = nullptr;
    /* 7. the table's sort and filter */
    RF_EXPR_CONTEXT* ctx = inst->expr_context;
    if (def->sort_text) {
        ctx->text = def->sort_text;
        def->sort = rfExprParseSortKeys(ctx, 1);
        ctx->text = nullptr;
    }
    // A filter that yields no root is accepted as long as no error was reported.
    if (def->filter_text && !(def->filter = parseRoot(c, def->filter_text, RF_ROOT_BOOLEAN, 0, "table filter")) &&
        c.ctx.error)
        return false;
    /* 9. HTML settings, stored rows, the export and import blocks */
    if (!each(SEC_HTMLTABLE, [&](const RawSection& s, int) { return buildHtml(c, s, false); }) ||
        !each(SEC_HTMLGEN, [&](const RawSection& s, int) { return buildHtml(c, s, true); }) ||
        !each(SEC_DATA, [&](const RawSection& s, int) { return buildData(c, s); }) || !readForeignBlocks(c))
        return false;
    /* 11. aggregates of every attached expression */
    if (!registerAllAggregates(c))
        return false;
    /* the presentation's indexes, then the flags and links the other subsystems read */
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    // The name index and the default links are required, and a compile without them fails. The
    // region list and the device scale are optional hooks and are skipped when absent.
    if (!hooks.rebuild_name_index)
        return rfSyntaxError(&c.ctx, msg::kNoNameIndex);
    if (!hooks.rebuild_name_index(inst))
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    rfRefreshListRebuild(inst);
    rfSyncObjectsMoveable(inst);
    if ((inst->presentation_style == 1 || inst->presentation_style == 4) && hooks.region_list_build)
        hooks.region_list_build(inst);
    if (hooks.device_scale)
        hooks.device_scale(inst);
    if (!hooks.default_links || !hooks.default_links(inst))
        return rfSyntaxError(&c.ctx, msg::kNoDefaultLinks);
    return true;
}

} // namespace
} // namespace rfmodel

using namespace rfmodel;

RF_INSTANCE* rfNewInstance(void* session);

namespace {
/* Nothing of a failed compile remains: the setting chains it made, then its storage. */
void releaseFailed(RF_INSTANCE* inst)
{
    // The order matters: the chains are reached through the definition, so they are released
    // before the storage ends, and the instance record goes last because inst->stg is read from
    // it.
    if (rfModelHooks().release_chains)
        rfModelHooks().release_chains(inst->definition);
    rfUnregisterInstance(inst);
    inst->tag[0] = 0;
    qwstg_end(inst->stg);
    rfInstanceRecordFree(inst);
}
} // namespace

// Returns a finished instance, or null with the reason in error. error may be null; otherwise it
// needs room for RF_COMPILE_ERROR_SIZE bytes, and it is left empty on success. Exceptions are
// caught here, so none reaches a caller across the C interface.
QW_EXTERN_C RF_INSTANCE* QWAPI rfCompile(const char* syntax, char* error, void* session, unsigned long /*flags*/)
{
    // Declared outside the try block so that the handler can release an instance that was already
    // created.
    RF_INSTANCE* inst = nullptr;
    try {
        if (error)
            error[0] = 0;
        if (!syntax) {
            if (error)
                snprintf(error, RF_COMPILE_ERROR_SIZE, msg::kNoSyntax);
            return nullptr;
        }
        inst = rfNewInstance(session);
        if (!inst) {
            if (error)
                snprintf(error, RF_COMPILE_ERROR_SIZE, msg::kNoMemory);
            return nullptr;
        }
        Compile c;
        memset(&c, 0, sizeof c);
        c.ctx.stg = inst->stg;
        c.ctx.pool = inst->stg_pool;
        // Holds what is needed just during the compile, such as the pending flags and the computed
        // roots. It is freed below whether the build succeeded or not, while the records stay in
        // stg_pool.
        c.ctx.work_pool = qwstg_new_pool(inst->stg);
        c.ctx.instance = inst;
        c.ctx.text = syntax;
        if (c.ctx.work_pool)
            qwstg_set_pool_name(inst->stg, c.ctx.work_pool, "rfCompile");
        bool ok = c.ctx.work_pool && buildAll(c);
        shtokenEnd(c.ctx.tok);
        if (c.ctx.work_pool)
            qwstg_free_pool(inst->stg, c.ctx.work_pool);
        if (!ok) {
            // The message can quote the user's syntax, so it is passed as an argument to "%s" and
            // a percent sign in it is not read as a format. An empty message, as when the work
            // pool could not be made, is shown as lack of memory.
            if (error)
                snprintf(error, RF_COMPILE_ERROR_SIZE, "%s",
                         c.ctx.message[0] ? c.ctx.message : msg::kNoMemory);
            releaseFailed(inst);
            return nullptr;
        }
        return inst;
    } catch (...) {
        if (error)
            snprintf(error, RF_COMPILE_ERROR_SIZE, msg::kNotCompiled);
        if (inst)
            releaseFailed(inst);
        return nullptr;
    }
}
