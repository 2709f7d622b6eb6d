/* Names of what a trace file identifies by numbers: its group table's groups loaded on demand,
 * by entry name, into a private session over the file's libraries, and every name question the
 * readers and models ask (library, group, class, qualified class, routine, signature, statement).
 * A trace can so be read in another process than the one that wrote it. */
#ifndef QW_DIAGNOSTICS_TRACE_TRACE_GROUP_MAP_H
#define QW_DIAGNOSTICS_TRACE_TRACE_GROUP_MAP_H

#include "diagnostics/ide/ide.h"

#include <string>
#include <vector>

class TraceFile;

/* One group table entry: its entry name and, once resolved, its id in the private session. */
struct TraceGroupMapGroup {
    explicit TraceGroupMapGroup(std::string entry) : entry_name(std::move(entry)) {}
    short group_id = -1;
    std::string entry_name;
};

class TraceGroupMap {
public:
    /* Reads the reader's group table and sets the private session up; null when a library the
     * file names is missing or the session cannot be made (the callers report 25). The reader's
     * position is lost: Reset afterwards. */
    static TraceGroupMap* build(obthis* caller, TraceFile& reader);
    virtual ~TraceGroupMap();
    TraceGroupMap(const TraceGroupMap&) = delete;
    TraceGroupMap& operator=(const TraceGroupMap&) = delete;

    /* 0, or E_FAIL when a library is missing or the session cannot be made. */
    virtual long set_up_session(TraceFile& reader);
    /* The empty text for the runtime's own library and for a group that stays unresolved. */
    virtual std::string library_name(unsigned short group);
    virtual std::string group_name(unsigned short group);
    virtual std::string class_name(unsigned short group, unsigned short class_id);
    /* "<unknown>" for an unresolved group or routine; an event's "+" skipped when stripping. */
    virtual std::string routine_name(unsigned short group, unsigned short class_id, unsigned short routine,
                                     bool strip);
    virtual std::string statement_name(unsigned long code);
    /* The class name alone for the system type group or a group named as the class, else
     * group`class. */
    virtual std::string qualified_class_name(unsigned short group, unsigned short class_id);
    /* name(ReadOnly long, Ref string[]) returntype; "<unknown>" as for routine_name. */
    virtual std::string routine_signature(unsigned short group, unsigned short class_id, unsigned short routine,
                                          bool strip);

    /* Whether the routine is an event (its stored name begins with "+"). */
    bool is_event(unsigned short group, unsigned short class_id, unsigned short routine);
    obthis* private_session() const { return private_; }

private:
    explicit TraceGroupMap(obthis* caller) : caller_(caller) {}
    /* The group's id in the private session, or -1 (also for the id 0xFFFF of no group). */
    short resolve(unsigned short group);
    /* The class handle in the private session; false when the group stays unresolved. */
    bool class_handle(unsigned short group, unsigned short class_id, OB_CLASS_HNDL& handle);

    obthis* private_ = nullptr;
    qwstg_context* private_storage_ = nullptr;
    obthis* caller_;
    std::vector<TraceGroupMapGroup*> groups_;
};

#endif
