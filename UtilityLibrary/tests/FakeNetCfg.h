/*
 * Builds an in-memory network configuration tree out of COM-shaped fakes. A FakeNetCfg lists
 * FakeClass objects, each class lists FakeComponent objects, and protocols reach adapters through
 * FakePath and FakeLink objects that ConnectProtocol wires together. Every fake shares one
 * reference-counting scheme from a macro that adds to a process-wide tally, so a test can check
 * that every reference handed out was returned. The tree owns all of them, and Release never
 * deletes. FakeTree builds a fixed layout of two adapters and two protocols, and its static Create
 * hands out the netCfg of whatever tree Current points to, so a test must set Current before
 * Create is reached; counters such as bindCalls, installed and applies record what the library
 * did.
 */
#pragma once
// A network configuration object of the tests' own: a real COM object over
// a small scripted tree, handed to the library through its creation seam.
// Wine's own object opens and locks but answers E_NOTIMPL to every class
// and component query, so it lists nothing.
#include <windows.h>
#include <netcfgx.h>

#include "UtilityLibrary/Nic/NetCfg.h"

// A fault of the caller (a double release, an install not on the user's
// behalf) is a test failure, unless the includer reports it otherwise.
#ifndef KESTREL_FAKE_FAILURE
#include <gtest/gtest.h>
// ADD_FAILURE records a nonfatal failure and lets the code go on, so a fake that reports a misuse
// still returns its normal result.
#define KESTREL_FAKE_FAILURE(text) ADD_FAILURE() << (text)
#endif

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Kestrel::Testing {

// References handed out by every fake object and not yet returned.
inline long& OutstandingReferences() {
  // One function-local static for every fake of every type: AddRef raises it and each Release that
  // finds a reference lowers it. Nothing here resets it, so it carries over from one test to the
  // next.
  static long count = 0;
  return count;
}

// Whether the calling thread is still in a COM apartment.
inline bool InApartment() {
  // CoGetApartmentType fails when the calling thread has left COM or never joined it, so success
  // means the thread is still inside an apartment.
  APTTYPE type = APTTYPE_CURRENT;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  return SUCCEEDED(CoGetApartmentType(&type, &qualifier));
}

// Copies the text and its terminating null into CoTaskMemAlloc memory so the caller can free it
// with CoTaskMemFree, as with strings from the real object; for L"ab" that is 3 wide characters, 6
// bytes.
inline LPWSTR ComText(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return copy;
}

// Reference counting of the fakes: the tree owns every object, so a count
// of zero frees nothing; a Release below zero is a double release.
#define KESTREL_FAKE_UNKNOWN(...)                                                              \
  ULONG STDMETHODCALLTYPE AddRef() override {                                                  \
    ++OutstandingReferences();                                                                 \
    return static_cast<ULONG>(++references_);                                                  \
  }                                                                                            \
  ULONG STDMETHODCALLTYPE Release() override {                                                 \
    if (references_ == 0) {                                                                    \
      KESTREL_FAKE_FAILURE("released more often than taken");                                    \
      return 0;                                                                                \
    }                                                                                          \
    --OutstandingReferences();                                                                 \
    if (--references_ == 0) apartmentAtLastRelease = InApartment();                            \
    return static_cast<ULONG>(references_);                                                    \
  }                                                                                            \
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {                  \
    *out = nullptr;                                                                            \
    const IID* ids[] = {__VA_ARGS__};                                                          \
    void* faces[] = {FACES};                                                                   \
    if (iid == IID_IUnknown) *out = faces[0];                                                  \
    for (size_t i = 0; i < sizeof(ids) / sizeof(ids[0]); ++i)                                  \
      if (iid == *ids[i]) *out = faces[i];                                                     \
    if (*out == nullptr) return E_NOINTERFACE;                                                 \
    AddRef();                                                                                  \
    return S_OK;                                                                               \
  }                                                                                            \
  long references_ = 0;                                                                        \
  /* whether the releasing thread was still in its apartment at the last Release */          \
  bool apartmentAtLastRelease = false;

// Declared ahead so FakeLink and FakePath can hold FakeComponent pointers before the class is
// defined.
class FakeComponent;

// State of one link from an upper component to a lower one: bound answers IsBoundTo, and bindable
// decides whether BindTo and UnbindFrom may change bound. A new link is both.
struct FakeLinkState {
  bool bound = true;
  bool bindable = true;
};

// One link between two components, handed out both as the library's BindingLink and as an
// INetCfgBindingInterface.
class FakeLink : public Kestrel::Nic::BindingLink {
 public:
// FACES feeds the macro's QueryInterface: its pointers must be in the same order as the IIDs
// passed to the macro, and the first one also answers IID_IUnknown.
#define FACES static_cast<Kestrel::Nic::BindingLink*>(this)
  KESTREL_FAKE_UNKNOWN(&IID_INetCfgBindingInterface)
#undef FACES
  FakeComponent* upper = nullptr;
  // ConnectProtocol sets upper and lower; both must be set before GetUpperComponent or
  // GetLowerComponent runs, since those call AddRef through them.
  FakeComponent* lower = nullptr;
  // Names are not served; the out pointer is still cleared so a caller never reads an old value.
  HRESULT STDMETHODCALLTYPE GetName(LPWSTR* out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  // Same as GetName: no text, the out pointer cleared.
  HRESULT STDMETHODCALLTYPE GetHelpText(LPWSTR* out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetUpperComponent(INetCfgComponent** out) override;
  HRESULT STDMETHODCALLTYPE GetLowerComponent(INetCfgComponent** out) override;
};

// Generic COM enumerator over borrowed pointers: it hands items out from a cursor and adds a
// reference to each one it gives.
template <typename Enumerator, typename Item>
class FakeEnum : public Enumerator {
 public:
#define FACES static_cast<Enumerator*>(this)
  // __uuidof takes the IID from the enumerator interface's declaration, so one macro line serves
  // every instantiation.
  KESTREL_FAKE_UNKNOWN(&__uuidof(Enumerator))
#undef FACES
  explicit FakeEnum(std::vector<Item*> items) : items_(std::move(items)) { AddRef(); }
  // Copies up to count items from the cursor and AddRefs each. It returns S_OK only when all count
  // arrived: with 2 items, Next(3) gives 2 and S_FALSE, and a further Next(1) gives 0 and S_FALSE.
  HRESULT STDMETHODCALLTYPE Next(ULONG count, Item** out, ULONG* fetched) override {
    ULONG given = 0;
    while (given < count && position_ < items_.size()) {
      out[given] = items_[position_++];
      out[given++]->AddRef();
    }
    if (fetched != nullptr) *fetched = given;
    return given == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // The cursor is not clamped; past the end, Next finds position_ not below size and gives
    // nothing.
    position_ += count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    position_ = 0;
    return S_OK;
  }
  // Cloning is not served.
  HRESULT STDMETHODCALLTYPE Clone(Enumerator**) override { return E_NOTIMPL; }
  // Enumerators are made for one caller; the last release ends them.
  static Enumerator* Make(std::vector<Item*> items) { return new FakeEnum(std::move(items)); }
  ~FakeEnum() = default;

 private:
  // Borrowed pointers: the enumerator takes a reference only when Next hands an item out.
  std::vector<Item*> items_;
  size_t position_ = 0;
};

// A binding path owned by a protocol, whose links run from that protocol down to an adapter.
class FakePath : public INetCfgBindingPath {
 public:
#define FACES static_cast<INetCfgBindingPath*>(this)
  KESTREL_FAKE_UNKNOWN(&IID_INetCfgBindingPath)
#undef FACES
  FakeComponent* owner = nullptr;
  // Links in the order EnumBindingInterfaces lists them.
  std::vector<FakeLink*> links;
  HRESULT STDMETHODCALLTYPE IsSamePathAs(INetCfgBindingPath*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsSubPathOf(INetCfgBindingPath*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsEnabled() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Enable(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetPathToken(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetOwner(INetCfgComponent** out) override;
  HRESULT STDMETHODCALLTYPE GetDepth(ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumBindingInterfaces(IEnumNetCfgBindingInterface** out) override {
    std::vector<INetCfgBindingInterface*> items;
    // Each link is handed out through its own pointer, in the order of links.
    for (FakeLink* link : links) items.push_back(reinterpret_cast<INetCfgBindingInterface*>(link));
    *out = FakeEnum<IEnumNetCfgBindingInterface, INetCfgBindingInterface>::Make(items);
    return S_OK;
  }
};

// An adapter or protocol; the two base classes give it two interface pointers, and QueryInterface
// returns the right one for each IID.
class FakeComponent : public INetCfgComponent, public INetCfgComponentBindings {
 public:
#define FACES static_cast<INetCfgComponent*>(this), static_cast<INetCfgComponentBindings*>(this)
  KESTREL_FAKE_UNKNOWN(&IID_INetCfgComponent, &IID_INetCfgComponentBindings)
#undef FACES
  std::wstring id, bindName, pnpId;
  GUID instance = {}, classGuid = {};
  DWORD characteristics = 0;
  ULONG status = 0;
  // Keyed by the lower component's pointer, so the bind queries find a link by the target they
  // receive.
  std::map<FakeComponent*, FakeLinkState> below;  // links to lower components
  std::vector<FakePath*> pathsAbove;              // paths that end here
  // Counts every BindTo and UnbindFrom, the failing ones too, because SetBound counts before it
  // looks for the link.
  int bindCalls = 0;

  HRESULT STDMETHODCALLTYPE GetDisplayName(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetDisplayName(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHelpText(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetId(LPWSTR* out) override {
    *out = ComText(id);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCharacteristics(LPDWORD out) override {
    *out = characteristics;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetInstanceGuid(GUID* out) override {
    *out = instance;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPnpDevNodeId(LPWSTR* out) override {
    // An empty pnpId, as on each protocol FakeTree makes, gives E_NOTIMPL and leaves out
    // untouched.
    if (pnpId.empty()) return E_NOTIMPL;
    *out = ComText(pnpId);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetClassGuid(GUID* out) override {
    *out = classGuid;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetBindName(LPWSTR* out) override {
    *out = ComText(bindName);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeviceStatus(ULONG* out) override {
    *out = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE OpenParamKey(HKEY*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RaisePropertyUi(HWND, DWORD, IUnknown*) override { return E_NOTIMPL; }

  // Both directions go through SetBound, so they share the count and the bindable check.
  HRESULT STDMETHODCALLTYPE BindTo(INetCfgComponent* target) override { return SetBound(target, true); }
  HRESULT STDMETHODCALLTYPE UnbindFrom(INetCfgComponent* target) override { return SetBound(target, false); }
  HRESULT STDMETHODCALLTYPE SupportsBindingInterface(DWORD, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE IsBoundTo(INetCfgComponent* target) override {
    // The cast treats the target as a fake from this tree, so its pointer can match a key of
    // below; a target with no link gives S_FALSE.
    const auto found = below.find(static_cast<FakeComponent*>(target));
    return found != below.end() && found->second.bound ? S_OK : S_FALSE;
  }
  // Looks the target up the same way as IsBoundTo but reports bindable; a target with no link also
  // gives S_FALSE.
  HRESULT STDMETHODCALLTYPE IsBindableTo(INetCfgComponent* target) override {
    const auto found = below.find(static_cast<FakeComponent*>(target));
    return found != below.end() && found->second.bindable ? S_OK : S_FALSE;
  }
  // Only EBP_ABOVE yields paths, the ones that end at this component; any other flags get an empty
  // enumerator, still with S_OK.
  HRESULT STDMETHODCALLTYPE EnumBindingPaths(DWORD flags, IEnumNetCfgBindingPath** out) override {
    std::vector<INetCfgBindingPath*> paths;
    if (flags == EBP_ABOVE) paths.assign(pathsAbove.begin(), pathsAbove.end());
    *out = FakeEnum<IEnumNetCfgBindingPath, INetCfgBindingPath>::Make(paths);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveBefore(INetCfgBindingPath*, INetCfgBindingPath*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE MoveAfter(INetCfgBindingPath*, INetCfgBindingPath*) override {
    return E_NOTIMPL;
  }

 private:
  // Counts the call first, then fails with E_FAIL and leaves state alone when there is no link to
  // the target or the link is not bindable; otherwise sets bound.
  HRESULT SetBound(INetCfgComponent* target, bool bound) {
    ++bindCalls;
    const auto found = below.find(static_cast<FakeComponent*>(target));
    if (found == below.end() || !found->second.bindable) return E_FAIL;
    found->second.bound = bound;
    return S_OK;
  }
};

// Each of these getters takes a reference before returning, as a COM out parameter requires, so
// the caller must Release what it gets.
inline HRESULT FakeLink::GetUpperComponent(INetCfgComponent** out) {
  *out = upper;
  upper->AddRef();
  return S_OK;
}
inline HRESULT FakeLink::GetLowerComponent(INetCfgComponent** out) {
  *out = lower;
  lower->AddRef();
  return S_OK;
}
inline HRESULT FakePath::GetOwner(INetCfgComponent** out) {
  *out = owner;
  owner->AddRef();
  return S_OK;
}

// A component class that also takes installs and removals, which it only records.
class FakeClass : public INetCfgClass, public INetCfgClassSetup {
 public:
#define FACES static_cast<INetCfgClass*>(this), static_cast<INetCfgClassSetup*>(this)
  KESTREL_FAKE_UNKNOWN(&IID_INetCfgClass, &IID_INetCfgClassSetup)
#undef FACES
  GUID guid = {};
  // The order here is the order EnumComponents yields.
  std::vector<FakeComponent*> components;
  // Install returns this whatever it recorded, so a test can script a failing install.
  HRESULT installResult = S_OK;
  std::vector<std::wstring> installed, removed;

  HRESULT STDMETHODCALLTYPE FindComponent(LPCWSTR, INetCfgComponent**) override { return E_NOTIMPL; }
  // The enumerator gets a copy of the list as it is at the call.
  HRESULT STDMETHODCALLTYPE EnumComponents(IEnumNetCfgComponent** out) override {
    *out = FakeEnum<IEnumNetCfgComponent, INetCfgComponent>::Make({components.begin(), components.end()});
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SelectAndInstall(HWND, OBO_TOKEN*, INetCfgComponent**) override { return E_NOTIMPL; }
  // Reads token->Type, so the token must not be null. A token not of type OBO_USER is a test
  // failure, but the install still goes on.
  HRESULT STDMETHODCALLTYPE Install(LPCWSTR id, OBO_TOKEN* token, DWORD, DWORD, LPCWSTR, LPCWSTR,
                                    INetCfgComponent** out) override {
    if (token->Type != OBO_USER) KESTREL_FAKE_FAILURE("install not on behalf of the user");
    // The id is recorded before anything can fail, so installed lists failed attempts as well.
    installed.push_back(id);
    // When the class has components, the first one is handed out as the installed one, even when
    // installResult is a failure.
    if (out != nullptr && !components.empty()) {
      *out = components.front();
      (*out)->AddRef();
    }
    return installResult;
  }
  // Records the id of the component, cast as a fake from this tree; the token rule is the same as
  // in Install.
  HRESULT STDMETHODCALLTYPE DeInstall(INetCfgComponent* component, OBO_TOKEN* token, LPWSTR*) override {
    if (token->Type != OBO_USER) KESTREL_FAKE_FAILURE("removal not on behalf of the user");
    removed.push_back(static_cast<FakeComponent*>(component)->id);
    return S_OK;
  }
};

// The root object: it counts Initialize, Uninitialize and Apply, finds components and classes, and
// plays the write lock.
class FakeNetCfg : public INetCfg, public INetCfgLock {
 public:
#define FACES static_cast<INetCfg*>(this), static_cast<INetCfgLock*>(this)
  KESTREL_FAKE_UNKNOWN(&IID_INetCfg, &IID_INetCfgLock)
#undef FACES
  std::vector<FakeClass*> classes;
  std::wstring otherHolder;  // another client's lock when not empty
  // Client name from the last AcquireWriteLock that succeeded; ReleaseWriteLock empties it.
  std::wstring lockedBy;
  int initializes = 0, uninitializes = 0, applies = 0;
  // Initialize returns this, and counts the call whatever it returns.
  HRESULT initializeResult = S_OK;

  HRESULT STDMETHODCALLTYPE Initialize(PVOID) override {
    ++initializes;
    return initializeResult;
  }
  HRESULT STDMETHODCALLTYPE Uninitialize() override {
    ++uninitializes;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Apply() override {
    ++applies;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Cancel() override { return S_OK; }
  // Components are not served from the root; only FindComponent and the class objects reach them.
  HRESULT STDMETHODCALLTYPE EnumComponents(const GUID*, IEnumNetCfgComponent**) override { return E_NOTIMPL; }
  // Searches classes, then their components, in list order and returns the first exact match. The
  // wide string comparison is case sensitive, so L"MS_TCPIP" does not find L"ms_tcpip". With no
  // match it gives S_FALSE and a null out pointer.
  HRESULT STDMETHODCALLTYPE FindComponent(LPCWSTR id, INetCfgComponent** out) override {
    *out = nullptr;
    for (FakeClass* fakeClass : classes)
      for (FakeComponent* component : fakeClass->components)
        if (component->id == id) {
          *out = component;
          component->AddRef();
          return S_OK;
        }
    return S_FALSE;
  }
  // The class's own QueryInterface answers, so IID_INetCfgClass and IID_INetCfgClassSetup work and
  // other IIDs get E_NOINTERFACE. A GUID that no class carries gives E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE QueryNetCfgClass(const GUID* guid, REFIID iid, void** out) override {
    for (FakeClass* fakeClass : classes)
      if (fakeClass->guid == *guid) return fakeClass->QueryInterface(iid, out);
    *out = nullptr;
    return E_INVALIDARG;
  }
  // While otherHolder is set the lock is refused with S_FALSE and a copy of that name. Otherwise
  // the client's name is recorded, even if a lock was already recorded.
  HRESULT STDMETHODCALLTYPE AcquireWriteLock(DWORD, LPCWSTR client, LPWSTR* holder) override {
    if (!otherHolder.empty()) {
      *holder = ComText(otherHolder);
      return S_FALSE;
    }
    lockedBy = client;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ReleaseWriteLock() override {
    lockedBy.clear();
    return S_OK;
  }
  // otherHolder is reported ahead of the caller's own lock; with neither set, the result is
  // S_FALSE and holder is left untouched.
  HRESULT STDMETHODCALLTYPE IsWriteLocked(LPWSTR* holder) override {
    const std::wstring& by = otherHolder.empty() ? lockedBy : otherHolder;
    if (by.empty()) return S_FALSE;
    *holder = ComText(by);
    return S_OK;
  }
};

#undef KESTREL_FAKE_UNKNOWN

// Puts the protocol above the adapter through a one-link path, bound and
// bindable.
inline void ConnectProtocol(FakeComponent& protocol, FakeComponent& adapter, FakePath& path, FakeLink& link) {
  // The link runs from the protocol down to the adapter, and the path belongs to the protocol.
  link.upper = &protocol;
  link.lower = &adapter;
  path.owner = &protocol;
  path.links = {&link};
  // Assigning a new state resets an existing link to bound and bindable.
  protocol.below[&adapter] = FakeLinkState();
  // Adding the path here is what makes the adapter list it for EBP_ABOVE.
  adapter.pathsAbove.push_back(&path);
}

// Two physical adapters, IPv4 ("TCPIP", in capitals) and IPv6 ("Tcpip6")
// above both; IPv6 is not bound to the second adapter.
struct FakeTree {
  // The object Create hands out; the classes and components below live as long as the tree.
  FakeNetCfg netCfg;
  FakeClass adapterClass, protocolClass;
  FakeComponent adapterA, adapterB, tcpip, tcpip6;
  // One path and one link for each protocol and adapter pair, filled in at indexes 0 to 3 by the
  // constructor.
  FakePath paths[4];
  FakeLink links[4];

  FakeTree() {
    // QueryNetCfgClass finds each class only by its guid, so these values decide which class a
    // query reaches.
    const GUID adapterGuid = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
    const GUID protocolGuid = {0x4D36E975, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
    adapterClass.guid = adapterGuid;
    protocolClass.guid = protocolGuid;
    // Class order is the order FindComponent searches.
    netCfg.classes = {&adapterClass, &protocolClass};
    // Each adapter's bind name is the text form of its instance GUID, made in Adapter.
    Adapter(adapterA, L"ROOT\\KESTRELTEST\\0001", {0x0A0A0A0A, 0x1111, 0x2222, {1, 2, 3, 4, 5, 6, 7, 8}});
    Adapter(adapterB, L"ROOT\\KESTRELTEST\\0002", {0x0B0B0B0B, 0x3333, 0x4444, {9, 10, 11, 12, 13, 14, 15, 16}});
    // Listed in the other order than the instance ids sort.
    adapterClass.components = {&adapterB, &adapterA};
    Protocol(tcpip, L"ms_tcpip", L"TCPIP");
    Protocol(tcpip6, L"ms_tcpip6", L"Tcpip6");
    protocolClass.components = {&tcpip, &tcpip6};
    Connect(0, tcpip, adapterA);
    Connect(1, tcpip, adapterB);
    Connect(2, tcpip6, adapterA);
    Connect(3, tcpip6, adapterB);
    // This must come after the Connect calls, since ConnectProtocol resets each link to bound.
    tcpip6.below[&adapterB].bound = false;
  }

  // Current must point at a live tree; the netCfg it hands out already holds the caller's
  // reference.
  static HRESULT Create(INetCfg** out) {
    *out = &Current()->netCfg;
    (*out)->AddRef();
    return S_OK;
  }
  // Returns a reference to the static pointer, so a test sets it with Current() = &tree.
  static FakeTree*& Current() {
    static FakeTree* tree = nullptr;
    return tree;
  }

 private:
  // Makes a physical adapter of the adapter class; its id is L"pci\\" followed by the PnP id, for
  // example L"pci\\ROOT\\KESTRELTEST\\0001".
  void Adapter(FakeComponent& adapter, const std::wstring& pnpId, const GUID& instance) {
    adapter.pnpId = pnpId;
    adapter.instance = instance;
    adapter.classGuid = adapterClass.guid;
    adapter.characteristics = NCF_PHYSICAL;
    wchar_t text[64] = {};
    // The braced GUID text is 38 characters and a null, which fits the 64 wide characters.
    StringFromGUID2(instance, text, 64);
    adapter.bindName = text;
    adapter.id = L"pci\\" + pnpId;
  }
  // Protocols get no PnP id, so GetPnpDevNodeId answers E_NOTIMPL for them.
  void Protocol(FakeComponent& protocol, const std::wstring& id, const std::wstring& bindName) {
    protocol.id = id;
    protocol.bindName = bindName;
    protocol.classGuid = protocolClass.guid;
  }
  // n picks the path and link slot this pair uses.
  void Connect(int n, FakeComponent& protocol, FakeComponent& adapter) {
    ConnectProtocol(protocol, adapter, paths[n], links[n]);
  }
};

}  // namespace Kestrel::Testing
