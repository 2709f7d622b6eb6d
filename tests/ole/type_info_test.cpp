// Type texts and declared parameters read from type information made here with ICreateTypeInfo:
// a by-reference out parameter, a SAFEARRAY of texts, character and void pointers; the
// parameters of a method found by its member id; pixels against HIMETRIC units.
#include <gtest/gtest.h>
#include <windows.h>
#include <oaidl.h>

#include <string>
#include <vector>

#include "ole/type_info.h"

using namespace qw::ole;

namespace {

class TypeInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        ASSERT_EQ(CreateTypeLib2(SYS_WIN32, L"qw_types.tlb", &library_), S_OK);
        ASSERT_EQ(library_->CreateTypeInfo(const_cast<LPOLESTR>(L"IProbe"), TKIND_DISPATCH, &create_), S_OK);
        add(100, {{VT_I4, VT_EMPTY, PARAMFLAG_FOUT}}, true);       // [out] long*
        add(101, {{VT_SAFEARRAY, VT_BSTR, PARAMFLAG_FIN}}, false);  // SAFEARRAY(BSTR)
        add(102, {{VT_PTR, VT_I1, PARAMFLAG_FIN}, {VT_PTR, VT_VOID, PARAMFLAG_FIN}}, false);  // char*, void*
        ASSERT_EQ(create_->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info_)), S_OK);
    }
    // TearDown runs even after a fatal assertion in SetUp, so each of the three pointers may still
    // be null here.
    void TearDown() override
    {
        if (info_)
            info_->Release();
        if (create_)
            create_->Release();
        if (library_)
            library_->Release();
        CoUninitialize();
    }
    struct Param {
        // pointed is read for VT_PTR and VT_SAFEARRAY parameters; when add is called with
        // out_pointer set, vt itself is the type pointed to and pointed is ignored.
        VARTYPE vt, pointed;
        USHORT flags;
    };
    // A method of that member id; an out parameter is a pointer to its type.
    void add(MEMBERID id, std::vector<Param> params, bool out_pointer)
    {
        // Both vectors get their full size up front because lptdesc keeps the address of an
        // element of pointed, and growing the vector would move its elements. They must live until
        // AddFuncDesc has returned.
        std::vector<TYPEDESC> pointed(params.size());
        std::vector<ELEMDESC> e(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            // {VT_I4, VT_EMPTY, PARAMFLAG_FOUT} becomes a VT_PTR whose target is VT_I4.
            if (out_pointer) {
                pointed[i].vt = p.vt;
                e[i].tdesc.vt = VT_PTR;
                e[i].tdesc.lptdesc = &pointed[i];
            } else if (p.vt == VT_PTR || p.vt == VT_SAFEARRAY) {
                pointed[i].vt = p.pointed;
                e[i].tdesc.vt = p.vt;
                e[i].tdesc.lptdesc = &pointed[i];
            } else {
                e[i].tdesc.vt = p.vt;
            }
            e[i].paramdesc.wParamFlags = p.flags;
        }
        FUNCDESC f = {};
        f.memid = id;
        f.funckind = FUNC_DISPATCH;
        f.invkind = INVOKE_FUNC;
        f.callconv = CC_STDCALL;
        f.cParams = static_cast<SHORT>(params.size());
        f.lprgelemdescParam = e.data();
        f.elemdescFunc.tdesc.vt = VT_VOID;
        ASSERT_EQ(create_->AddFuncDesc(index_++, &f), S_OK);
    }
    std::vector<std::string> texts(MEMBERID id)
    {
        std::vector<std::string> out;
        // The bound is the number of add calls in SetUp; a fourth method would need a larger one.
        // GetFuncDesc takes a position, not a member id, so each description is fetched and its
        // memid compared.
        for (UINT i = 0; i < 3; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(info_->GetFuncDesc(i, &f)))
                continue;
            if (f->memid == id)
                for (SHORT p = 0; p < f->cParams; ++p)
                    out.push_back(TypeText(info_, f->lprgelemdescParam[p].tdesc, f->lprgelemdescParam[p].paramdesc.wParamFlags));
            // The description belongs to the type info that handed it out and goes back on each
            // pass, whether or not it matched.
            info_->ReleaseFuncDesc(f);
        }
        return out;
    }

    ICreateTypeLib2* library_ = nullptr;
    ICreateTypeInfo* create_ = nullptr;
    ITypeInfo* info_ = nullptr;
    UINT index_ = 0;
};

TEST_F(TypeInfo, TextsOfDeclaredParameters)
{
    EXPECT_EQ(texts(100), std::vector<std::string>{"REF long"});
    EXPECT_EQ(texts(101), std::vector<std::string>{"string[]"});
    // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(texts(102), (std::vector<std::string>{"string", "Pointer"}));
    // These types refer to no other type information, so a null ITypeInfo is enough to name them.
    TYPEDESC plain = {};
    plain.vt = VT_DISPATCH;
    EXPECT_EQ(TypeText(nullptr, plain, 0), "OleObject");
    plain.vt = VT_I4 | VT_BYREF;
    EXPECT_EQ(TypeText(nullptr, plain, 0), "REF long") << "by reference without parameter flags";
    // The same by-reference type loses its REF once the flags say the parameter is input.
    EXPECT_EQ(TypeText(nullptr, plain, PARAMFLAG_FIN), "long");
    plain.vt = VT_BSTR | VT_ARRAY;
    EXPECT_EQ(TypeText(nullptr, plain, 0), "string[]");
    plain.vt = 99;
    EXPECT_EQ(TypeText(nullptr, plain, 0), "IUnknown");
}

TEST_F(TypeInfo, ParametersOfAMethodByMemberId)
{
    std::vector<Parameter> p;
    ASSERT_EQ(EnumTypeInfo(info_, 102, &p), 0);
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].vt, VT_PTR);
    EXPECT_EQ(p[0].pointed, VT_I1);
    EXPECT_EQ(p[1].pointed, VT_VOID);
    // The vector still holds the two parameters of method 102; a size of 1 afterwards shows that
    // the call replaces the contents and does not append.
    ASSERT_EQ(EnumTypeInfo(info_, 100, &p), 0);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].flags, PARAMFLAG_FOUT);
    // An unknown member id and a missing type info give the same error number, so a caller can't
    // tell them apart by it.
    EXPECT_EQ(EnumTypeInfo(info_, 555, &p), -6000);
    EXPECT_EQ(EnumTypeInfo(nullptr, 100, &p), -6000);
}

// A parameter of an enumeration type reads "int" and can give the enumeration's constants.
TEST_F(TypeInfo, EnumerationParameterGivesItsConstants)
{
    ICreateTypeInfo* colour = nullptr;
    ASSERT_EQ(library_->CreateTypeInfo(const_cast<LPOLESTR>(L"Colour"), TKIND_ENUM, &colour), S_OK);
    const wchar_t* names[] = {L"Red", L"Green", L"Blue"};
    for (UINT i = 0; i < 3; ++i) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_I4;
        value.lVal = static_cast<LONG>(i);
        VARDESC v = {};
        v.memid = static_cast<MEMBERID>(0x40000000 + i);
        v.varkind = VAR_CONST;
        v.lpvarValue = &value;
        v.elemdescVar.tdesc.vt = VT_I4;
        ASSERT_EQ(colour->AddVarDesc(i, &v), S_OK);
        ASSERT_EQ(colour->SetVarName(i, const_cast<LPOLESTR>(names[i])), S_OK);
    }
    ITypeInfo* colour_info = nullptr;
    ASSERT_EQ(colour->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&colour_info)), S_OK);
    HREFTYPE reference = 0;
    // The handle has a meaning only within the type info it was added to, which is why TypeText
    // below gets info_ and not colour_info.
    ASSERT_EQ(create_->AddRefTypeInfo(colour_info, &reference), S_OK);
    TYPEDESC type = {};
    type.vt = VT_USERDEFINED;
    type.hreftype = reference;
    std::vector<std::string> constants;
    EXPECT_EQ(TypeText(info_, type, PARAMFLAG_FIN, &constants), "int");
    EXPECT_EQ(constants, (std::vector<std::string>{"Red", "Green", "Blue"}));
    EXPECT_EQ(TypeText(info_, type, PARAMFLAG_FIN), "int") << "names only when asked";
    colour_info->Release();
    colour->Release();
}

TEST(Himetric, PixelsAtTheScreensResolution)
{
    HDC screen = GetDC(nullptr);
    const int per_inch = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    // An inch is 2540 HIMETRIC units, so at 96 pixels per inch 100 pixels are 254000 / 96 =
    // 2645.83, rounded to 2646. Back again, 2646 * 96 / 2540 = 100.006 gives 100.
    EXPECT_EQ(PixelsToHimetricX(nullptr, 100), MulDiv(2540, 100, per_inch));
    // The literal numbers hold for this resolution alone; on other screens the comparison with
    // MulDiv above is the whole check.
    if (per_inch == 96) {
        EXPECT_EQ(PixelsToHimetricX(nullptr, 100), 2646);
        EXPECT_EQ(HimetricToPixelsY(nullptr, 2646), 100);
    }
}

} // namespace
