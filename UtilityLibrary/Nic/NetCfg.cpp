/*
 * Wraps the Windows network configuration COM API for one operation at a time. OpenNetCfg and
 * ReleaseNetCfg bracket a context: COM is initialised for the thread, the object is made through
 * the creator slot, optionally write-locked, and initialised, then all of it is undone in reverse
 * on the same thread. NetCfg runs that pair in its constructor and destructor, and its
 * enumerations hand out components, binding paths and links as lazy sequences over COM
 * enumerators. WalkProtocolBindings combines these walks with the bind, unbind and query actions.
 * The remaining free functions read properties, install or remove components, and look up an
 * adapter by device instance id.
 */
#include "UtilityLibrary/Nic/NetCfg.h"

#include <memory>
#include <utility>

#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::Nic {
namespace {

using WinBase::ComHolder;
using WinBase::Sequence;

// One process-wide slot, read on every context open and overwritten by ScopedNetCfgCreator, so a
// swap affects every later open on any thread.
NetCfgCreator& CurrentCreator() {
  static NetCfgCreator creator = &CreateSystemNetCfg;
  return creator;
}

// COM text copied, then freed.
std::wstring TakeComText(HRESULT result, LPWSTR text) {
  std::wstring copy;
  // Text is copied only when the call succeeded.
  if (SUCCEEDED(result) && text != nullptr) copy = text;
  // Freed whatever the result, so a failed call that still set the pointer does not leak it.
  if (text != nullptr) CoTaskMemFree(text);
  return copy;
}

// Yields the items of a COM enumerator one at a time, each in its holder.
template <typename Holder, typename Item, typename Held = Item, typename Enumerator>
Sequence<Holder> EnumeratorSequence(ComHolder<Enumerator> enumerator) {
  // An empty holder gives an empty sequence.
  if (!enumerator) return {};
  // Rewinds so that the walk starts at the first item even if the enumerator was already advanced.
  enumerator.get()->Reset();
  // The generator may be copied with its Sequence; every copy shares this one enumerator, which is
  // released when the walk ends or the last copy goes.
  auto shared = std::make_shared<ComHolder<Enumerator>>(std::move(enumerator));
  return Sequence<Holder>([shared](Holder& item) {
    Item* next = nullptr;
    ULONG fetched = 0;
    const HRESULT result = shared->get()->Next(1, &next, &fetched);
    // The end of the list shows as S_FALSE with nothing fetched. An item fetched alongside a
    // failing result is released here, and the enumerator is dropped at once.
    if (result != S_OK || fetched != 1 || next == nullptr) {
      if (next != nullptr && fetched == 1) next->Release();
      shared->reset();
      return false;
    }
    // The holder takes over the reference Next added. Held lets a binding interface be seen
    // through BindingLink's method layout.
    item = Holder(reinterpret_cast<Held*>(next));
    return true;
  });
}

bool IsBoundTarget(INetCfgComponentBindings* bindings, INetCfgComponent* target) {
  // Only S_FALSE counts as not bound, so an error result counts as bound.
  return bindings->IsBoundTo(target) != S_FALSE;
}

// IsBindableTo answers S_FALSE for a link that cannot be bound.
bool IsBindable(INetCfgComponentBindings* bindings, INetCfgComponent* target) {
  return bindings->IsBindableTo(target) == S_OK;
}

// With direction true the action targets the lower component, otherwise the upper one.
INetCfgComponent* TargetOf(INetCfgComponent* upper, INetCfgComponent* lower, bool direction) {
  return direction ? lower : upper;
}

OBO_TOKEN UserToken() {
  OBO_TOKEN token = {};
  // Installs and removals are made on behalf of the user.
  token.Type = OBO_USER;
  return token;
}

// The adapter component of that device instance id, in a read-only context.
template <typename Answer>
auto WithAdapterOf(const std::wstring& deviceInstanceId, Answer answer) -> decltype(answer(nullptr)) {
  // No write lock is taken. The answer runs while the context and the loop's component are still
  // alive, so the pointer it gets is valid only inside it.
  NetCfg context(false, std::wstring(), kWriteLockTimeoutMs);
  for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid()))
    if (GetPnpDevNodeId(component.Get()) == deviceInstanceId) return answer(component.Get());
  return answer(nullptr);
}

}  // namespace

const WinBase::Guid& NetworkAdapterClassGuid() {
  // Built from its text once, on the first call.
  static const WinBase::Guid guid(std::wstring(L"{4D36E972-E325-11CE-BFC1-08002BE10318}"));
  return guid;
}

const WinBase::Guid& NetworkProtocolClassGuid() {
  static const WinBase::Guid guid(std::wstring(L"{4D36E975-E325-11CE-BFC1-08002BE10318}"));
  return guid;
}

const WinBase::Guid& NullGuid() {
  // A default-constructed Guid, returned by reads that fail.
  static const WinBase::Guid guid;
  return guid;
}

const wchar_t kWriteLockClient[] = L"MLYIYKP_OBHWAYU_BXKIKWQ_UYYFC_XQLA";

HRESULT CreateSystemNetCfg(INetCfg** netCfg) {
  return CoCreateInstance(CLSID_CNetCfg, nullptr, CLSCTX_INPROC_SERVER, IID_INetCfg,
                          reinterpret_cast<void**>(netCfg));
}

// Saves the current creator before installing the new one. The destructor puts it back, so nested
// scopes unwind in reverse order.
ScopedNetCfgCreator::ScopedNetCfgCreator(NetCfgCreator creator) : previous_(CurrentCreator()) {
  CurrentCreator() = creator;
}

ScopedNetCfgCreator::~ScopedNetCfgCreator() { CurrentCreator() = previous_; }

namespace {

// Makes the object, takes the write lock when asked and initialises it; the
// object is handed out only when Initialize succeeded. Every reference taken
// here is given back before it returns.
HRESULT CreateInitialized(bool writeLock, const std::wstring& clientDescription, INetCfg** netCfg, DWORD timeoutMs,
                          LPWSTR* lockHolder) {
  ComHolder<INetCfg> created;
  HRESULT result = CurrentCreator()(created.out());
  if (FAILED(result)) return result;
  // A creator that succeeds but hands out nothing counts as a failure.
  if (!created) return E_POINTER;
  ComHolder<INetCfgLock> lock;
  bool locked = false;
  if (writeLock) {
    result = created.get()->QueryInterface(IID_INetCfgLock, reinterpret_cast<void**>(lock.out()));
    if (FAILED(result)) return result;
    result = lock.get()->AcquireWriteLock(timeoutMs, clientDescription.c_str(), lockHolder);
    // AcquireWriteLock answers S_FALSE when another client holds the lock. That is turned into a
    // failure so callers see one code, and lockHolder is already filled by the call.
    if (result == S_FALSE) result = NETCFG_E_NO_WRITE_LOCK;
    if (FAILED(result)) return result;
    locked = true;
  }
  // Initialize runs only after the lock is held, when one was asked for.
  result = created.get()->Initialize(nullptr);
  if (FAILED(result)) {
    // Only the lock is undone here; the holder releases the object on return.
    if (locked) lock.get()->ReleaseWriteLock();
    return result;
  }
  *netCfg = created.get();
  (*netCfg)->AddRef();
  // The caller gets its own reference; the holder's reference goes when this function returns.
  return result;
}

}  // namespace

HRESULT OpenNetCfg(bool writeLock, const std::wstring& clientDescription, INetCfg** netCfg, DWORD timeoutMs,
                   LPWSTR* lockHolder) {
  *netCfg = nullptr;
  *lockHolder = nullptr;
  // S_FALSE (already initialised) passes too, and still needs the matching CoUninitialize that
  // ReleaseNetCfg or the failure path makes.
  HRESULT result = CoInitialize(nullptr);
  if (FAILED(result)) return result;
  result = CreateInitialized(writeLock, clientDescription, netCfg, timeoutMs, lockHolder);
  // Every reference to the object has been given back by now, so the
  // apartment may end (and the in-process server unload) after it.
  if (FAILED(result)) {
    CoUninitialize();
    return result;
  }
  // Any success code of Initialize becomes S_OK.
  return S_OK;
}

HRESULT ReleaseNetCfg(INetCfg* netCfg) {
  HRESULT result = netCfg->Uninitialize();
  // The lock goes with the context even when uninitialising failed.
  ComHolder<INetCfgLock> lock;
  const HRESULT queried = netCfg->QueryInterface(IID_INetCfgLock, reinterpret_cast<void**>(lock.out()));
  if (SUCCEEDED(queried) && lock) {
    const HRESULT released = lock.get()->ReleaseWriteLock();
    // The first failure is kept. For example, Uninitialize returning E_FAIL and the lock release
    // returning S_OK gives E_FAIL; the lock's result counts only when uninitialising gave S_OK.
    if (result == S_OK) result = released;
  }
  // Every interface is released before the apartment ends.
  lock.reset();
  netCfg->Release();
  CoUninitialize();
  return result;
}

NetCfg::NetCfg(bool writeLock, const std::wstring& clientDescription, DWORD timeoutMs) {
  // The result is dropped. A failed open shows as Get() returning null, and a refused lock shows
  // as a non-null LockHolder().
  OpenNetCfg(writeLock, clientDescription, &netCfg_, timeoutMs, &lockHolder_);
}

NetCfg::~NetCfg() {
  // The description is freed whether or not the context opened.
  if (lockHolder_ != nullptr) CoTaskMemFree(lockHolder_);
  if (netCfg_ != nullptr) ReleaseNetCfg(netCfg_);
}

Sequence<NetCfgComponent> NetCfg::EnumComponents(const WinBase::Guid& classGuid) const {
  // A context that did not open enumerates nothing.
  if (netCfg_ == nullptr) return {};
  ComHolder<INetCfgClass> netClass;
  if (FAILED(netCfg_->QueryNetCfgClass(&classGuid.Value(), IID_INetCfgClass,
                                       reinterpret_cast<void**>(netClass.out()))) ||
      !netClass)
    return {};
  ComHolder<IEnumNetCfgComponent> enumerator;
  if (FAILED(netClass.get()->EnumComponents(enumerator.out()))) return {};
  // The enumerator outlives netClass because the sequence holds it.
  return EnumeratorSequence<NetCfgComponent, INetCfgComponent>(std::move(enumerator));
}

Sequence<NetCfgBindingPath> NetCfgComponent::EnumBindingPaths(DWORD flags) const {
  if (!component_) return {};
  ComHolder<INetCfgComponentBindings> bindings;
  if (FAILED(component_.get()->QueryInterface(IID_INetCfgComponentBindings,
                                              reinterpret_cast<void**>(bindings.out()))) ||
      !bindings)
    return {};
  ComHolder<IEnumNetCfgBindingPath> enumerator;
  if (FAILED(bindings.get()->EnumBindingPaths(flags, enumerator.out()))) return {};
  return EnumeratorSequence<NetCfgBindingPath, INetCfgBindingPath>(std::move(enumerator));
}

Sequence<ComHolder<BindingLink>> NetCfgBindingPath::EnumBindingInterfaces() const {
  if (!path_) return {};
  ComHolder<IEnumNetCfgBindingInterface> enumerator;
  if (FAILED(path_.get()->EnumBindingInterfaces(enumerator.out()))) return {};
  return EnumeratorSequence<ComHolder<BindingLink>, INetCfgBindingInterface, BindingLink>(std::move(enumerator));
}

bool NetCfgComponent::IsProtocolBound(INetCfgComponentBindings* bindings, INetCfgComponent* upper,
                                      INetCfgComponent* lower, bool direction, bool& result) {
  // Overwritten on each link, so the last link walked decides the answer.
  result = IsBoundTarget(bindings, TargetOf(upper, lower, direction));
  // Every action returns false; the walk ignores it and reads only result.
  return false;
}

bool NetCfgComponent::BindProtocol(INetCfgComponentBindings* bindings, INetCfgComponent* upper,
                                   INetCfgComponent* lower, bool direction, bool& result) {
  INetCfgComponent* target = TargetOf(upper, lower, direction);
  // Binds only a target that is exactly not bound and that can be bound; otherwise result keeps
  // its earlier value.
  if (bindings->IsBoundTo(target) == S_FALSE && IsBindable(bindings, target))
    result = SUCCEEDED(bindings->BindTo(target));
  return false;
}

bool NetCfgComponent::UnbindProtocol(INetCfgComponentBindings* bindings, INetCfgComponent* upper,
                                     INetCfgComponent* lower, bool direction, bool& result) {
  INetCfgComponent* target = TargetOf(upper, lower, direction);
  // Unbinds only when the target counts as bound and the link can be bound.
  if (IsBoundTarget(bindings, target) && IsBindable(bindings, target))
    result = SUCCEEDED(bindings->UnbindFrom(target));
  return false;
}

bool NetCfgComponent::WalkProtocolBindings(BindingAction action, const std::wstring& protocolBindName,
                                           bool direction) const {
  // Shared by every action of the walk, so it ends as the last action left it.
  bool result = false;
  if (!component_) return false;
  for (NetCfgBindingPath& path : EnumBindingPaths(direction ? EBP_ABOVE : EBP_BELOW)) {
    // The owner is read once per path.
    const std::wstring owner = GetBindName(GetOwner(path.Get()).Get());
    for (ComHolder<BindingLink>& link : path.EnumBindingInterfaces()) {
      const NetCfgComponent lower = GetLowerComponent(link.get());
      const NetCfgComponent upper = GetUpperComponent(link.get());
      // Checked per link, but it depends only on the path, so a path not owned by the protocol
      // skips all its links.
      if (!WinBase::EqualsIgnoreAsciiCase(owner, protocolBindName)) continue;
      // The acting component must itself be the protocol. For a path P→F→A walked with direction
      // true, only the link P→F has upper P, so only that link acts.
      const NetCfgComponent& acting = direction ? upper : lower;
      if (!WinBase::EqualsIgnoreAsciiCase(GetBindName(acting.Get()), protocolBindName)) continue;
      ComHolder<INetCfgComponentBindings> bindings;
      // The bindings interface is taken from the acting component and released after each link.
      if (acting && SUCCEEDED(acting.Get()->QueryInterface(IID_INetCfgComponentBindings,
                                                           reinterpret_cast<void**>(bindings.out()))) &&
          bindings)
        action(bindings.get(), upper.Get(), lower.Get(), direction, result);
    }
  }
  return result;
}

std::wstring GetBindName(INetCfgComponent* component) {
  // A null component gives empty text.
  if (component == nullptr) return std::wstring();
  LPWSTR text = nullptr;
  const HRESULT result = component->GetBindName(&text);
  return TakeComText(result, text);
}

std::wstring GetPnpDevNodeId(INetCfgComponent* component) {
  if (component == nullptr) return std::wstring();
  LPWSTR text = nullptr;
  const HRESULT result = component->GetPnpDevNodeId(&text);
  return TakeComText(result, text);
}

WinBase::Guid GetInstanceGuid(INetCfgComponent* component) {
  GUID guid = {};
  // A null component or a failed read gives the null GUID.
  if (component == nullptr || FAILED(component->GetInstanceGuid(&guid))) return NullGuid();
  return WinBase::Guid(guid);
}

DWORD GetCharacteristics(INetCfgComponent* component) {
  DWORD characteristics = 0;
  // A failed read gives 0, which cannot be told apart from a real 0.
  if (component == nullptr || FAILED(component->GetCharacteristics(&characteristics))) return 0;
  return characteristics;
}

ULONG GetDeviceStatus(INetCfgComponent* component) {
  ULONG status = 0;
  if (component == nullptr || FAILED(component->GetDeviceStatus(&status))) return 0;
  return status;
}

NetCfgComponent GetOwner(INetCfgBindingPath* path) {
  INetCfgComponent* owner = nullptr;
  // The returned holder takes over the owner's reference and releases it once.
  if (path == nullptr || FAILED(path->GetOwner(&owner))) return NetCfgComponent();
  return NetCfgComponent(owner);
}

NetCfgComponent GetUpperComponent(BindingLink* link) {
  INetCfgComponent* upper = nullptr;
  if (link == nullptr || FAILED(link->GetUpperComponent(&upper))) return NetCfgComponent();
  return NetCfgComponent(upper);
}

NetCfgComponent GetLowerComponent(BindingLink* link) {
  INetCfgComponent* lower = nullptr;
  if (link == nullptr || FAILED(link->GetLowerComponent(&lower))) return NetCfgComponent();
  return NetCfgComponent(lower);
}

HRESULT InstallComponent(INetCfg* netCfg, const std::wstring& componentId, const WinBase::Guid& classGuid) {
  if (netCfg == nullptr) return E_POINTER;
  ComHolder<INetCfgClassSetup> setup;
  HRESULT result =
      netCfg->QueryNetCfgClass(&classGuid.Value(), IID_INetCfgClassSetup, reinterpret_cast<void**>(setup.out()));
  if (FAILED(result)) return result;
  if (!setup) return E_POINTER;
  OBO_TOKEN token = UserToken();
  INetCfgComponent* installed = nullptr;
  result = setup.get()->Install(componentId.c_str(), &token, 0, 0, nullptr, nullptr, &installed);
  // Whatever the result, a component handed out is ours to release.
  if (installed != nullptr) installed->Release();
  // The install is not applied here; that is left to the caller.
  return result;
}

HRESULT UninstallComponent(const std::wstring& componentId, INetCfg* netCfg) {
  if (netCfg == nullptr) return E_POINTER;
  ComHolder<INetCfgComponent> component;
  HRESULT result = netCfg->FindComponent(componentId.c_str(), component.out());
  // S_FALSE (not installed) and failures are returned as they are.
  if (result != S_OK) return result;
  if (!component) return E_POINTER;
  GUID classGuid = {};
  result = component.get()->GetClassGuid(&classGuid);
  if (FAILED(result)) return result;
  ComHolder<INetCfgClass> netClass;
  // The class is taken from the component's own class GUID, so a component of any class can be
  // removed.
  result = netCfg->QueryNetCfgClass(&classGuid, IID_INetCfgClass, reinterpret_cast<void**>(netClass.out()));
  if (FAILED(result)) return result;
  if (!netClass) return E_POINTER;
  ComHolder<INetCfgClassSetup> setup;
  result = netClass.get()->QueryInterface(IID_INetCfgClassSetup, reinterpret_cast<void**>(setup.out()));
  if (FAILED(result)) return result;
  OBO_TOKEN token = UserToken();
  result = setup.get()->DeInstall(component.get(), &token, nullptr);
  // Apply runs only on S_OK; any other result is returned without applying.
  if (result == S_OK) result = netCfg->Apply();
  return result;
}

std::wstring FindAdapterInstanceGuid(const std::wstring& deviceInstanceId) {
  return WithAdapterOf(deviceInstanceId, [](INetCfgComponent* adapter) {
    // A matching adapter whose GUID read fails gives the null GUID's text, not empty text.
    return adapter == nullptr ? std::wstring() : GetInstanceGuid(adapter).ToString();
  });
}

bool IsPhysicalAdapter(const std::wstring& deviceInstanceId) {
  return WithAdapterOf(deviceInstanceId, [](INetCfgComponent* adapter) {
    // A failed characteristics read gives 0, so the adapter then counts as not physical.
    return adapter != nullptr && (GetCharacteristics(adapter) & NCF_PHYSICAL) != 0;
  });
}

}  // namespace Kestrel::Nic
