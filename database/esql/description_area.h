/* The arrays of the dynamic description area: input and output types and the value arrays of
 * each parameter type, addressed from 1 (description_area.cpp). Internal to database/esql. */
#ifndef QW_DATABASE_ESQL_DESCRIPTION_AREA_H
#define QW_DATABASE_ESQL_DESCRIPTION_AREA_H

#include "database/esql/internal.h"

namespace qw::esql {

/* The script type of a parameter-type code (0 for a code outside 1 to 12). */
unsigned short script_type_of(long parameter_type);
/* The parameter-type code of a script type (0 for a type without one). */
long parameter_code_of(unsigned short script_type);
/* The array held in an array field of the area, made (empty, of the field's item type) when the
 * field holds a null array; null when the area has no such array field. */
OB_NARRAY* area_array(obthis* s, OB_RTINST* area, unsigned long field);
/* The number of items of an array field (0 when there is none). */
unsigned long area_count(obthis* s, OB_RTINST* area, unsigned long field);
/* Resizes the input (types and values) or output arrays to count items, each emptied. */
void resize_inputs(obthis* s, OB_RTINST* area, unsigned long count);
void resize_outputs(obthis* s, OB_RTINST* area, unsigned long count);
/* Item i (from 1) of an array field, or null beyond a static array or without the field. */
OT_DATA_NODE* area_item(obthis* s, OB_RTINST* area, unsigned long field, unsigned long i);

}  // namespace qw::esql

#endif
