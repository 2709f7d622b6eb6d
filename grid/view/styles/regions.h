/* The column regions of the grid and crosstab presentations: one region per column strip of the
 * detail band, left to right, each with the objects of every band that travel with it (headings,
 * totals, footers). The regions fix the strips' positions and the tab order; the grid-style drags
 * and grid lines, the print job, Modify and the crosstab builder work on them. Also the band
 * iterator the regions walk with (and the save-as core from above). Reached through
 * grid/view/view.h. Relies on the object model's records and the presentation's unit
 * conversions. */
#ifndef QW_GRID_VIEW_STYLES_REGIONS_H
#define QW_GRID_VIEW_STYLES_REGIONS_H

#include <stddef.h>
#include <stdint.h>

#include "grid/model/hooks.h"
#include "grid/model/model.h"

/* view_flags2: the crosstab builder is rebuilding (the renderer is not restarted meanwhile). */
#define RF_VIEW2_CROSSTAB_REBUILDING 0x00010000u

struct RF_REGION_ENTRY {
    RF_GOB* column;   /* the detail band's column (kind 1) or computed field (kind 2) of the strip */
    shlist* objects;  /* the strip's objects in the order they were assigned (the column among them) */
    int32_t visible;  /* the column's visibility at the last visibility pass */
};

/* One zero-filled block: the header, then `total` entries. */
struct RF_REGION_LIST {
    RF_INSTANCE* owner;
    int16_t hot;        /* region whose right edge (or heading, when moving) is under the mouse; -1 */
    int16_t anchor;     /* insertion index of a column move; -1 */
    int16_t last_x;     /* window x of the drag feedback line now drawn; -1 */
    int16_t dragging;
    int16_t moving;
    int16_t right_pane;
    int16_t count;      /* regions up to the last visible one */
    int16_t total;
    RF_REGION_ENTRY entries[1];
};
static_assert(sizeof(RF_REGION_ENTRY) == 12 && offsetof(RF_REGION_LIST, entries) == 20 &&
                  offsetof(RF_REGION_LIST, count) == 16,
              "region list layout");

/* ---- Iteration over a band's objects. */
class iterator {
public:
    /* The seven operations, in this order in the table. */
    virtual bool toFirst() = 0;
    virtual bool toLast() = 0;
    virtual bool next() = 0;
    virtual bool previous() = 0;
    virtual bool empty() = 0;
    virtual bool moreBefore() = 0;
    virtual bool moreAfter() = 0;

    bool first();
    bool last();
    /* A loop while advance() answers true visits every object of a fresh iterator in order. */
    bool advance();
    bool retreat();

    int afterLast() const { return after_last_; }
    int beforeFirst() const { return before_first_; }

protected:
    iterator() = default;
    ~iterator() = default;
    int after_last_ = 0;
    int before_first_ = 1;
};

class region_gob_iterator : public iterator {
public:
    explicit region_gob_iterator(RF_BAND* band);
    ~region_gob_iterator() = default;
    bool toFirst() override;
    bool toLast() override;
    bool next() override;
    bool previous() override;
    bool empty() override;
    bool moreBefore() override;
    bool moreAfter() override;
    RF_GOB* current() const { return current_; }

private:
    RF_BAND* band_;
    RF_GOB* current_ = nullptr;
};

/* ---- The list. */
/* Builds the list of a grid- or crosstab-style grid that has none; with a previous list the
 * objects of the other bands come over from it through the heading objects' names. */
void rfRegionListBuild(RF_INSTANCE* instance, RF_REGION_LIST* previous);
/* After Modify changed the object set: a new list from the old one, the renderer restarted. */
void rfRegionListRebuild(RF_INSTANCE* instance);
/* After Modify changed x positions: the entries sorted again by x, then laid out. */
void rfRegionListResort(RF_INSTANCE* instance);
/* The strips' x positions and widths, content_width, the hidden strips' widths, the tab order. */
void rfRegionListLayout(RF_REGION_LIST* list);
/* Moves the hot region in front of the anchor; 1 moved, 0 nothing to move. */
int rfRegionMoveColumn(RF_REGION_LIST* list);
/* 1 when the object is a region's column whose visibility changed since the last visibility
 * pass; an object of a hidden column's strip has its visibility forced to 0 (answer 0). */
int rfRegionCheckObject(RF_REGION_LIST* list, RF_GOB* object);
void rfRegionAssignAll(RF_REGION_LIST* list, RF_REGION_LIST* previous);
void rfRegionAssignBand(RF_REGION_LIST* list, RF_BAND* band, RF_REGION_LIST* previous);
void rfRegionAssignByPosition(RF_REGION_LIST* list, RF_BAND* band);
void rfRegionApplyVisibility(RF_REGION_LIST* list);
void rfRegionTrimHidden(RF_REGION_LIST* list);
void rfRegionRenumberTabs(RF_REGION_LIST* list);

/* A zero-filled list with room for n entries and its owner set (record_size: the size of the list
 * record with one entry); null when memory ran out. */
RF_REGION_LIST* rfRegionListAlloc(size_t record_size, RF_INSTANCE* instance, int n);
void rfRegionListFree(RF_REGION_LIST* list);
/* Deletes every entry's object list (not the objects). */
void rfRegionListClear(RF_REGION_LIST* list);
void rfRegionIterInit(RF_REGION_LIST* list);
/* The crosstab builder's own filling: a new entry for the column, an object into entry index. */
void rfRegionAppend(RF_REGION_LIST* list, RF_GOB* column);
void rfRegionAddObject(RF_REGION_LIST* list, int index, RF_GOB* object);

/* An entry's column x and width in device units, and the stored ones in the grid's units. */
int32_t rfRegionEntryX(RF_REGION_LIST* list, int index);
int32_t rfRegionEntryWidth(RF_REGION_LIST* list, int index);
int32_t rfRegionEntryUnitsX(RF_REGION_LIST* list, int index);
int32_t rfRegionEntryUnitsWidth(RF_REGION_LIST* list, int index);
/* Whether a strip's column is hidden for good: a constant visibility of 0. */
int rfRegionColumnHidden(RF_INSTANCE* instance, RF_GOB* column);
/* The x and width attribute slots the regions use of an object (a line's x1 and x2); null for a
 * kind without them. */
RF_ATTR_VALUE** rfRegionXSlot(RF_GOB* object);
RF_ATTR_VALUE** rfRegionWidthSlot(RF_GOB* object);

/* ---- Attribute records. */
/* A private deep copy of an attribute record (kept out of the shared roots); null when memory
 * ran out or for null. */
RF_ATTR_VALUE* rfAttrCopy(RF_INSTANCE* instance, const RF_ATTR_VALUE* attribute);
/* Makes a slot's record its own before the slot changes it in place: a shared record is replaced
 * by a private copy (values and the dynamic flag kept: a value not yet evaluated is evaluated
 * from the copy), which the other slots no longer count; one the slot holds alone leaves the
 * shared roots. */
void rfAttrUnshare(RF_INSTANCE* instance, RF_ATTR_VALUE** slot);
/* A number attribute whose text is "constant\texpression": the constant rewritten from `value`. */
void rfAttrSyncTabbedText(RF_INSTANCE* instance, RF_ATTR_VALUE* attribute);
/* Sets an attribute to a device value: value, raw_value in the grid's units on the x or y axis and
 * the text "%ld" of raw_value (1 y axis). */
void rfAttrSetDevice(RF_INSTANCE* instance, RF_ATTR_VALUE* attribute, int32_t value, int vertical);

/* Fills this folder's rows of the object model's upward calls (the region services). */
void rfRegionModelRows(RF_MODEL_HOOKS* rows);

QW_EXTERN_C_BEGIN
/* Comparators for sh_heapsort_param with the instance as user argument: hidden columns after
 * visible ones, then by x in device units. */
int QWAPI rfSpreadSheetInitSort(void* instance, void* column_a, void* column_b);
int QWAPI rfSpreadSheetModifyXSort(void* instance, void* entry_a, void* entry_b);
QW_EXTERN_C_END

#endif
