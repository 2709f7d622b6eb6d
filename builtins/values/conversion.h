/* The conversion built-ins: numbers, dates and times, String with display masks, the blob
 * functions, the ANSI and Unicode blob conversions, the conversion between pixels and the
 * platform's logical units, and the display text of any simple value. Part of the front door
 * builtins/values/builtins.h; include that. */
#ifndef QW_BUILTINS_VALUES_CONVERSION_H
#define QW_BUILTINS_VALUES_CONVERSION_H

#include "interpreter/interpreter.h"

/* Conversion kinds of FN_ConvertUnits. */
#define FN_UNITS_FROM_PIXELS_X 1
#define FN_UNITS_FROM_PIXELS_Y 2
#define FN_PIXELS_FROM_UNITS_X 3
#define FN_PIXELS_FROM_UNITS_Y 4

QW_EXTERN_C_BEGIN

/* ---- numbers: one argument of any type (null gives null, what cannot convert gives 0) */
long QWAPI fnInteger(obthis* s, unsigned long argc);
long QWAPI fnLong(obthis* s, unsigned long argc);
long QWAPI fnLonglong(obthis* s, unsigned long argc);
long QWAPI fnReal(obthis* s, unsigned long argc);
long QWAPI fnDouble(obthis* s, unsigned long argc);
long QWAPI fnDec(obthis* s, unsigned long argc);
/* Long(low, high) of two 16-bit words; LongLong(low, high) of two unsigned 32-bit words. */
long QWAPI fnLong2(obthis* s, unsigned long argc);
long QWAPI fnLonglong2(obthis* s, unsigned long argc);

/* ---- dates and times: Date(any) or Date(year, month, day); Time(any) or Time(hour, minute,
 *      second [, microseconds]); DateTime(any) or DateTime(date, time) */
long QWAPI fnDate(obthis* s, unsigned long argc);
long QWAPI fnTime(obthis* s, unsigned long argc);
long QWAPI fnDateTime(obthis* s, unsigned long argc);

/* ---- display text: String(value [, display mask]), the mask "address" copying the text at the
 *      address a number holds (refused in a secured session); FN_FormatData writes the fixed
 *      display text of one value into the caller's buffer of length bytes ("null" for a null
 *      value) and answers 1, or 0 with the empty text for a type it cannot show. */
long QWAPI fnString(obthis* s, unsigned long argc);
long QWAPI FN_FormatData(obthis* s, OT_DATA_NODE* value, char* buffer, long length);

/* ---- blobs: Blob(text), BlobMid(blob, start [, length]) from 1, BlobEdit(blob by reference,
 *      position, value) writing in place and answering the position behind what it wrote (null
 *      when nothing fits); ToAnsi, FromAnsi and the 16-bit ToUnicode, FromUnicode */
long QWAPI fnBlob(obthis* s, unsigned long argc);
long QWAPI fnBlobMid(obthis* s, unsigned long argc);
long QWAPI fnBlobEdit(obthis* s, unsigned long argc);
long QWAPI fnToAnsi(obthis* s, unsigned long argc);
long QWAPI fnToUnicode(obthis* s, unsigned long argc);
long QWAPI fnFromAnsi(obthis* s, unsigned long argc);
long QWAPI fnFromUnicode(obthis* s, unsigned long argc);

/* ---- pixels and the platform's logical units (one unit is 7/3072 of a logical inch across and
 *      1/384 down), rounded half away from zero; the screen's resolution is measured once per
 *      process. Another kind answers 0. */
long QWAPI FN_ConvertUnits(long value, long kind);
/* PixelsToUnits(value, kind), UnitsToPixels(value, kind): FN_ConvertUnits of an integer, the kind
 * read unconverted (neither checks that the kind fits its direction). */
long QWAPI fnPixelsToUnits(obthis* s, unsigned long argc);
long QWAPI fnUnitsToPixels(obthis* s, unsigned long argc);

QW_EXTERN_C_END

#ifdef __cplusplus
struct FN_POSITION_SCALE;
namespace qw::builtins {
/* FN_ConvertUnits with the default calling convention: what the wiring puts in the lower layers'
 * units rows, which every event with a position calls. */
long convert_units(long value, long kind);
/* The scale of convert_units' answers of kinds 1 and 2 for a message's position (each coordinate a
 * signed 16-bit value) that the window layer applies itself, when `convert` is that conversion and
 * the screen's resolution is one the scale serves; else null. What the wiring puts in the window
 * layer's position scale row. */
const FN_POSITION_SCALE* position_scale(long (*convert)(long, long));
}  // namespace qw::builtins
#endif

#endif
