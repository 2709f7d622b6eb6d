/* Decimal arithmetic and conversions on the 16-byte PSH_DEC record (foundation/records.h):
 * a sign word, a scale of 0 to 28 and an 80-bit unsigned magnitude. Part of the values front door
 * (values/values.h); include that.
 *
 * Conventions of every entry here:
 *  - the result record comes first and may be one of the operands;
 *  - the answer is non-zero on success and 0 on failure; nothing raises a runtime error;
 *  - a failed operation (null or malformed record, overflow, zero divisor) leaves the result as a
 *    positive zero of scale 0, unless its comment says the result stays untouched;
 *  - rounding is half away from zero; results are written with a positive sign for zero.
 * Add, subtract and multiply are exact; when the exact result needs more than 80 bits its scale is
 * reduced by rounding until it fits, and at scale 0 it is an overflow. */
#ifndef QW_VALUES_DECIMAL_H
#define QW_VALUES_DECIMAL_H

#include <stdint.h>
#include "foundation/foundation.h"

/* Longest text of ConvDecimalToAscii with its NUL: "-0." and 28 digits. */
#define QW_DEC_TEXT_SIZE 32
/* Longest packed form of shDecToBCD: a sign/scale byte and 25 digits two a byte. */
#define QW_DEC_BCD_MAX 14

QW_EXTERN_C_BEGIN

int QWAPI AddDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
int QWAPI SubtractDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
int QWAPI MultiplyDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
/* The quotient at the largest scale up to 28 whose magnitude fits, rounded, then without trailing
 * fraction zeros (333333 / 1000000 = 0.333333). A zero divisor answers 0. */
int QWAPI DivideDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
/* a - b * trunc(a / b), with the sign of the dividend; a zero divisor answers 0. */
int QWAPI ModuloDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
/* An integral exponent (within 32 bits) by repeated multiplication, a negative one through the
 * reciprocal; any other exponent through the double power. A negative base with a non-integral
 * exponent answers 0 (callers raise their error before calling). */
int QWAPI PowerDecimal(PSH_DEC* result, const PSH_DEC* base, const PSH_DEC* exponent);
int QWAPI ChangeSignDecimal(PSH_DEC* result, const PSH_DEC* value);
int QWAPI AbsoluteDecimal(PSH_DEC* result, const PSH_DEC* value);
/* The smaller (greater) value; on equal values the first. */
int QWAPI MinimumDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
int QWAPI MaximumDecimal(PSH_DEC* result, const PSH_DEC* a, const PSH_DEC* b);
/* Rounds to `places` fraction digits; the result's scale is min(value scale, places), with no
 * zero padding. Negative places round left of the point (places -2: to hundreds), scale 0. */
int QWAPI RoundDecimal(PSH_DEC* result, const PSH_DEC* value, int places);
/* The same, cutting toward zero instead of rounding. */
int QWAPI TruncateDecimal(PSH_DEC* result, const PSH_DEC* value, int places);
/* -1, 0 or 1 by value, whatever the scales (0 equals -0). A null or malformed record counts as 0. */
int QWAPI CompareDecimal(const PSH_DEC* a, const PSH_DEC* b);
/* Sets a positive zero of scale 2; answers the record. */
PSH_DEC* QWAPI ZeroDecimal(PSH_DEC* result);
/* max(digits of the magnitude, scale, 1): the precision a driver binds the value with. 0 for a
 * null or malformed record. */
int QWAPI DecimalPrecision(const PSH_DEC* value);

/* Exact integers, scale 0. */
int QWAPI ConvIntToDecimal(PSH_DEC* result, short value);
int QWAPI ConvUnsToDecimal(PSH_DEC* result, unsigned short value);
int QWAPI ConvLongToDecimal(PSH_DEC* result, long value);
int QWAPI ConvUnsLongToDecimal(PSH_DEC* result, unsigned long value);
int QWAPI ConvLonglongToDecimal(PSH_DEC* result, const int64_t* value);
/* The nearest decimal of 7 (float) or 15 (double) significant digits, trailing fraction zeros
 * removed (0.1 gives 0.1). NaN, infinities and magnitudes beyond 80 bits answer 0. */
int QWAPI ConvFloatToDecimal(PSH_DEC* result, const float* value);
int QWAPI ConvDoubleToDecimal(PSH_DEC* result, const double* value);

/* The integer part (truncated toward zero) when it lies in the target's range; otherwise the
 * output is 0 and the answer 0 (12.9 gives 12, 40000 gives 0 for the 16-bit target). */
int QWAPI ConvDecToInt(short* out, const PSH_DEC* value);
int QWAPI ConvDecToUns(unsigned short* out, const PSH_DEC* value);
int QWAPI ConvDecToLong(long* out, const PSH_DEC* value);
int QWAPI ConvDecToUnsLong(unsigned long* out, const PSH_DEC* value);
int QWAPI ConvDecToLonglong(int64_t* out, const PSH_DEC* value);
/* The nearest binary value (0 and answer 0 for a null or malformed record). */
int QWAPI ConvDecToFloat(float* out, const PSH_DEC* value);
int QWAPI ConvDecToDouble(double* out, const PSH_DEC* value);
/* The value as an 80-bit extended number (0 for a null or malformed record). */
long double QWAPI ConvDecToLongDouble(const PSH_DEC* value);

/* Parses blanks, an optional + or -, digits with an optional "." and fraction digits, blanks.
 * No thousands separators and no exponent (callers normalise first). The scale is the number of
 * fraction digits given ("12.50": scale 2); more than 28, or more than the 80 bits hold, are
 * rounded away. No digits, other characters, or an integer part beyond 80 bits answer 0 and
 * leave the result untouched. */
int QWAPI ConvAsciiToDecimal(PSH_DEC* result, const char* text);
/* Writes the value: "-" when negative and not zero, the digits with "." before the last `scale`
 * digits and "0" before a point with no integer digit ("0.05", "-12.50", "0.00" for -0.00).
 * A null or malformed record writes "(null)" and answers 0. The buffer holds QW_DEC_TEXT_SIZE. */
int QWAPI ConvDecimalToAscii(char* buffer, const PSH_DEC* value);

/* Packed form: byte 0 = scale, | 0x80 when negative; then the magnitude's digits, most
 * significant first, two a byte (high nibble first); nibble 12 pads an odd digit count at the
 * end. At most QW_DEC_BCD_MAX bytes; answers the byte count (also stored in *length), 0 on a null
 * or malformed record. */
int QWAPI shDecToBCD(unsigned char* buffer, int* length, const PSH_DEC* value);
/* Unpacks what shDecToBCD wrote; malformed bytes answer 0 and leave the result untouched. */
int QWAPI shBCDToDec(const unsigned char* bytes, int length, PSH_DEC* result);

QW_EXTERN_C_END

#endif
