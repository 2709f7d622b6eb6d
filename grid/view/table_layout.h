/* The table layout of the renderers that write a grid as one table (HTML tables, the XSL-FO
 * table, the text export): the base of the band regions (CrfTextRegion), a renderer base that
 * collects one cell per exportable object, pushes overlapping cells apart and derives the column
 * edges every band shares (CrfSGMLTableRenderer), and the region of one band that numbers its rows
 * and fills the row-by-column matrix (CrfSGMLTableRegion). The export renderers derive from these
 * from the floor above; the classes sit here because they walk the presentation's geometry.
 * Relies on the object model's records and the presentation's geometry and object walk. */
#ifndef QW_GRID_VIEW_TABLE_LAYOUT_H
#define QW_GRID_VIEW_TABLE_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "grid/model/model.h"

/* Matrix slot markers: covered from the left, covered from above, an otherwise empty row. */
#define RF_TABLE_LEFT_COVERED 0x7FFFFFFFu
#define RF_TABLE_ABOVE_COVERED 0x7FFFFFFDu
#define RF_TABLE_EMPTY_ROW 0x7FFFFFFBu

/* One exported object's rectangle (device units at the renderer's resolution) and its place. */
struct RF_TABLE_CELL {
    int32_t left, top, right, bottom;
    int32_t first_column, end_column; /* [first, end) of the column edges */
    int32_t first_row, end_row;       /* [first, end) of its band's rows */
    int32_t sequence;                 /* 1-based within its band */
    int32_t included;                 /* 0 once overlap resolution dropped it */
    RF_GOB* object;
};
static_assert(sizeof(RF_TABLE_CELL) == 44, "table cell record");

struct RF_TABLE_EDGE {
    int32_t start, end;
    int32_t scaled_width;  /* 11 a layout unit of (end - start) */
    int32_t object_width;  /* the width attribute of the object whose edge closed the column */
};

/* A growable array of fixed-size elements, in a storage context or (null) the process heap. */
struct RF_TABLE_ARRAY {
    void* data;
    int32_t count;
    int32_t capacity;
    int32_t step;
    int32_t element_size;
    qwstg_context* stg;
};
/* The element at index; beyond the count the array grows in steps, zero-filled, and the count
 * becomes index + 1. Null when memory ran out. */
void* rfTableArrayAt(RF_TABLE_ARRAY* array, int32_t index);
void rfTableArrayFree(RF_TABLE_ARRAY* array);

/* The base of the band regions of the text and table renderers. */
class CrfTextRegion {
public:
    CrfTextRegion(void* renderer, RF_INSTANCE* grid, RF_BAND* band) : renderer_(renderer), grid_(grid), band_(band) {}
    virtual ~CrfTextRegion();
    CrfTextRegion(const CrfTextRegion&) = delete;
    CrfTextRegion& operator=(const CrfTextRegion&) = delete;

    /* Writes the region's rows for a grid row; left to the derived region. */
    virtual int32_t WriteRows(int32_t row, int write_empty_cells, int32_t limit) = 0;
    virtual void Collect() = 0;
    virtual void BuildCells() = 0;

    void* renderer() const { return renderer_; }
    RF_INSTANCE* grid() const { return grid_; }
    RF_BAND* band() const { return band_; }

protected:
    void* renderer_;
    RF_INSTANCE* grid_;
    RF_BAND* band_;
};

#pragma pack(push, 2)
class CrfSGMLTableRenderer {
public:
    /* The columns to export: first >= 0 admits [first, last] (last >= 1); first < 0 every column
     * when last < 0, none otherwise. The resolution the objects are measured at; resolve: push
     * overlapping cells apart. */
    CrfSGMLTableRenderer(int32_t first_column, int32_t last_column, int16_t resolution_x, int16_t resolution_y,
                         int32_t resolve);
    ~CrfSGMLTableRenderer();
    CrfSGMLTableRenderer(const CrfSGMLTableRenderer&) = delete;
    CrfSGMLTableRenderer& operator=(const CrfSGMLTableRenderer&) = delete;

    /* The column edges from the collected cells (their overlaps resolved when asked). */
    virtual void BuildTableGrid();

    RF_TABLE_CELL* cell(int32_t i) const { return static_cast<RF_TABLE_CELL*>(cells.data) + i; }
    RF_TABLE_EDGE* edge(int32_t i) const { return static_cast<RF_TABLE_EDGE*>(edges.data) + i; }

    RF_INSTANCE* grid = nullptr; /* set by the derived renderer */
    int16_t column_count = 0;
    int32_t first_column;
    int32_t last_column;
    RF_TABLE_ARRAY cells;
    RF_TABLE_ARRAY edges;
    int32_t total_width = 0;
    int16_t resolution_x;
    int16_t resolution_y;
    int32_t resolve;
};
#pragma pack(pop)

/* Collects the renderer's cells: one per exported object of every band, at the renderer's
 * resolution; every object's size cache links its cell (or null). */
void rfTableCellsCollect(CrfSGMLTableRenderer* renderer);
/* Resolves the overlaps of one band's included cells; 1 when a cell was moved or dropped. */
int rfTableResolveBand(CrfSGMLTableRenderer* renderer, RF_BAND* band);
/* Resolves one overlap of an active cell a and a new cell b. */
void rfTableResolveOverlap(RF_TABLE_CELL* a, RF_TABLE_CELL* b);

/* The table region of one band. */
class CrfSGMLTableRegion : public CrfTextRegion {
public:
    CrfSGMLTableRegion(CrfSGMLTableRenderer* renderer, RF_INSTANCE* grid, RF_BAND* band, int16_t column_count,
                       int32_t pass_a, int32_t pass_b, int32_t further);
    ~CrfSGMLTableRegion() override;

    /* The band's rows from the distinct y edges of its cells. */
    virtual void CollectRows();
    void Collect() override { CollectRows(); }
    void BuildCells() override;

    /* The slot of row r and column c (0 outside the matrix). */
    uintptr_t slot(int32_t r, int32_t c) const
    {
        return r >= 0 && r < matrix_rows && c >= 0 && c < matrix_columns ? matrix[r * matrix_columns + c] : 0;
    }
    CrfSGMLTableRenderer* table() const { return static_cast<CrfSGMLTableRenderer*>(renderer_); }

    int16_t row_count = 0;
    int16_t column_count;
    int32_t pass_a, pass_b;
    int32_t matrix_rows = 0;
    int32_t matrix_columns = 0;
    uintptr_t* matrix = nullptr;
    char* text_buffer = nullptr;
    int32_t further;
};

/* A band without objects or lower than 2 gets no rows; otherwise its rows, then its cells. */
void rfRegionLayout(CrfSGMLTableRegion* region);

#endif
