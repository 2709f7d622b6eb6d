// A control made through the exports for a recording site, with the stand-in object of a class
// inserted, and what the tests read of the object (its probe's log).
#ifndef QW_TESTS_OLE_CONTROLS_HOST_H
#define QW_TESTS_OLE_CONTROLS_HOST_H

#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include <docobj.h>
#include <ocidl.h>
#include <olectl.h>

#include "ole/ole.h"
#include "standins/oleservers/oleservers.h"
#include "tests/ole_controls/recording_site.h"
#include "tests/support/ole_control_object.h"

namespace qwt {

/* OLE initialised for the test, through the layer's own thread record. */
class OleControlTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QWROI_Init(), 0); }
    void TearDown() override { QWROI_Term(); }
};

inline int NotifyCounts[100];
inline void* NotifyWord = nullptr;
inline int QWAPI RecordNotify(int32_t* record, void* word)
{
    if (record[0] >= 0 && record[0] < 100)
        ++NotifyCounts[record[0]];
    NotifyWord = word;
    return 0;
}

struct Host {
    RecordingSite site;
    void* control = nullptr;

    explicit Host(const char* prog_id = nullptr, int design = 0, void* session = nullptr)
    {
        site.design = design;
        QWROIINITINFO info{};
        info.session = session;
        strcpy(info.display_name, "Chart 1");
        strcpy(info.container_name, "Orders");
        info.callback = RecordNotify;
        info.context = this;
        info.site = &site;
        EXPECT_EQ(QWROI_ControlCreate(&info, &control), 0);
        if (prog_id) {
            EXPECT_EQ(Insert(prog_id), 0);
        }
    }
    ~Host()
    {
        if (control)
            QWROI_ControlDestroy(control);
    }
    int Insert(const char* prog_id) { return qwt::insert_class(control, prog_id); }
    // An interface of the control's object (null without one); the caller releases it.
    template <class T>
    T* Object(REFIID iid)
    {
        return qwt::control_object<T>(control, iid);
    }
    // The client site the control handed its object, as the object holds it.
    template <class T>
    T* SiteInterface(REFIID iid)
    {
        IOleObject* object = Object<IOleObject>(IID_IOleObject);
        IOleClientSite* client = nullptr;
        if (object) {
            object->GetClientSite(&client);
            object->Release();
        }
        void* out = nullptr;
        if (client) {
            client->QueryInterface(iid, &out);
            client->Release();
        }
        return static_cast<T*>(out);
    }
    std::string ServerLog()
    {
        IQwServerProbe* probe = Object<IQwServerProbe>(IID_IQwServerProbe);
        if (!probe)
            return "(no object)";
        char text[4096] = {};
        probe->Log(text, sizeof text);
        probe->Release();
        return text;
    }
    IQwServerProbe* Probe() { return Object<IQwServerProbe>(IID_IQwServerProbe); }
};

} // namespace qwt

#endif
