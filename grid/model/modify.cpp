/* Modify: statements that change a compiled grid in place. A statement is an assignment
 * target.path = value, "create kind(attributes)" or "destroy [column] name". Each goes through
 * the compiler's own code over the live instance (the read pass for its value or section, the
 * attribute tables and their setters), so a statement means what the same attribute means in the
 * syntax. Statements run in order and the batch stops at the first error; the statements before it
 * stay applied. After each statement and after the batch, the services that keep the presentation
 * in step are called through the model's hook rows. Relies on the compiler (reader, attrs,
 * objects, bands) and the release entries. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace rfmodel {
namespace {

/* An attribute of a column's edit style block ("ddrf.name", "edit.limit", ...): the column's
 * edit windows and drop-down are made again for it. */
bool isEditStyleItem(const char* name)
{
    static const char* const kBlocks[] = {"edit.", "editmask.", "ddlb.", "ddrf.", "checkbox.", "radiobuttons."};
    for (const char* block : kBlocks)
        if (sameWord(name, block, false))
            return true;
    return false;
}

/* What the batch changed, for the services called once at its end. */
struct BatchChanges {
    bool objects;   /* created or destroyed */
    bool destroyed;
    bool x;         /* an x moved: the region list is sorted by it */
    bool layout;    /* a width or visibility changed */
    bool names;     /* a name changed or objects came and went */
    bool refresh;   /* the refresh list may change: an object on it or coming on it, or a grid setting */
    bool labels;    /* the label style's copies were taken away: set up again */
};

bool blank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

/* The end of a quoted text that starts at s (its quote); tildes escape the next character. */
const char* skipQuoted(const char* s)
{
    char quote = *s++;
    for (; *s && *s != quote; s++)
        if (*s == '~' && s[1])
            s++;
    return *s ? s + 1 : s;
}

/* The end of a parenthesized text that starts at s (its "("), quotes respected. */
const char* skipParens(const char* s)
{
    int depth = 0;
    while (*s) {
        if (*s == '"' || *s == '\'') {
            s = skipQuoted(s);
            continue;
        }
        if (*s == '(')
            depth++;
        else if (*s == ')' && --depth == 0)
            return s + 1;
        s++;
    }
    return s;
}

bool keyword(const char* s, const char* word)
{
    return sameWord(s, word, false) && blank(s[strlen(word)]);
}

/* The end of the statement that starts at s (not blank). */
const char* statementEnd(const char* s)
{
    if (keyword(s, "create")) {
        const char* open = strchr(s, '(');
        return open ? skipParens(open) : s + strlen(s);
    }
    if (keyword(s, "destroy")) {
        s += 7;
        while (blank(*s))
            s++;
        if (keyword(s, "column")) {
            s += 6;
            while (blank(*s))
                s++;
        }
        while (*s && !blank(*s))
            s++;
        return s;
    }
    /* target.path [ "(" n ")" ] = value */
    while (*s && *s != '=' && !blank(*s)) {
        if (*s == '(')
            s = skipParens(s);
        else
            s++;
    }
    while (blank(*s))
        s++;
    if (*s != '=')
        return s;
    s++;
    while (blank(*s))
        s++;
    if (*s == '"' || *s == '\'')
        return skipQuoted(s);
    if (*s == '(')
        return skipParens(s);
    while (*s && !blank(*s)) {
        if (*s == '(')
            return skipParens(s);
        s++;
    }
    return s;
}

bool startsWith(const char* s, const char* prefix)
{
    return sameWord(s, prefix, false);
}

class Modifier {
public:
    explicit Modifier(RF_INSTANCE* inst) : inst_(inst)
    {
        memset(&c_, 0, sizeof c_);
        c_.ctx.stg = inst->stg;
        c_.ctx.pool = inst->stg_pool;
        c_.ctx.instance = inst;
        changes_ = BatchChanges{};
        /* the grid's own work pool unless a batch outside this one holds it */
        if (!inst->modify_pool_busy) {
            if (!inst->modify_pool)
                inst->modify_pool = qwstg_new_pool(inst->stg);
            shared_pool_ = inst->modify_pool != nullptr;
            inst->modify_pool_busy = shared_pool_;
        }
    }
    ~Modifier()
    {
        shtokenEnd(c_.ctx.tok);
        if (shared_pool_) {
            qwstg_empty_pool(inst_->stg, inst_->modify_pool);
            inst_->modify_pool_busy = 0;
        } else if (c_.ctx.work_pool) {
            qwstg_free_pool(inst_->stg, c_.ctx.work_pool);
        }
    }

    /* The batch set rowframe.querymode itself. */
    bool querySet() const { return query_mode_set_; }
    /* The crosstab object whose settings the batch changed, or null. */
    RF_GOB* crosstabChanged() const { return crosstab_; }

    /* Runs one statement; false with the reason in message(). */
    bool run(const char* statement)
    {
        if (!begin(statement))
            return false;
        statement_ = statement;
        bool ok;
        bool sets_flag = true;
        if (keyword(statement, "create"))
            ok = create(statement + 6);
        else if (keyword(statement, "destroy"))
            ok = destroy(statement + 7);
        else
            ok = assign(statement, &sets_flag);
        /* whatever the statement changed, also where it failed half-way: the setters' roads are
         * made again from what it left */
        if (inst_->definition)
            rfDirectRoadsClose(inst_->definition);
        if (ok && sets_flag)
            inst_->model_flags |= RF_MODEL_SYNTAX_MODIFIED;
        return ok;
    }

    /* The services of the whole batch. */
    void finish()
    {
        rfSyncObjectsMoveable(inst_);
        const RF_MODEL_HOOKS& h = rfModelHooks();
        if (changes_.labels)
            h.label_style_setup(inst_);
        if (changes_.objects && h.region_list_rebuild)
            h.region_list_rebuild(inst_);
        if (changes_.x && h.region_list_resort)
            h.region_list_resort(inst_);
        if (changes_.layout && h.region_list_layout)
            h.region_list_layout(inst_);
        if ((changes_.names || changes_.objects) && h.rebuild_name_index)
            h.rebuild_name_index(inst_);
        if (changes_.destroyed && h.set_selection)
            h.set_selection(inst_, nullptr);
        if (changes_.objects || changes_.refresh)
            rfRefreshListRebuild(inst_);
    }

    const char* message() const { return c_.ctx.message[0] ? c_.ctx.message : msg::kNoMemory; }

private:
    /* A fresh work pool and error state for the statement. */
    bool begin(const char* text)
    {
        shtokenEnd(c_.ctx.tok);
        c_.ctx.tok = nullptr;
        if (shared_pool_) {
            if (c_.ctx.work_pool)
                qwstg_empty_pool(inst_->stg, c_.ctx.work_pool);
            c_.ctx.work_pool = inst_->modify_pool;
        } else {
            if (c_.ctx.work_pool)
                qwstg_free_pool(inst_->stg, c_.ctx.work_pool);
            c_.ctx.work_pool = qwstg_new_pool(inst_->stg);
        }
        c_.ctx.error = 0;
        c_.ctx.message[0] = 0;
        c_.ctx.section = nullptr;
        c_.arena = nullptr;
        c_.arena_left = 0;
        c_.ctx.text = text;
        return c_.ctx.work_pool || rfSyntaxNoMemory(&c_.ctx);
    }

    bool tokenizer(const char* text)
    {
        shtokenEnd(c_.ctx.tok);
        c_.ctx.text = text;
        c_.ctx.base = 0;
        /* the tokenizer and its tokens take small blocks of the grid's own pool, freed ones of the
         * last statement again: the first small block of the work pool, emptied after every
         * statement, took a chunk from its heap and gave it back each time (every token is
         * released by the reader or the tokenizer's end) */
        c_.ctx.tok = shtokenInit(c_.ctx.stg, c_.ctx.pool, text);
        return c_.ctx.tok || rfSyntaxNoMemory(&c_.ctx);
    }

    bool atEnd() { return shtokenCheck(c_.ctx.tok, SHTOKEN_END) || rfSyntaxError(&c_.ctx, msg::kModifyTrailing); }

    /* ---- assignments */
    bool assign(const char* statement, bool* sets_flag)
    {
        const char* eq = strchr(statement, '=');
        if (!eq)
            return rfSyntaxError(&c_.ctx, "%s", msg::kModifyEqualsExpected);
        size_t n = static_cast<size_t>(eq - statement);
        while (n && blank(statement[n - 1]))
            n--;
        char left[RF_NAME_MAX * 2 + 2];
        if (n == 0 || n >= sizeof left)
            return rfSyntaxError(&c_.ctx, "%s", msg::kModifyTargetExpected);
        memcpy(left, statement, n);
        left[n] = 0;
        /* an index form "(n)" ends the path */
        int32_t index = -1;
        if (char* paren = strchr(left, '(')) {
            char* end = nullptr;
            index = static_cast<int32_t>(strtol(paren + 1, &end, 10));
            if (end == paren + 1 || *end != ')' || end[1])
                return rfSyntaxError(&c_.ctx, "%s", msg::kModifyTargetExpected);
            *paren = 0;
        }
        char lowered[sizeof left];
        strcpy(lowered, left);
        if (index < 0)
            if (const char* setting = settingPath(lowered))
                return settingText(setting, eq + 1);
        RawItem item;
        memset(&item, 0, sizeof item);
        item.index = index;
        if (!tokenizer(eq + 1) || !readRawValue(c_, &item.value) || !atEnd())
            return false;
        char* dot = strchr(left, '.');
        if (!dot)
            return rfSyntaxError(&c_.ctx, "%s", msg::kModifyTargetExpected);
        *dot = 0;
        const char* target = left;
        char* path = dot + 1;
        lowerName(path);
        item.name = path;
        if (index >= 0)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
        if (target[0] == '#' && strchr(target, '_')) {
            RF_GOB* g = namelessObject(inst_, target);
            return g ? object(g, item) : rfSyntaxError(&c_.ctx, "%s", msg::kModifyTargetExpected);
        }
        if (target[0] == '#') {
            char* end = nullptr;
            long number = strtol(target + 1, &end, 10);
            if (end == target + 1 || *end)
                return rfSyntaxError(&c_.ctx, "%s", msg::kModifyTargetExpected);
            return column(static_cast<int>(number), item);
        }
        if (sameWord(target, "rowframe", true))
            return rowframe(item, sets_flag);
        char lower[RF_NAME_MAX + 2];
        const size_t length = strnlen(target, sizeof lower - 1); /* cut as a printf into lower would */
        memcpy(lower, target, length);
        lower[length] = 0;
        lowerName(lower);
        if (RF_GOB* g = objectNamed(lower))
            return object(g, item);
        if (RF_BAND* b = bandOf(lower, &item))
            return band(b, item);
        /* the whole path as a property of the grid (EXPORT.PDF.METHOD=1) */
        *dot = '.';
        lowerName(left);
        item.name = left;
        return rowframe(item, sets_flag);
    }

    RF_GOB* crosstabObject() const
    {
        for (int i = 0; i < inst_->object_count; ++i)
            if (inst_->object_order[i]->kind == RF_KIND_CROSSTAB && inst_->object_order[i]->part)
                return inst_->object_order[i];
        return nullptr;
    }

    /* rowframe.crosstab.columns, rows, values (a list each) and sourcenames: the crosstab object
     * takes the text, and the crosstab is rebuilt after the batch. */
    bool crosstabList(const char* path, const char* text)
    {
        RF_GOB* g = crosstabObject();
        auto* xt = g ? static_cast<RF_GOB_CROSSTAB*>(g->part) : nullptr;
        const char* what = path + 9;
        char** field = !_stricmp(what, "columns")       ? (xt ? &xt->columns : nullptr)
                       : !_stricmp(what, "rows")        ? (xt ? &xt->rows : nullptr)
                       : !_stricmp(what, "values")      ? (xt ? &xt->values : nullptr)
                       : !_stricmp(what, "sourcenames") ? (xt ? &xt->source_names : nullptr)
                                                        : nullptr;
        if (!xt && (!_stricmp(what, "columns") || !_stricmp(what, "rows") || !_stricmp(what, "values") ||
                    !_stricmp(what, "sourcenames")))
            return rfSyntaxError(&c_.ctx, msg::kCrosstabNone, path);
        if (!field)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
        const bool names = field == &xt->source_names;
        if (!text || (!names && !*text))
            return rfSyntaxError(&c_.ctx, msg::kCrosstabListNeeded, path);
        char* copy = *text ? qwstg_strdup(inst_->stg, text, inst_->stg_pool) : nullptr;
        if (*text && !copy)
            return rfSyntaxError(&c_.ctx, "%s", msg::kNoMemory);
        qwstg_fee(inst_->stg, *field);
        *field = copy;
        crosstab_ = g;
        return true;
    }

    RF_GOB* objectNamed(const char* lower)
    {
        if (!inst_->name_index)
            return nullptr;
        auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(inst_->name_index, lower));
        return e ? e->object : nullptr;
    }

    /* header.1.height names the header band of group 1: the group number moves from the path to
     * the band's name. */
    RF_BAND* bandOf(const char* target, RawItem* item)
    {
        if ((strcmp(target, "header") == 0 || strcmp(target, "trailer") == 0) && isdigit(static_cast<unsigned char>(*item->name))) {
            char* sub = strchr(item->name, '.');
            if (!sub)
                return nullptr;
            char name[40];
            snprintf(name, sizeof name, "%s.%.*s", target, static_cast<int>(sub - item->name), item->name);
            item->name = sub + 1;
            return bandNamed(inst_, name);
        }
        return bandNamed(inst_, target);
    }

    bool band(RF_BAND* b, const RawItem& item)
    {
        Found f;
        if (!findAttr(c_, kBandBlock, reinterpret_cast<char*>(b), item.name, &f))
            return c_.ctx.error ? false : rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, item.name);
        char what[RF_NAME_MAX + 32];
        joinWhat(what, sizeof what, b->name, item.name);
        if (!applyAttr(c_, f, item, what))
            return false;
        changes_.layout = true;
        return true;
    }

    bool object(RF_GOB* g, const RawItem& item)
    {
        uint32_t family = g->kind == RF_KIND_COLUMN ? static_cast<RF_GOB_COLUMN*>(g->part)->edit_flags & RF_EDIT_KIND_MASK : 0;
        if (g->band == inst_->detail_band)
            labelCopiesAway();
        Found set{};
        if (!applyObjectItem(c_, g, item, objectKindWord(g->kind), &set))
            return false;
        /* a plain attribute set one root; what a special one sets, the whole walk finds */
        RF_EXPR_NODE* const* set_root =
            set.desc && holdsRoot(set.desc->kind) && set.base
                ? reinterpret_cast<RF_EXPR_NODE* const*>(set.base + set.desc->offset)
                : nullptr;
        if (!changes_.refresh && rfRefreshListConcerns(inst_, g, set_root))
            changes_.refresh = true;
        const RF_MODEL_HOOKS& h = rfModelHooks();
        if (strcmp(item.name, "x") == 0)
            changes_.x = true;
        else if (strcmp(item.name, "width") == 0 || strcmp(item.name, "visible") == 0)
            changes_.layout = true;
        else if (strcmp(item.name, "name") == 0)
            changes_.names = true;
        if (g->kind == RF_KIND_COLUMN &&
            ((static_cast<RF_GOB_COLUMN*>(g->part)->edit_flags & RF_EDIT_KIND_MASK) != family || isEditStyleItem(item.name))) {
            if (h.create_edit_control)
                h.create_edit_control(inst_, g);
            if (h.share_parent_transaction)
                h.share_parent_transaction(inst_, g);
        }
        if (g->kind == RF_KIND_CROSSTAB)
            crosstab_ = g;
        else if (inst_->presentation_style == RF_STYLE_CROSSTAB && h.crosstab_modify_object)
            h.crosstab_modify_object(inst_, g, statement_);
        if (h.region_check_object && h.region_check_object(inst_, g) == 1)
            changes_.layout = true;
        if (h.object_invalidate)
            h.object_invalidate(inst_, g);
        return true;
    }

    /* The keywords of the table's column (#n.dbname, ...) before those of its display object. */
    bool column(int number, const RawItem& item)
    {
        RF_DEFINITION* def = inst_->definition;
        if (number < 1 || number >= def->column_limit || (def->columns[number].flags & RF_COLF_DESTROYED))
            return rfSyntaxError(&c_.ctx, msg::kModifyNoColumn, number);
        RF_COLUMN& col = def->columns[number];
        struct Flag {
            const char* name;
            uint16_t bit;
            bool inverted;
        };
        static const Flag kFlags[] = {{"update", RF_COLF_UPDATE, false},
                                      {"key", RF_COLF_KEY, false},
                                      {"identity", RF_COLF_IDENTITY, false},
                                      {"criteria.dialog", RF_COLF_CRITERIA_DIALOG, false},
                                      {"updatewhereclause", RF_COLF_NOT_IN_WHERE, true}};
        for (const Flag& f : kFlags)
            if (strcmp(item.name, f.name) == 0) {
                int yes = valueBool(item.value);
                if (yes < 0)
                    return rfSyntaxError(&c_.ctx, msg::kColumnNeedsYesNo, number, item.name);
                if (f.inverted)
                    yes = !yes;
                col.flags = static_cast<uint16_t>(yes ? (col.flags | f.bit) : (col.flags & ~f.bit));
                /* the statements of the update find their rows by the key list */
                return f.bit != RF_COLF_KEY || buildKeyList(c_, def);
            }
        char** texts[] = {&col.db_name, &col.values, &col.initial};
        static const char* const kTexts[] = {"dbname", "values", "initial"};
        for (int i = 0; i < 3; i++)
            if (strcmp(item.name, kTexts[i]) == 0) {
                const char* text = valueText(item.value);
                if (!text)
                    return rfSyntaxError(&c_.ctx, msg::kColumnNeedsText, number, item.name);
                char* s = copy(c_, text);
                if (!s)
                    return false;
                if (i == 1) {
                    RF_CODE_TABLE* table = nullptr;
                    if (!codeTable(c_, s, &table))
                        return false;
                    rfCodeTableFree(c_.ctx.stg, col.code_table);
                    col.code_table = table;
                }
                qwstg_fee(c_.ctx.stg, *texts[i]);
                *texts[i] = s;
                return true;
            }
        if (strcmp(item.name, "validation") == 0 || strcmp(item.name, "validationmsg") == 0) {
            bool rule = item.name[10] == 0;
            const char* text = valueText(item.value);
            if (!text)
                return rfSyntaxError(&c_.ctx, msg::kColumnNeedsExpression, number, item.name);
            RF_EXPR_NODE* root = *text ? parseRoot(c_, text, rule ? RF_ROOT_BOOLEAN : RF_ROOT_STRING, 0, item.name) : nullptr;
            if (c_.ctx.error)
                return false;
            if (root && !rfExprRegisterAggregates(inst_, root))
                return rfSyntaxNoMemory(&c_.ctx);
            RF_EXPR_NODE*& slot = rule ? col.validation : col.validation_msg;
            rfAttrRelease(inst_, slot);
            slot = root;
            return true;
        }
        if (!col.object)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, item.name);
        return object(col.object, item);
    }

    /* ---- properties of the grid */
    bool rowframe(const RawItem& item, bool* sets_flag)
    {
        changes_.refresh = true; /* the timer interval among the grid's settings */
        const char* path = startsWith(item.name, "rowframe.") ? item.name + 9 : item.name;
        const RF_MODEL_HOOKS& h = rfModelHooks();
        RF_DEFINITION* def = inst_->definition;
        const char* text = valueText(item.value);
        long number = 0;
        if (strcmp(path, "syntax.modified") == 0) {
            int yes = valueBool(item.value);
            if (yes < 0)
                return rfSyntaxError(&c_.ctx, msg::kYesNoExpectedIn, path);
            inst_->model_flags = yes ? (inst_->model_flags | RF_MODEL_SYNTAX_MODIFIED) : (inst_->model_flags & ~RF_MODEL_SYNTAX_MODIFIED);
            *sets_flag = false;
            return true;
        }
        if (strcmp(path, "zoom") == 0 || strcmp(path, "print.preview.zoom") == 0) {
            if (!valueLong(item.value, &number) || number < 10 || number > 1000)
                return rfSyntaxError(&c_.ctx, msg::kModifyZoomRange, path);
            (path[0] == 'z' ? inst_->zoom_percent : inst_->print_zoom_percent) = static_cast<int16_t>(number);
            if (h.device_scale)
                h.device_scale(inst_);
            return true;
        }
        if (strcmp(path, "querymode") == 0) {
            int yes = valueBool(item.value);
            if (yes < 0)
                return rfSyntaxError(&c_.ctx, msg::kYesNoExpectedIn, path);
            if (h.query_mode)
                h.query_mode(inst_, yes, 1);
            query_mode_set_ = true;
            return true;
        }
        if (strcmp(path, "querysort") == 0 || strcmp(path, "queryclear") == 0) {
            const bool sort = path[5] == 's';
            int yes = valueBool(item.value);
            if (yes < 0)
                return rfSyntaxError(&c_.ctx, msg::kYesNoExpectedIn, path);
            if (sort ? !h.query_sort : !h.query_clear)
                return rfSyntaxError(&c_.ctx, msg::kModifyNotAvailable, path);
            if (sort)
                h.query_sort(inst_, yes);
            else if (yes)
                h.query_clear(inst_);
            return true;
        }
        if (strcmp(path, "table.data.storage") == 0) {
            if (!text || (_stricmp(text, "memory") != 0 && _stricmp(text, "disk") != 0))
                return rfSyntaxError(&c_.ctx, msg::kModifyStorageValues);
            bool disk = _stricmp(text, "disk") == 0;
            /* the rows' owner alone changes the mode, moving the values as it does: a mode
               written first would make it find nothing to move */
            if (!h.disk_storage_set_mode) {
                def->storage_mode = disk ? RF_STORAGE_DISK : RF_STORAGE_MEMORY;
                return true;
            }
            const int moved = h.disk_storage_set_mode(inst_, disk ? 1 : 0);
            if (moved == RF_STORAGE_MOVED)
                return true;
            if (moved == RF_STORAGE_NOT_READ)
                return rfSyntaxError(&c_.ctx, msg::kModifyStorageRead);
            char folder[MAX_PATH] = "";
            const DWORD n = GetTempPathA(sizeof folder, folder);
            if (!n || n >= sizeof folder)
                folder[0] = 0;
            return rfSyntaxError(&c_.ctx, moved == RF_STORAGE_NOT_WRITTEN ? msg::kModifyStorageWrite : msg::kModifyStorageFile,
                                 folder);
        }
        if (strcmp(path, "crosstab.staticmode") == 0 || strcmp(path, "crosstab.ignorenew") == 0) {
            RF_GOB* g = crosstabObject();
            if (!g)
                return rfSyntaxError(&c_.ctx, msg::kCrosstabNone, path);
            int yes = valueBool(item.value);
            if (yes < 0)
                return rfSyntaxError(&c_.ctx, msg::kYesNoExpectedIn, path);
            auto* xt = static_cast<RF_GOB_CROSSTAB*>(g->part);
            (path[9] == 's' ? xt->static_mode : xt->ignore_new) = static_cast<uint8_t>(yes);
            return true;
        }
        if (startsWith(path, "crosstab.") && strcmp(path, "crosstab.dynamic") != 0)
            return crosstabList(path, text);
        if (strcmp(path, "table.sort") == 0)
            return sort(text);
        if (strcmp(path, "table.filter") == 0)
            return filter(text);
        if (strcmp(path, "sparse") == 0)
            return sparse(text);
        if (strcmp(path, "selected") == 0) {
            if (!text)
                return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
            if (h.set_selection && !h.set_selection(inst_, text))
                return rfSyntaxError(&c_.ctx, msg::kModifySelection, text);
            return true;
        }
        if (startsWith(path, "export.") || startsWith(path, "import."))
            return settingBlock(path, item);
        /* the web generation's settings: htmlgen.<attribute> and htmltable.<attribute> */
        if (startsWith(path, "htmlgen.") || startsWith(path, "htmltable.")) {
            const bool gen = startsWith(path, "htmlgen.");
            RawSection html;
            memset(&html, 0, sizeof html);
            RawItem one = item;
            one.name = const_cast<char*>(path + (gen ? 8 : 10));
            html.name = const_cast<char*>(gen ? "htmlgen" : "htmltable");
            html.items = &one;
            html.count = 1;
            html.index = -1;
            return buildHtml(c_, html, gen);
        }
        RawSection s;
        memset(&s, 0, sizeof s);
        RawItem one = item;
        one.name = const_cast<char*>(path);
        s.name = const_cast<char*>("rowframe");
        s.items = &one;
        s.count = 1;
        s.index = -1;
        const uint32_t preview = inst_->view_flags & RF_VIEW_PRINT_PREVIEW;
        const uint32_t dynamic = inst_->model_flags & RF_MODEL_CROSSTAB_DYNAMIC;
        if (!buildRowframe(c_, s))
            return false;
        /* a crosstab made dynamic is defined anew after the batch */
        if ((inst_->model_flags & RF_MODEL_CROSSTAB_DYNAMIC) != dynamic && crosstabObject())
            crosstab_ = crosstabObject();
        /* entering or leaving preview, or rulers that change the sheet shown, lay the grid out again */
        const bool sheet = preview && strcmp(path, "print.preview.rulers") == 0;
        if (((inst_->view_flags & RF_VIEW_PRINT_PREVIEW) != preview || sheet) && h.preview_changed)
            h.preview_changed(inst_);
        else if (startsWith(path, "print.") && h.device_scale)
            h.device_scale(inst_);
        if (startsWith(path, "label.") && h.label_style_setup)
            h.label_style_setup(inst_);
        return true;
    }

    bool sort(const char* text)
    {
        if (!text)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, "table.sort");
        RF_DEFINITION* def = inst_->definition;
        RF_EXPR_CONTEXT* ctx = inst_->expr_context ? inst_->expr_context : rfExprContext(inst_);
        if (!ctx)
            return rfSyntaxNoMemory(&c_.ctx);
        char* s = copy(c_, text);
        if (!s)
            return false;
        RF_SORT_KEYS* keys = nullptr;
        if (*s) {
            ctx->text = s;
            keys = rfExprParseSortKeys(ctx, 1);
            ctx->text = nullptr;
            if (!keys) {
                qwstg_fee(c_.ctx.stg, s);
                return rfSyntaxError(&c_.ctx, msg::kModifyBadSort, text);
            }
        }
        freeSort(def->sort);
        qwstg_fee(c_.ctx.stg, def->sort_text);
        def->sort = keys;
        def->sort_text = s;
        return true;
    }

    void freeSort(RF_SORT_KEYS* keys)
    {
        for (unsigned i = 0; keys && i < keys->count; i++)
            rfAttrRelease(inst_, keys->keys[i].root);
        qwstg_fee(c_.ctx.stg, keys);
    }

    bool filter(const char* text)
    {
        if (!text)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, "table.filter");
        RF_DEFINITION* def = inst_->definition;
        RF_EXPR_NODE* root = *text ? parseRoot(c_, text, RF_ROOT_BOOLEAN, 0, "table filter") : nullptr;
        if (c_.ctx.error)
            return false;
        char* s = *text ? copy(c_, text) : nullptr;
        if (*text && !s) {
            rfAttrRelease(inst_, root);
            return false;
        }
        rfAttrRelease(inst_, def->filter);
        qwstg_fee(c_.ctx.stg, def->filter_text);
        def->filter = root;
        def->filter_text = s;
        return true;
    }

    /* Every tab-separated entry must name a column (by number or name) or an object; the text is
     * taken only when all do. */
    bool sparse(const char* text)
    {
        if (!text)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, "sparse");
        RF_DEFINITION* def = inst_->definition;
        for (const char* s = text; *s;) {
            const char* tab = strchr(s, '\t');
            size_t n = tab ? static_cast<size_t>(tab - s) : strlen(s);
            char entry[RF_NAME_MAX + 2];
            snprintf(entry, sizeof entry, "%.*s", static_cast<int>(n < RF_NAME_MAX ? n : RF_NAME_MAX), s);
            lowerName(entry);
            bool valid = false;
            char* end = nullptr;
            long number = strtol(entry, &end, 10);
            if (*entry && end && !*end)
                valid = number >= 1 && number < def->column_limit && def->columns[number].object;
            else if (*entry)
                valid = objectNamed(entry) != nullptr;
            if (!valid)
                return rfSyntaxError(&c_.ctx, msg::kInvalidSparseColumn, entry);
            s += n;
            if (*s)
                s++;
        }
        char* copy_text = copy(c_, text);
        if (!copy_text)
            return false;
        qwstg_fee(c_.ctx.stg, inst_->sparse_text);
        inst_->sparse_text = copy_text;
        changes_.names = true; /* the name index rebuilds the sparse list */
        return true;
    }

    /* export.pdf.method=1: the block's own reader takes "method=1" as if it stood in the block. */
    /* The export and import setting a target path names ("export.xml.metadatatype", also after
     * "rowframe."), in the path lowered in place; null for another path, or when an object of the
     * grid is named "export" or "import". */
    char* settingPath(char* left)
    {
        lowerName(left);
        char* path = startsWith(left, "rowframe.") ? left + 9 : left;
        if (!startsWith(path, "export.") && !startsWith(path, "import."))
            return nullptr;
        if (path == left) {
            char target[8];
            snprintf(target, sizeof target, "%.6s", left);
            if (objectNamed(target))
                return nullptr;
        }
        return path;
    }

    bool settingBlock(const char* path, const RawItem& item)
    {
        RF_SYNTAX_WRITER w{c_.ctx.stg, c_.ctx.work_pool, nullptr, 0, 0, 0};
        if (item.value.kind == RV_STRING) {
            rfWriterAppend(&w, "\"");
            rfSyntaxEscapeString(&w, item.value.text);
            rfWriterAppend(&w, "\"");
        } else if (const char* text = valueText(item.value)) {
            rfWriterAppend(&w, text);
        } else {
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
        }
        if (w.failed)
            return rfSyntaxNoMemory(&c_.ctx);
        return settingText(path, w.text);
    }

    /* A setting of the export and import blocks, its value read by the block's own reader as the
     * syntax gives it (numbers, quoted expressions, the enumerations that end in "!"). */
    bool settingText(const char* path, const char* value)
    {
        const RF_MODEL_HOOKS& h = rfModelHooks();
        const char* dot = strchr(path + 7, '.');
        if (!dot || !h.read_block)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
        char section[16];
        snprintf(section, sizeof section, "%.*s", static_cast<int>(dot - path), path);
        if (strcmp(section, "export.xml") != 0 && strcmp(section, "import.xml") != 0 && strcmp(section, "export.pdf") != 0)
            return rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
        RF_SYNTAX_WRITER w{c_.ctx.stg, c_.ctx.work_pool, nullptr, 0, 0, 0};
        rfWriterAppend(&w, dot + 1);
        rfWriterAppend(&w, "=");
        rfWriterAppend(&w, value);
        if (w.failed || !tokenizer(w.text))
            return rfSyntaxNoMemory(&c_.ctx);
        c_.ctx.section = section;
        if (!h.read_block(&c_.ctx, section) || c_.ctx.error)
            return c_.ctx.error ? false : rfSyntaxError(&c_.ctx, msg::kModifyUnknownProperty, path);
        return atEnd();
    }

    /* ---- create kind(attributes) */
    bool create(const char* rest)
    {
        if (!tokenizer(rest))
            return false;
        RawSection s;
        if (!readSection(c_, &s) || !atEnd())
            return false;
        ObjectKind k;
        if (s.foreign || !objectKind(s.id, &k))
            return rfSyntaxError(&c_.ctx, msg::kModifyNotAnObject, s.name);
        RF_EXPR_NODE* compute = nullptr;
        for (int i = 0; i < s.count; i++)
            if (s.id == SEC_COMPUTE && s.items[i].name && strcmp(s.items[i].name, "expression") == 0) {
                const char* text = valueText(s.items[i].value);
                if (!text || !(compute = parseRoot(c_, text, RF_ANY_ROOT, 0, "compute expression")))
                    return c_.ctx.error ? false : rfSyntaxError(&c_.ctx, msg::kComputeNotQuoted);
            }
        int before = inst_->object_count;
        labelCopiesAway(); /* a new detail object joins the designers' objects, before the copies */
        if (!buildObject(c_, s, s.id, compute))
            return false;
        if (inst_->object_count == before)
            return rfSyntaxNoMemory(&c_.ctx);
        RF_GOB* g = inst_->object_order[inst_->object_count - 1];
        bool ok = true;
        auto visit = [&](RF_EXPR_NODE* root) {
            if (root && !rfExprRegisterAggregates(inst_, root))
                ok = false;
        };
        const uint16_t first = rfObjectAggrMark(inst_);
        if (k.common)
            eachRootSlot(kObjectBlock, reinterpret_cast<char*>(g), visit);
        if (k.part && g->part)
            eachRootSlot(*k.part, static_cast<char*>(g->part), visit);
        rfObjectAggrSlice(inst_, g, first);
        if (!ok)
            return rfSyntaxError(&c_.ctx, "%s", msg::kAggregateNoMemory);
        changes_.objects = true;
        return true;
    }

    /* ---- destroy [column] name */
    bool destroy(const char* rest)
    {
        while (blank(*rest))
            rest++;
        bool table_column = keyword(rest, "column");
        if (table_column)
            for (rest += 6; blank(*rest);)
                rest++;
        char name[RF_NAME_MAX + 2];
        size_t n = 0;
        while (rest[n] && !blank(rest[n]))
            n++;
        if (!n || n > RF_NAME_MAX)
            return rfSyntaxError(&c_.ctx, "%s", msg::kModifyTargetExpected);
        memcpy(name, rest, n);
        name[n] = 0;
        lowerName(name);
        RF_DEFINITION* def = inst_->definition;
        if (table_column) {
            /* the table's column: its slot stays (items keep their numbers), its objects go */
            int number = 0;
            for (int i = 1; i < def->column_limit; i++)
                if (def->columns[i].name && strcmp(def->columns[i].name, name) == 0 && !(def->columns[i].flags & RF_COLF_DESTROYED))
                    number = i;
            if (!number)
                return rfSyntaxError(&c_.ctx, msg::kModifyNoSuchName, name);
            labelCopiesAway();
            for (int i = inst_->object_count - 1; i >= 0; i--) {
                RF_GOB* g = inst_->object_order[i];
                if (g->kind == RF_KIND_COLUMN && static_cast<RF_GOB_COLUMN*>(g->part)->column == number)
                    release(g);
            }
            def->columns[number].flags |= RF_COLF_DESTROYED;
        } else {
            RF_GOB* g = name[0] == '#' ? namelessObject(inst_, name) : objectNamed(name);
            if (!g)
                return rfSyntaxError(&c_.ctx, msg::kModifyNoSuchName, name);
            labelCopiesAway();
            release(g);
        }
        changes_.objects = changes_.destroyed = true;
        /* the index must not hold the freed object until the batch ends */
        const RF_MODEL_HOOKS& h = rfModelHooks();
        return !h.rebuild_name_index || h.rebuild_name_index(inst_) || rfSyntaxNoMemory(&c_.ctx);
    }

    /* A label grid's copies of the detail objects hold their designers' records (the name, the
       attributes, a shared part): they go before a statement frees or replaces any, and the batch
       sets the style up again after its last statement. */
    void labelCopiesAway()
    {
        const RF_MODEL_HOOKS& h = rfModelHooks();
        if (inst_->presentation_style != RF_STYLE_LABEL || !h.label_style_remove || !h.label_style_setup)
            return;
        h.label_style_remove(inst_);
        changes_.labels = true;
    }

    void release(RF_GOB* g)
    {
        const RF_MODEL_HOOKS& h = rfModelHooks();
        if (g->kind == RF_KIND_OLE && h.ole_controls_destroy)
            h.ole_controls_destroy(inst_, g, 1);
        for (int i = 0; i < inst_->sparse_count; i++)
            if (inst_->sparse_objects[i] == g)
                inst_->sparse_objects[i] = nullptr;
        rfObjectReleaseAttrs(inst_, g);
        qwstg_fee(inst_->stg, g);
    }

    bool query_mode_set_ = false;
    bool shared_pool_ = false; /* the work pool is the grid's modify_pool */
    RF_GOB* crosstab_ = nullptr;
    const char* statement_ = nullptr; /* the statement running */
    RF_INSTANCE* inst_;
    Compile c_;
    BatchChanges changes_;
};

} // namespace
} // namespace rfmodel

using namespace rfmodel;

namespace {

/* The answer of a batch that failed without a text of its own, in the grid's pool: the engine's
   out-of-memory message, its likely cause (null means success, so a failure never answers it). */
char* noMemoryAnswer(RF_INSTANCE* inst)
{
    return rfIsInstance(inst) ? qwstg_strdup(inst->stg, msg::kNoMemory, inst->stg_pool) : nullptr;
}

} // namespace

char* rfModifyCore(RF_INSTANCE* inst, const char* statements)
{
    if (!rfIsInstance(inst) || !inst->definition)
        return nullptr;
    /* a pass that reads the rows reads them through the definition (its objects, expressions and
     * columns): it does not change under the pass. Asked of the rows only when this grid's rows
     * may be lent or stand in, or another grid shares them */
    const RF_DEFINITION* def = inst->definition;
    if (def->share_owner || def->share_list || inst->rows_lent || inst->row_stand_in)
        if (const auto refused = rfModelHooks().rows_change_refused)
            if (const char* text = refused(inst))
                return rfIsInstance(inst) ? qwstg_strdup(inst->stg, text, inst->stg_pool) : nullptr;
    /* a nested child works on the rows of the parent row it is bound to */
    NestBinding binding(inst);
    const char* s = statements ? statements : "";
    char* answer = nullptr;
    RF_GOB* crosstab = nullptr;
    {
        Modifier m(inst);
        /* a grid in query mode leaves it for the batch, without a refresh, and enters it again after
           unless the batch itself set the mode */
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        const bool query = (inst->state_flags & RF_STATE_QUERY_MODE) && hooks.query_mode;
        if (query)
            hooks.query_mode(inst, 0, 0);
        while (*s) {
            while (blank(*s))
                s++;
            if (!*s)
                break;
            const char* end = statementEnd(s);
            size_t n = static_cast<size_t>(end - s);
            /* the statement's own copy: on the stack when it is short (a statement's usual size),
             * so that a batch of one short statement takes the grid's pool lock only for its work */
            char shortCopy[256];
            char* statement = n < sizeof shortCopy
                                  ? shortCopy
                                  : static_cast<char*>(qwstg_alc(inst->stg, n + 1, inst->stg_pool));
            if (!statement) {
                answer = noMemoryAnswer(inst);
                break;
            }
            memcpy(statement, s, n);
            statement[n] = 0;
            bool ok = m.run(statement);
            if (!ok) {
                char text[RF_COMPILE_ERROR_SIZE];
                snprintf(text, sizeof text, msg::kModifyError, statement, m.message());
                answer = qwstg_strdup(inst->stg, text, inst->stg_pool);
                if (!answer)
                    answer = noMemoryAnswer(inst);
            }
            if (statement != shortCopy)
                qwstg_fee(inst->stg, statement);
            if (!ok)
                break;
            s = end;
        }
        m.finish();
        if (query && !m.querySet() && rfIsInstance(inst) && !(inst->state_flags & RF_STATE_QUERY_MODE))
            hooks.query_mode(inst, 1, 0);
        crosstab = m.crosstabChanged();
    }
    /* the rebuild replaces the objects the batch worked on: after it */
    if (crosstab && rfModelHooks().crosstab_rebuild && rfIsInstance(inst)) {
        /* the answer lives in the contents that the rebuild replaces */
        char kept[RF_COMPILE_ERROR_SIZE] = {};
        if (answer) {
            snprintf(kept, sizeof kept, "%s", answer);
            qwstg_fee(inst->stg, answer);
        }
        rfModelHooks().crosstab_rebuild(inst, crosstab);
        if (rfIsInstance(inst) && inst->definition)
            rfDirectRoadsClose(inst->definition);
        answer = kept[0] && rfIsInstance(inst) ? qwstg_strdup(inst->stg, kept, inst->stg_pool) : nullptr;
        if (kept[0] && !answer)
            answer = noMemoryAnswer(inst);
    }
    return answer;
}

QW_EXTERN_C char* QWAPI rfModify(HWND grid, const char* statements)
{
    RF_INSTANCE* inst = nullptr;
    try {
        inst = rfInstanceOfWindow(grid);
        if (!inst)
            return nullptr;
        return rfModifyCore(inst, statements);
    } catch (...) {
        /* a batch cut short by an exception applied nothing it could answer for */
        try {
            return noMemoryAnswer(inst);
        } catch (...) {
            return nullptr;
        }
    }
}
