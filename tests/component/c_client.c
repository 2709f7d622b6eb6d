/* A component host written in C against the front door alone: it reaches every object through
 * the C view (obj->lpVtbl->Operation(obj, ...)), linked to qwcore.dll. It reports the first check
 * that fails and exits with 0 only when all passed. */
#include <stdio.h>
#include <string.h>

#include "sessions/component/component.h"

static int failures;

#define CHECK(condition)                                                          \
    do {                                                                          \
        if (!(condition)) {                                                       \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            return ++failures;                                                    \
        }                                                                         \
    } while (0)

static const char* text_of(QWIString* s)
{
    const char* t = NULL;
    if (!s || s->lpVtbl->GetText(s, &t) < 0)
        return NULL;
    return t;
}

/* Strings, ids and the list: the C view reaches the same slots as the C++ one. */
static int strings_and_ids(void)
{
    QWIString *s = NULL, *part = NULL, *id_text = NULL;
    QWIStringList* list = NULL;
    QWIID parsed;
    unsigned long count = 0;
    CHECK(CreateQWIString("abcdef", &s) == QWRESULT_OK);
    CHECK(s->lpVtbl->Substring(s, 1, 4, &part) == QWRESULT_OK);
    CHECK(strcmp(text_of(part), "bcd") == 0);
    CHECK(QWUtil_StringForQWIID(&QWIID_QWIValue, &id_text) == QWRESULT_OK);
    CHECK(strcmp(text_of(id_text), "{08851834-9A48-11D0-98B6-00805F8A0DA5}") == 0);
    CHECK(QWUtil_QWIIDForString(id_text, &parsed) == QWRESULT_OK);
    CHECK(QWUtil_IsEqualQWIID(&parsed, &QWIID_QWIValue) == 1);
    CHECK(CreateQWIStringList(&list) == QWRESULT_OK);
    CHECK(list->lpVtbl->Add(list, s) == QWRESULT_OK);
    CHECK(list->lpVtbl->Add(list, part) == QWRESULT_OK);
    CHECK(list->lpVtbl->Count(list, &count) == QWRESULT_OK && count == 2);
    CHECK(list->lpVtbl->Release(list) == 0);
    CHECK(id_text->lpVtbl->Release(id_text) == 0);
    CHECK(part->lpVtbl->Release(part) == 0);
    CHECK(s->lpVtbl->Release(s) == 0);
    return 0;
}

/* A date's faces through QueryInterface, and a datetime shown as text. */
static int dates(void)
{
    QWIDate* date = NULL;
    QWITime* time = NULL;
    QWIDateTime* both = NULL;
    QWIDateTimeText* text_face = NULL;
    QWIString* shown = NULL;
    QWIDateRuntime* runtime = NULL;
    PSH_TIME* record = NULL;
    CHECK(CreateQWIDate(103, 0, 15, &date) == QWRESULT_OK);
    CHECK(date->lpVtbl->QueryInterface(date, &QWIID_QWIDateRuntime, (void**)&runtime) == QWRESULT_OK);
    CHECK(runtime->lpVtbl->GetRecord(runtime, &record) == QWRESULT_OK && record && record->day == 15);
    CHECK(CreateQWITime(10, 20, 30, &time) == QWRESULT_OK);
    CHECK(CreateQWIDateTime(date, time, &both) == QWRESULT_OK);
    CHECK(both->lpVtbl->QueryInterface(both, &QWIID_QWIDateTimeText, (void**)&text_face) == QWRESULT_OK);
    CHECK(text_face->lpVtbl->ToString(text_face, &shown) == QWRESULT_OK);
    CHECK(strcmp(text_of(shown), "103/0/15 10:20:30") == 0);
    CHECK(shown->lpVtbl->Release(shown) == 0);
    CHECK(text_face->lpVtbl->Release(text_face) == 1);
    CHECK(both->lpVtbl->Release(both) == 0);
    CHECK(runtime->lpVtbl->Release(runtime) == 1);
    CHECK(date->lpVtbl->Release(date) == 0);
    CHECK(time->lpVtbl->Release(time) == 0);
    return 0;
}

int main(void)
{
    if (strings_and_ids() || dates())
        return 1;
    printf("component C client: all checks passed\n");
    return 0;
}
