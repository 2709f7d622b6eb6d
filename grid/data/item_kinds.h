/* The column-type facts the row store, the item values and the disk storage share. */
#ifndef QW_GRID_DATA_ITEM_KINDS_H
#define QW_GRID_DATA_ITEM_KINDS_H

#include "grid/data/data.h"

namespace qw::grid::data {
/* The column's type code; 0 for a column outside 1 .. column count. */
int columnType(RF_INSTANCE* inst, int column);
inline bool isBlobKind(int type) { return type == RF_COLTYPE_BLOB || type == RF_COLTYPE_BLOB_UNTYPED; }
bool isTextKind(int type);
/* A slot held as a file offset: disk mode, a real column, not a blob. */
bool onDisk(RF_INSTANCE* inst, int column, int mode);
} // namespace qw::grid::data

#endif
