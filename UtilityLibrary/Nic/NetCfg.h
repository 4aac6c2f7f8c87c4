#pragma once
#include <windows.h>
#include <netcfgx.h>

#include <cstdint>
#include <string>

#include "UtilityLibrary/WinBase/Guid.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"
#include "UtilityLibrary/WinBase/Sequence.h"

namespace Kestrel::Nic {

// Device classes of the network configuration, and the failure value of
// GUID reads.
const WinBase::Guid& NetworkAdapterClassGuid();
const WinBase::Guid& NetworkProtocolClassGuid();
const WinBase::Guid& NullGuid();

// Client description and time-out of the configuration's write lock.
extern const wchar_t kWriteLockClient[];
constexpr DWORD kWriteLockTimeoutMs = 0;

// Makes the configuration object a context opens: the system's one by
// default. Tests hand in their own object through ScopedNetCfgCreator.
using NetCfgCreator = HRESULT (*)(INetCfg** netCfg);
HRESULT CreateSystemNetCfg(INetCfg** netCfg);
class ScopedNetCfgCreator {
 public:
  explicit ScopedNetCfgCreator(NetCfgCreator creator);
  ~ScopedNetCfgCreator();
  ScopedNetCfgCreator(const ScopedNetCfgCreator&) = delete;
  ScopedNetCfgCreator& operator=(const ScopedNetCfgCreator&) = delete;

 private:
  NetCfgCreator previous_;
};

// The two steps of a context: COM set up for the thread, the object made,
// optionally write-locked, and initialised; and the reverse. With the lock
// refused because another client holds it, the result is
// NETCFG_E_NO_WRITE_LOCK and lockHolder receives that client's description.
HRESULT OpenNetCfg(bool writeLock, const std::wstring& clientDescription, INetCfg** netCfg, DWORD timeoutMs,
                   LPWSTR* lockHolder);
HRESULT ReleaseNetCfg(INetCfg* netCfg);

// One link of a binding path, declared with the system's method order:
// the netcfgx.h of mingw-w64 leaves out GetHelpText, which would shift the
// component calls by one slot.
MIDL_INTERFACE("c0e8ae94-306e-11d1-aacf-00805fc1270e")
BindingLink : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpText(LPWSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetUpperComponent(INetCfgComponent** component) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetLowerComponent(INetCfgComponent** component) = 0;
};

class NetCfgBindingPath;

// One component taken from an enumeration; released once by its holder.
class NetCfgComponent {
 public:
  NetCfgComponent() = default;
  explicit NetCfgComponent(INetCfgComponent* component) : component_(component) {}

  INetCfgComponent* Get() const { return component_.get(); }
  explicit operator bool() const { return static_cast<bool>(component_); }

  // Flags EBP_ABOVE or EBP_BELOW.
  WinBase::Sequence<NetCfgBindingPath> EnumBindingPaths(DWORD flags) const;

  // Acts on one link (upper's bindings, upper, lower, direction, result).
  using BindingAction = bool (*)(INetCfgComponentBindings* bindings, INetCfgComponent* upper,
                                 INetCfgComponent* lower, bool direction, bool& result);
  static bool BindProtocol(INetCfgComponentBindings* bindings, INetCfgComponent* upper, INetCfgComponent* lower,
                           bool direction, bool& result);
  static bool UnbindProtocol(INetCfgComponentBindings* bindings, INetCfgComponent* upper,
                             INetCfgComponent* lower, bool direction, bool& result);
  static bool IsProtocolBound(INetCfgComponentBindings* bindings, INetCfgComponent* upper,
                              INetCfgComponent* lower, bool direction, bool& result);

  // On an adapter: acts on the link directly below the protocol on every
  // path from the protocol of that bind name down to the adapter; the result
  // flag the last action left, false when none ran.
  bool WalkProtocolBindings(BindingAction action, const std::wstring& protocolBindName, bool direction) const;

 private:
  WinBase::ComHolder<INetCfgComponent> component_;
};

class NetCfgBindingPath {
 public:
  NetCfgBindingPath() = default;
  explicit NetCfgBindingPath(INetCfgBindingPath* path) : path_(path) {}

  INetCfgBindingPath* Get() const { return path_.get(); }
  explicit operator bool() const { return static_cast<bool>(path_); }

  // The links of the path, top to bottom.
  WinBase::Sequence<WinBase::ComHolder<BindingLink>> EnumBindingInterfaces() const;

 private:
  WinBase::ComHolder<INetCfgBindingPath> path_;
};

// One configuration context for the length of one operation.
class NetCfg {
 public:
  NetCfg(bool writeLock, const std::wstring& clientDescription, DWORD timeoutMs);
  virtual ~NetCfg();
  NetCfg(const NetCfg&) = delete;
  NetCfg& operator=(const NetCfg&) = delete;

  // Null when the context did not open.
  INetCfg* Get() const { return netCfg_; }
  // The description of the client that held the write lock; null when none.
  const wchar_t* LockHolder() const { return lockHolder_; }

  WinBase::Sequence<NetCfgComponent> EnumComponents(const WinBase::Guid& classGuid) const;

 private:
  INetCfg* netCfg_ = nullptr;
  LPWSTR lockHolder_ = nullptr;
};

// Property reads that never fail: empty text, the null GUID, 0 or an empty
// holder stand for a failed call or a null interface.
std::wstring GetBindName(INetCfgComponent* component);
std::wstring GetPnpDevNodeId(INetCfgComponent* component);
WinBase::Guid GetInstanceGuid(INetCfgComponent* component);
DWORD GetCharacteristics(INetCfgComponent* component);
ULONG GetDeviceStatus(INetCfgComponent* component);
NetCfgComponent GetOwner(INetCfgBindingPath* path);
NetCfgComponent GetUpperComponent(BindingLink* link);
NetCfgComponent GetLowerComponent(BindingLink* link);

// On a write-locked context. The caller applies an install itself.
HRESULT InstallComponent(INetCfg* netCfg, const std::wstring& componentId, const WinBase::Guid& classGuid);
// S_FALSE when the component is not installed; applies a removal itself.
HRESULT UninstallComponent(const std::wstring& componentId, INetCfg* netCfg);

// The adapter component whose PnP device node id equals the device
// instance id exactly: its instance GUID text (empty when none), and
// whether it is a physical adapter.
std::wstring FindAdapterInstanceGuid(const std::wstring& deviceInstanceId);
bool IsPhysicalAdapter(const std::wstring& deviceInstanceId);

}  // namespace Kestrel::Nic
