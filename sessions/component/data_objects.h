// The data objects' entries for the rest of the component layer: strings and their texts, and
// the date, time, datetime, decimal and blob objects made over (or read back as) the virtual
// machine's own records. Internal to sessions/component.
#ifndef QW_SESSIONS_COMPONENT_DATA_OBJECTS_H
#define QW_SESSIONS_COMPONENT_DATA_OBJECTS_H

#include "sessions/component/object_model.h"

namespace qw::component {

// A definition face of the reflection layer given the tables of the component view (the same
// face, or null); every face handed to a host passes here first.
void* adopt_definition_face(void* face);

// The string's own text; null for a null string, a missing object or an unreadable text.
const char* text_of(QWIString* string);
QWRESULT new_string(const char* text, QWIString** out);

// New objects over a copy of a record (null: a null object), handed out as the primary interface.
QWRESULT new_date(const PSH_TIME* record, QWIDate** out);
QWRESULT new_time(const PSH_TIME* record, QWITime** out);
QWRESULT new_datetime(const PSH_TIME* record, QWIDateTime** out);
QWRESULT new_decimal(const PSH_DEC* record, QWIDecimal** out);
// A blob of `length` bytes copied from `bytes` (zeros when null).
QWRESULT new_blob(unsigned long length, const void* bytes, QWIBlob** out);
// From a blob record (32-bit length, then the bytes; null: a null blob).
QWRESULT new_blob_from_record(const void* record, QWIBlob** out);

// The record behind an object's runtime face. False when the object lacks the face; *record is
// null for a null object.
bool date_record(QWIUnknown* object, const PSH_TIME** record);
bool time_record(QWIUnknown* object, const PSH_TIME** record);
bool datetime_record(QWIUnknown* object, const PSH_TIME** record);
bool decimal_record(QWIUnknown* object, const PSH_DEC** record);
// The blob record: the 32-bit length and the bytes.
bool blob_record(QWIUnknown* object, const unsigned char** record);

}  // namespace qw::component

#endif
