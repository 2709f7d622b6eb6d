/* Front door of the values core: decimal arithmetic and conversions (PSH_DEC), dates and times
 * (PSH_TIME and the shdt* functions) and the reference-counted value objects (strings, blobs,
 * lists, dictionaries, date, time and decimal holders). Other folders include this header only.
 * Every entry is an undecorated __stdcall export of qwcore; the records themselves are those of
 * foundation/records.h. */
#ifndef QW_VALUES_VALUES_H
#define QW_VALUES_VALUES_H

#include "values/decimal.h"
#include "values/datetime.h"
#include "values/value_objects.h"

#endif
