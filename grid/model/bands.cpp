/* The rowframe section (presentation settings of the grid), the band sections and the groups with
 * their header and trailer bands. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"

namespace rfmodel {
namespace {

/* The level written in a group section (0 when none). */
long groupLevel(const RawSection& s)
{
    // Starting from 0 makes a missing level fail the range check in buildGroups. The loop does not
    // stop at a match, so a later level item overrides an earlier one: level=1 followed by level=2
    // gives 2.
    long level = 0;
    for (int j = 0; j < s.count; j++)
        if (s.items[j].name && strcmp(s.items[j].name, "level") == 0 && !valueLong(s.items[j].value, &level))
            level = 0;
    return level;
}

/* name: the attribute's name without its "rowframe." prefix */
bool helpTopic(Compile& c, const RawItem& item, const char* name)
{
    RF_INSTANCE* inst = c.ctx.instance;
    const char* text = valueText(item.value);
    if (!text)
        return rfSyntaxError(&c.ctx, msg::kNeedsText, item.name);
    // The array grows by one record per help item. The result goes to a separate pointer first, so
    // inst->help_topics keeps its old value when the allocation fails.
    auto* grown = static_cast<RF_HELP_TOPIC*>(
        qwstg_realc(c.ctx.stg, inst->help_topics, sizeof(RF_HELP_TOPIC) * (inst->help_typeid_count + 1), c.ctx.pool));
    if (!grown)
        return rfSyntaxError(&c.ctx, msg::kNoMemory);
    inst->help_topics = grown;
    RF_HELP_TOPIC& t = grown[inst->help_typeid_count++];
    // The caller matched the twelve characters of the prefix without regard to case, so skipping
    // them by length works for HELP.TYPEID.x as well and leaves x as the dialog.
    t.dialog = copy(c, name + strlen("help.typeid."));
    t.topic = copy(c, text);
    return t.dialog && t.topic;
}

// Finds the header band at a 0-based position and adds the missing bands up to it. With just
// "header" in the list, index 2 adds header[2] and header[3] and returns the latter. The list has
// no gaps, so a band's position equals its header_index. Null means that a band could not be
// allocated.
RF_BAND* headerBand(Compile& c, int index)
{
    RF_INSTANCE* inst = c.ctx.instance;
    // link is the address of the pointer to follow, first the instance's list head and then a
    // band's next, so one assignment hooks in a new band in both cases.
    RF_BAND** link = &inst->header_bands;
    for (int i = 0;; i++) {
        if (!*link) {
            char name[32];
            if (i == 0)
                snprintf(name, sizeof name, "header");
            else
                snprintf(name, sizeof name, "header[%d]", i + 1);
            if (!(*link = newBand(c, RF_BAND_HEADER, name)))
                return nullptr;
            (*link)->header_index = static_cast<uint16_t>(i);
        }
        if (i == index)
            return *link;
        link = &(*link)->next;
    }
}

} // namespace

// Makes a band in the instance's storage and leaves linking it to the caller. alloc clears the
// record, so height, level and next start at zero or null. A null result means that the record or
// its name could not be allocated, and the error is then already reported.
RF_BAND* newBand(Compile& c, unsigned kind, const char* name)
{
    auto* band = static_cast<RF_BAND*>(alloc(c, sizeof(RF_BAND)));
    if (!band)
        return nullptr;
    band->kind = static_cast<uint16_t>(kind);
    /* the rows' bands scroll with them; the header, the footer and the two layers stay put */
    band->scrolls = rfBandScrollsWithRows(static_cast<uint16_t>(kind)) ? 1 : 0;
    // The two scroll flags differ for the header and the footer: they stay put vertically but move
    // sideways, while the two layers do neither.
    band->scrolls_horizontally = (kind == RF_BAND_BACKGROUND || kind == RF_BAND_FOREGROUND) ? 0 : 1;
    band->name = copy(c, name);
    return band->name ? band : nullptr;
}

// Looks up a band by name and creates nothing. Null covers an unknown name, a header number past
// the end of the list, a group level that does not exist and a layer not made yet. Group bands can
// be found once buildGroups has set inst->groups.
RF_BAND* bandNamed(RF_INSTANCE* inst, const char* name)
{
    if (_stricmp(name, "detail") == 0)
        return inst->detail_band;
    if (_stricmp(name, "header") == 0)
        return inst->header_bands;
    if (_stricmp(name, "footer") == 0)
        return inst->footer_band;
    if (_stricmp(name, "summary") == 0)
        return inst->summary_band;
    if (_stricmp(name, "background") == 0)
        return inst->background_band;
    if (_stricmp(name, "foreground") == 0)
        return inst->foreground_band;
    int n = 0;
    char rest[8];
    // The second conversion takes what follows the number, at most 7 characters plus the
    // terminator, which fits rest exactly. header[2] gives n = 2 and rest = "]"; header[2]x gives
    // "]x" and is refused, as is header[0]. Unlike in the comparisons above, the word header must
    // be in lower case here.
    if (sscanf(name, "header[%d%7s", &n, rest) == 2 && strcmp(rest, "]") == 0 && n >= 1) {
        RF_BAND* b = inst->header_bands;
        // header[1] is the head of the list, so header[3] takes two steps; b turns null when the
        // list is shorter.
        for (int i = 1; b && i < n; i++)
            b = b->next;
        return b;
    }
    const char* dot = strchr(name, '.');
    if (dot && (_strnicmp(name, "header.", 7) == 0 || _strnicmp(name, "trailer.", 8) == 0)) {
        char* end = nullptr;
        // Group band names carry the 1-based level, so trailer.2 finds the record whose level is
        // 1. Other text after the digits makes the name unknown.
        long level = strtol(dot + 1, &end, 10);
        if (*end)
            return nullptr;
        for (RF_GROUP* g = inst->groups; g; g = g->next)
            if (g->level + 1 == level)
                return name[0] == 'h' || name[0] == 'H' ? g->header_band : g->trailer_band;
    }
    return nullptr;
}

// Works like bandNamed, but makes the background or foreground band on the first request for it.
// If that allocation fails, the layer pointer and the result are both null and the error is
// already in c.ctx.
RF_BAND* bandByName(Compile& c, const char* name)
{
    RF_INSTANCE* inst = c.ctx.instance;
    /* the layers exist once an object is placed in them */
    if (_stricmp(name, "background") == 0 && !inst->background_band)
        inst->background_band = newBand(c, RF_BAND_BACKGROUND, "background");
    else if (_stricmp(name, "foreground") == 0 && !inst->foreground_band)
        inst->foreground_band = newBand(c, RF_BAND_FOREGROUND, "foreground");
    return bandNamed(inst, name);
}

// Stops at the first bad item. Settings written before it are not undone, because a false result
// makes rfCompile discard the whole instance.
bool buildRowframe(Compile& c, const RawSection& s)
{
    RF_INSTANCE* inst = c.ctx.instance;
    for (int i = 0; i < s.count; i++) {
        const RawItem& item = s.items[i];
        if (!item.name)
            return rfSyntaxError(&c.ctx, msg::kRowframeAttributeExpected,
                                 valueText(item.value) ? valueText(item.value) : "");
        /* "rowframe." is accepted before every name */
        const char* name = _strnicmp(item.name, "rowframe.", 9) == 0 ? item.name + 9 : item.name;
        // These names end in free text, so they are recognised by their prefix before the table of
        // fixed names is searched.
        if (_strnicmp(name, "help.typeid.", 12) == 0) {
            if (!helpTopic(c, item, name))
                return false;
            continue;
        }
        Found f;
        // findAttr can fail with an error of its own already set; the unknown-keyword message is
        // for the case where it reported nothing.
        if (!findAttr(c, kRowframeBlock, reinterpret_cast<char*>(inst), name, &f))
            return c.ctx.error ? false : rfSyntaxError(&c.ctx, msg::kRowframeUnknownKeyword, item.name);
        // applyAttr stores the ordinary attributes. AK_SPECIAL marks those that need the
        // hand-written checks below, and extra tells which one it is.
        if (f.desc->kind != AK_SPECIAL) {
            if (!applyAttr(c, f, item, item.name))
                return false;
            continue;
        }
        const char* text = valueText(item.value);
        long n = 0;
        switch (f.desc->extra) {
        case SP_UNITS:
            // The range check comes before the cast, so narrowing n to int16_t loses nothing.
            if (!valueLong(item.value, &n) || n < 0 || n > 3)
                return rfSyntaxError(&c.ctx, msg::kUnitsValues);
            inst->units = static_cast<int16_t>(n);
            break;
        case SP_LABEL_SHAPE:
            if (text && (_stricmp(text, "oval") == 0 || _stricmp(text, "ellipse") == 0))
                inst->label_shape = 3;
            else if (text && _stricmp(text, "rectangle") == 0)
                inst->label_shape = 5;
            else if (text && _stricmp(text, "roundrectangle") == 0)
                inst->label_shape = 6;
            else
                return rfSyntaxError(&c.ctx, msg::kLabelShapeValues);
            break;
        case SP_CROSSTAB_DYNAMIC: {
            int yes = valueBool(item.value);
            // A negative result stands for a value that is neither yes nor no. It has to be sorted
            // out before yes is used as a condition, where it would count as true.
            if (yes < 0)
                return rfSyntaxError(&c.ctx, msg::kCrosstabDynamicYesNo);
            inst->model_flags = yes ? (inst->model_flags | RF_MODEL_CROSSTAB_DYNAMIC)
                                    : (inst->model_flags & ~RF_MODEL_CROSSTAB_DYNAMIC);
            break;
        }
        default:
            return rfSyntaxError(&c.ctx, msg::kRowframeUnknownKeyword, item.name);
        }
    }
    return true;
}

// Applies the items to a band that exists already, except that a numbered header section can add
// header bands. s.index is negative when the section was written without a band number.
bool buildBand(Compile& c, const RawSection& s)
{
    RF_INSTANCE* inst = c.ctx.instance;
    RF_BAND* band = nullptr;
    unsigned id = s.id;
    if (id == SEC_HEADER) {
        // The upper limit also bounds how many bands headerBand can create for one section.
        if (s.index == 0 || s.index > 100)
            return rfSyntaxError(&c.ctx, msg::kNoSuchHeaderBand, s.index);
        // header(...) and header[1](...) both mean position 0.
        band = headerBand(c, s.index < 0 ? 0 : s.index - 1);
        if (band && s.index > 1) /* several headers: they go by their numbers */
            for (RF_BAND* b = inst->header_bands; b; b = b->next) {
                char name[32];
                snprintf(name, sizeof name, "header[%d]", b->header_index + 1);
                if (strcmp(b->name, name) != 0 && !(b->name = copy(c, name)))
                    return false;
            }
    } else if (s.index >= 0) {
        return rfSyntaxError(&c.ctx, msg::kTakesNoBandNumber, s.name);
    } else {
        band = id == SEC_DETAIL ? inst->detail_band : id == SEC_SUMMARY ? inst->summary_band : inst->footer_band;
    }
    // A null band comes from headerBand running out of memory, which is already reported; buildAll
    // made the detail, summary and footer bands beforehand.
    if (!band)
        return false;
    for (int i = 0; i < s.count; i++) {
        const RawItem& item = s.items[i];
        Found f;
        if (!item.name || !findAttr(c, kBandBlock, reinterpret_cast<char*>(band), item.name, &f))
            return c.ctx.error ? false
                               : rfSyntaxError(&c.ctx, msg::kUnknownKeyword,
                                               item.name ? item.name : valueText(item.value) ? valueText(item.value) : "",
                                               s.name);
        char what[RF_NAME_MAX + 32];
        joinWhat(what, sizeof what, band->name, item.name);
        if (!applyAttr(c, f, item, what))
            return false;
    }
    return true;
}

/* Group sections: one record per level (1 to n in the syntax, 0-based in the records), linked from
 * the outermost inwards, each with its header and trailer band. Keys are parsed later. */
bool buildGroups(Compile& c)
{
    RF_INSTANCE* inst = c.ctx.instance;
    int count = 0;
    for (int i = 0; i < c.section_count; i++)
        count += c.sections[i].id == SEC_GROUP;
    // A grid without groups keeps inst->groups null, and the loops over the groups then do
    // nothing.
    if (!count)
        return true;
    auto* groups = static_cast<RF_GROUP*>(alloc(c, sizeof(RF_GROUP) * count));
    if (!groups)
        return false;
    // The cleared records hold level 0, which is a valid level, so -1 marks a record that no
    // section has filled yet.
    for (int i = 0; i < count; i++)
        groups[i].level = -1;
    for (int i = 0; i < c.section_count; i++) {
        const RawSection& s = c.sections[i];
        if (s.id != SEC_GROUP)
            continue;
        long level = groupLevel(s);
        // There are count sections, levels must lie in 1 to count, and none may repeat, so each
        // record is filled exactly once. The order of the sections is free: level 2 before level 1
        // fills groups[1] and then groups[0], while levels 1 and 3 fail because 3 exceeds 2. The
        // linking loop relies on this when it reads header_band without a check.
        if (level < 1 || level > count)
            return rfSyntaxError(&c.ctx, msg::kGroupLevelRange, count);
        RF_GROUP& g = groups[level - 1];
        if (g.level >= 0)
            return rfSyntaxError(&c.ctx, msg::kGroupLevelTwice, level);
        g.level = static_cast<int16_t>(level - 1);
        char name[32];
        snprintf(name, sizeof name, "header.%ld", level);
        g.header_band = newBand(c, RF_BAND_GROUP_HEADER, name);
        snprintf(name, sizeof name, "trailer.%ld", level);
        g.trailer_band = newBand(c, RF_BAND_GROUP_TRAILER, name);
        if (!g.header_band || !g.trailer_band)
            return false;
        g.header_band->level = g.trailer_band->level = g.level;
        for (int j = 0; j < s.count; j++) {
            const RawItem& item = s.items[j];
            const char* n = item.name ? item.name : "";
            int yes = valueBool(item.value);
            if (strcmp(n, "level") == 0 || strcmp(n, "by") == 0 || strcmp(n, "sort") == 0) {
                continue; /* keys and sort once the context knows the groups */
            } else if (strncmp(n, "header.", 7) == 0 || strncmp(n, "trailer.", 8) == 0) {
                /* the group's bands take every band attribute, as header(...) does */
                RF_BAND* band = n[0] == 'h' ? g.header_band : g.trailer_band;
                Found f;
                // The attribute is looked up by what follows the first dot, so header.x is
                // searched as x in the band's own attributes.
                if (!findAttr(c, kBandBlock, reinterpret_cast<char*>(band), strchr(n, '.') + 1, &f))
                    return c.ctx.error ? false
                                       : rfSyntaxError(&c.ctx, msg::kGroupUnknownKeyword, item.name);
                char what[RF_NAME_MAX + 32];
                snprintf(what, sizeof what, "%s of group %ld", n, level);
                if (!applyAttr(c, f, item, what))
                    return false;
            } else if (strcmp(n, "newpage") == 0 || strcmp(n, "resetpagecount") == 0) {
                if (yes < 0)
                    return rfSyntaxError(&c.ctx, msg::kGroupNeedsYesNo, n, level);
                *(n[0] == 'n' ? &g.newpage : &g.resetpagecount) = static_cast<uint8_t>(yes);
            } else {
                return rfSyntaxError(&c.ctx, msg::kGroupUnknownKeyword,
                                     item.name ? item.name : valueText(item.value) ? valueText(item.value) : "");
            }
        }
    }
    // The height sum needs the final band heights, so this runs after the items of the group
    // sections have been applied.
    for (int i = 0; i < count; i++) {
        groups[i].next = i + 1 < count ? &groups[i + 1] : nullptr;
        groups[i].prev = i > 0 ? &groups[i - 1] : nullptr;
        inst->group_headers_height += static_cast<uint32_t>(groups[i].header_band->height);
    }
    // The array is attached once it is complete, so bandNamed does not come across a half-filled
    // record.
    inst->groups = groups;
    inst->group_levels = count;
    return true;
}

/* The keys ("by") and sort of each group, parsed once the computed fields are known. */
bool buildGroupKeys(Compile& c)
{
    RF_INSTANCE* inst = c.ctx.instance;
    for (int i = 0; i < c.section_count; i++) {
        const RawSection& s = c.sections[i];
        if (s.id != SEC_GROUP)
            continue;
        // buildGroups has already checked that the level is in range and used once, so it can
        // index the array directly. This function therefore has to run after it.
        long level = groupLevel(s);
        RF_GROUP& g = inst->groups[level - 1];
        for (int j = 0; j < s.count; j++) {
            const RawItem& item = s.items[j];
            if (!item.name)
                continue;
            if (strcmp(item.name, "by") == 0) {
                /* by=("a" "b") or by="a" */
                const RawItem* keys = item.value.kind == RV_LIST ? item.value.items : &item;
                // For by="a" the item itself serves as a list of one, so the loop below handles
                // both forms.
                int n = item.value.kind == RV_LIST ? item.value.count : 1;
                g.keys = static_cast<RF_EXPR_NODE**>(alloc(c, sizeof(RF_EXPR_NODE*) * (n + 1)));
                g.key_texts = static_cast<char**>(alloc(c, sizeof(char*) * (n + 1)));
                if (!g.keys || !g.key_texts)
                    return false;
                for (int k = 0; k < n; k++) {
                    const char* text = valueText(keys[k].value);
                    char what[48];
                    snprintf(what, sizeof what, "group %ld by", level);
                    if (!text)
                        return rfSyntaxError(&c.ctx, msg::kGroupKeysQuoted, level);
                    RF_EXPR_NODE* key = parseRoot(c, text, RF_ANY_ROOT, 0, what);
                    // parseRoot may return null without reporting an error, which is treated as an
                    // empty key; otherwise its own message stands.
                    if (!key)
                        return c.ctx.error ? false : rfSyntaxError(&c.ctx, msg::kGroupEmptyKey, level);
                    // The key and its text go in at the same position, and the count rises with
                    // the text, which keeps the two arrays parallel.
                    g.keys[g.key_count] = key;
                    if (!(g.key_texts[g.key_count++] = copy(c, text)))
                        return false;
                }
            } else if (strcmp(item.name, "sort") == 0) {
                const char* text = valueText(item.value);
                // Null text means that the value is not quoted text and needs a message here; a
                // failed copy has already reported itself.
                if (!text || !(g.sort_text = copy(c, text)))
                    return text ? false : rfSyntaxError(&c.ctx, msg::kGroupSortQuoted, level);
                RF_EXPR_CONTEXT* ec = inst->expr_context;
                // The parser takes its input from the context, so text is set for this call and
                // cleared after it, as parseRoot does.
                ec->text = g.sort_text;
                g.sort = rfExprParseSortKeys(ec, 1);
                ec->text = nullptr;
            }
        }
    }
    return true;
}

} // namespace rfmodel
