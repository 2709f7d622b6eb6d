/* The stand-in ADO recordset (qwadorecordset.dll): two rows of six fields.
 *   field   type                 row 1        row 2
 *   name    adVarChar 200 (20)   "alpha"      null
 *   count   adInteger 3          7            -2
 *   flag    adBoolean 11         true         false
 *   stamp   adDBTimeStamp 135    -1.75        2.5
 *   id      adGUID 72            (a text)     (a text)
 *   price   adCurrency 6         "12.50"      null
 * The fields' names are those above; DefinedSize is 20 for name, 4 otherwise. */
#ifndef QW_STANDINS_ADORECORDSET_RECORDSET_H
#define QW_STANDINS_ADORECORDSET_RECORDSET_H

#include <windows.h>
#include <oaidl.h>

extern "C" HRESULT WINAPI QWS_CreateRecordset(IDispatch** out);
typedef HRESULT(WINAPI* QWS_CREATE_RECORDSET_FN)(IDispatch** out);

#endif
