// A COM in-process server for the network configuration class, registered
// in the test prefix by ScriptedAdapterSetup: the library's own
// CoCreateInstance gets a configuration object of the tests built from the
// script file (ScriptedAdapter.h). Once loaded, it also answers the
// adapter-address list of iphlpapi.dll when the script asks for it, by
// pointing that export at its own function.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Defined before FakeNetCfg.h is included, so a failure reported through this macro becomes
// debugger output text.
#define KESTREL_FAKE_FAILURE(text) OutputDebugStringA(text)
#include "../FakeNetCfg.h"
#include "ScriptedAdapter.h"

namespace {

using namespace Kestrel::Testing;
using namespace Kestrel::Testing::ScriptedAdapter;

// The same class GUID that the setup program uses for the adapter's network class key.
const GUID kAdapterClass = {0x4D36E972, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};
const GUID kProtocolClass = {0x4D36E975, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

struct Tree;

// Applying writes the tree's state back to the script.
class ScriptedNetCfg : public FakeNetCfg {
 public:
  // Non-owning back pointer set by the Tree constructor; Apply uses it to reach Save.
  Tree* tree = nullptr;
  HRESULT STDMETHODCALLTYPE Apply() override;
};

// One adapter below IPv4 ("Tcpip") and, when installed, IPv6 ("Tcpip6").
struct Tree {
  // The configuration object lives inside the Tree, so it lasts as long as its Tree stays in
  // Trees().
  ScriptedNetCfg netCfg;
  FakeClass adapterClass, protocolClass;
  FakeComponent adapter, tcpip, tcpip6;
  // Slot 0 connects Tcpip to the adapter and slot 1 connects Tcpip6.
  FakePath paths[2];
  FakeLink links[2];
  Script script;

  // The script is taken by value, so each Tree keeps the file as it was when the object was
  // created. Later edits to the file reach only new Trees.
  explicit Tree(Script loaded) : script(std::move(loaded)) {
    netCfg.tree = this;
    adapterClass.guid = kAdapterClass;
    protocolClass.guid = kProtocolClass;
    netCfg.classes = {&adapterClass, &protocolClass};
    // Wide widens byte by byte, so only an ASCII holder name comes through unchanged.
    netCfg.otherHolder = std::wstring(Wide(Value(script, "lock_holder", "")));
    // Base 0 accepts "0x0004A020" as well as decimal. As an unsigned value 0x80004005 fits, and
    // the cast turns it into the failing HRESULT. Both classes answer the same result.
    adapterClass.installResult = protocolClass.installResult =
        static_cast<HRESULT>(std::strtoul(Value(script, "install_result", "0").c_str(), nullptr, 0));

    adapter.pnpId = kDeviceId;
    adapter.instance = kAdapterGuidValue;
    adapter.classGuid = kAdapterClass;
    adapter.characteristics = NCF_PHYSICAL;
    adapter.bindName = kAdapterGuid;
    adapter.id = L"pci\\scripted";
    adapterClass.components = {&adapter};

    // Tcpip is always connected. Tcpip6 joins the protocol class and gets its binding flags only
    // when the script says "installed".
    Protocol(tcpip, L"ms_tcpip", L"Tcpip");
    Protocol(tcpip6, L"ms_tcpip6", L"Tcpip6");
    Connect(0, tcpip);
    protocolClass.components = {&tcpip};
    if (Value(script, "ipv6", "installed") == "installed") {
      Connect(1, tcpip6);
      protocolClass.components.push_back(&tcpip6);
      tcpip6.below[&adapter].bound = Value(script, "ipv6_bound", "1") == "1";
      tcpip6.below[&adapter].bindable = Value(script, "ipv6_bindable", "1") == "1";
    }
  }

  void Save() {
    // Starts from the scripted state. Any install of ms_tcpip6 turns it on, then any removal turns
    // it off, so removal wins when both happened. For example, "absent" plus an install of
    // ms_tcpip6 gives "installed".
    bool ipv6 = Value(script, "ipv6", "installed") == "installed";
    for (const std::wstring& id : protocolClass.installed) ipv6 = ipv6 || id == L"ms_tcpip6";
    for (const std::wstring& id : protocolClass.removed) ipv6 = ipv6 && id != L"ms_tcpip6";
    script["ipv6"] = ipv6 ? "installed" : "absent";
    // ipv6_bound is written only when Tcpip6 has a link to the adapter; otherwise the key keeps
    // its old text.
    const auto link = tcpip6.below.find(&adapter);
    if (link != tcpip6.below.end()) script["ipv6_bound"] = link->second.bound ? "1" : "0";
    // A missing "applies" reads as 0, so the first apply writes 1.
    script["applies"] = std::to_string(std::atoi(Value(script, "applies", "0").c_str()) + 1);
    WriteScript(script);
  }

  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

 private:
  void Protocol(FakeComponent& protocol, const wchar_t* id, const wchar_t* bindName) {
    protocol.id = id;
    protocol.bindName = bindName;
    protocol.classGuid = kProtocolClass;
  }
  void Connect(int n, FakeComponent& protocol) { ConnectProtocol(protocol, adapter, paths[n], links[n]); }
};

// The base Apply runs first so that Save writes the state after the changes are applied. The
// result is always S_OK, whatever the base returned.
HRESULT STDMETHODCALLTYPE ScriptedNetCfg::Apply() {
  FakeNetCfg::Apply();
  tree->Save();
  return S_OK;
}

// Trees live while any of their objects is still held; older ones go once
// every reference has come back.
std::vector<std::unique_ptr<Tree>>& Trees() {
  // A function-local static, so the list is built on first use.
  static std::vector<std::unique_ptr<Tree>> trees;
  return trees;
}

// The adapter-address list of the script: this adapter, up, with an IPv4
// DHCP address and the chosen IPv6 address.
using GetAdaptersAddressesFunction = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);
// Set before the export is redirected. Unknown modes pass through to it, so it must not be null
// once the redirect is in place.
GetAdaptersAddressesFunction realList = nullptr;

ULONG WINAPI ScriptedAdaptersAddresses(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES buffer,
                                       PULONG size) {
  // The script is read again on every call, so a test can switch modes between calls in the same
  // process.
  const std::string mode = Value(ReadScript(), "ipv6_address", "real");
  // "real", a missing key or any unrecognised text hands the call to the system's own list.
  if (mode != "none" && mode != "linklocal" && mode != "global")
    return realList(family, flags, reserved, buffer, size);
  // Everything the answer points to lives in this one block inside the caller's buffer, so the
  // list stays valid for as long as the caller keeps that buffer.
  struct List {
    IP_ADAPTER_ADDRESSES adapter;
    IP_ADAPTER_UNICAST_ADDRESS unicast[2];
    sockaddr_in v4;
    sockaddr_in6 v6;
    char name[64];
    wchar_t friendly[64];
    wchar_t description[64];
    wchar_t dns[1];
  };
  if (size == nullptr) return ERROR_INVALID_PARAMETER;
  // This follows the usual two-step size exchange: with no buffer or a short one, the needed size
  // is reported with ERROR_BUFFER_OVERFLOW and the caller retries.
  if (buffer == nullptr || *size < sizeof(List)) {
    *size = sizeof(List);
    return ERROR_BUFFER_OVERFLOW;
  }
  // Placement new with () zeroes every field. That leaves the Next pointers null and dns[0] at 0,
  // giving an empty DNS suffix.
  auto* list = new (buffer) List();
  std::strcpy(list->name, kAdapterGuidNarrow);
  wcscpy(list->friendly, kConnectionName);
  wcscpy(list->description, kDescription);
  IP_ADAPTER_ADDRESSES& adapter = list->adapter;
  adapter.Length = sizeof(IP_ADAPTER_ADDRESSES);
  adapter.IfIndex = 77;
  adapter.AdapterName = list->name;
  adapter.FriendlyName = list->friendly;
  adapter.Description = list->description;
  adapter.DnsSuffix = list->dns;
  adapter.IfType = IF_TYPE_ETHERNET_CSMACD;
  adapter.OperStatus = IfOperStatusUp;
  adapter.Mtu = 1500;

  // Tail of the unicast chain; add links each new entry after it.
  IP_ADAPTER_UNICAST_ADDRESS* last = nullptr;
  const auto add = [&](IP_ADAPTER_UNICAST_ADDRESS& entry, sockaddr* address, int length, IP_PREFIX_ORIGIN prefix,
                       IP_SUFFIX_ORIGIN suffix) {
    entry.Length = sizeof(IP_ADAPTER_UNICAST_ADDRESS);
    entry.Address.lpSockaddr = address;
    entry.Address.iSockaddrLength = length;
    entry.PrefixOrigin = prefix;
    entry.SuffixOrigin = suffix;
    entry.DadState = IpDadStatePreferred;
    if (last == nullptr)
      adapter.FirstUnicastAddress = &entry;
    else
      last->Next = &entry;
    last = &entry;
  };
  // For AF_INET6 no IPv4 entry is added. With mode "none" that leaves the adapter with no unicast
  // address at all.
  if (family == AF_UNSPEC || family == AF_INET) {
    list->v4.sin_family = AF_INET;
    list->v4.sin_addr.s_addr = htonl(0xC000020A);  // 192.0.2.10
    add(list->unicast[0], reinterpret_cast<sockaddr*>(&list->v4), sizeof(sockaddr_in), IpPrefixOriginDhcp,
        IpSuffixOriginDhcp);
  }
  if ((family == AF_UNSPEC || family == AF_INET6) && mode != "none") {
    list->v6.sin6_family = AF_INET6;
    const uint8_t linkLocal[16] = {0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55};
    const uint8_t global[16] = {0x20, 0x01, 0x0D, 0xB8, 0, 1, 0, 0, 0x02, 0x11, 0x22, 0xFF, 0xFE, 0x33, 0x44, 0x55};
    std::memcpy(&list->v6.sin6_addr, mode == "global" ? global : linkLocal, 16);
    // Neither origin here is DHCP, unlike the real list's addresses. This is what lets a scripted
    // IPv6 address count as assigned.
    add(list->unicast[1], reinterpret_cast<sockaddr*>(&list->v6), sizeof(sockaddr_in6),
        mode == "global" ? IpPrefixOriginRouterAdvertisement : IpPrefixOriginWellKnown,
        IpSuffixOriginLinkLayerAddress);
  }
  return NO_ERROR;
}

// Points one export of a loaded module at another function: its export
// address entry holds an offset from the module, so on 64-bit the target is
// reached through a jump placed within reach above the module.
bool RedirectExport(HMODULE module, const char* name, void* replacement) {
  // Each table below is found from a relative address counted from the module base.
  auto* base = reinterpret_cast<BYTE*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.VirtualAddress == 0) return false;
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  auto* functions = reinterpret_cast<DWORD*>(base + exports->AddressOfFunctions);
  // Names are searched in order. ordinals[i] turns a name's index into its index in the function
  // table.
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    if (std::strcmp(reinterpret_cast<const char*>(base + names[i]), name) != 0) continue;
    BYTE* target = static_cast<BYTE*>(replacement);
#ifdef _WIN64
    // The export entry holds only a 32-bit offset, so a page is sought on 64 KiB steps from the
    // end of the image, within 2 GiB above the base. For base 0x180000000 and SizeOfImage 0x23456,
    // the search starts at 0x180030000.
    target = nullptr;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(base) + nt->OptionalHeader.SizeOfImage + 0xFFFF) & ~0xFFFFull;
    for (uintptr_t at = start; at < reinterpret_cast<uintptr_t>(base) + 0x7FFF0000ull && target == nullptr;
         at += 0x10000)
      target = static_cast<BYTE*>(
          VirtualAlloc(reinterpret_cast<void*>(at), 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    if (target == nullptr) return false;
    const BYTE jump[6] = {0xFF, 0x25, 0, 0, 0, 0};  // jmp [rip+0]
    std::memcpy(target, jump, sizeof(jump));
    // The 8-byte address of the replacement goes straight after the 6-byte instruction, where that
    // jump reads it.
    std::memcpy(target + sizeof(jump), &replacement, sizeof(replacement));
#endif
    DWORD* slot = &functions[ordinals[i]];
    DWORD old = 0;
    // The export table is made writable just for this one entry, and its old protection is put
    // back afterwards.
    if (!VirtualProtect(slot, sizeof(DWORD), PAGE_READWRITE, &old)) return false;
    *slot = static_cast<DWORD>(reinterpret_cast<uintptr_t>(target) - reinterpret_cast<uintptr_t>(base));
    VirtualProtect(slot, sizeof(DWORD), old, &old);
    return true;
  }
  return false;
}

void RedirectAddressListOnce() {
  static bool done = false;
  if (done) return;
  // Set before any work, so a failed load or lookup is not tried again.
  done = true;
  // Kept loaded for the process, so that the redirection stays.
  HMODULE module = LoadLibraryW(L"iphlpapi.dll");
  if (module == nullptr) return;
  realList = reinterpret_cast<GetAdaptersAddressesFunction>(
      reinterpret_cast<void*>(GetProcAddress(module, "GetAdaptersAddresses")));
  // Redirects only when the real function was found, so the replacement never falls back to a null
  // pointer.
  if (realList != nullptr)
    RedirectExport(module, "GetAdaptersAddresses", reinterpret_cast<void*>(&ScriptedAdaptersAddresses));
}

// A single static instance: AddRef and Release return constants and never delete it.
class Factory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = nullptr;
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    // When no references are outstanding, every earlier Tree is dropped before the new one is
    // added.
    if (OutstandingReferences() == 0) Trees().clear();
    Trees().push_back(std::make_unique<Tree>(ReadScript()));
    // The new Tree stays in the list even if the requested interface is refused.
    return Trees().back()->netCfg.QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

}  // namespace

// Only the network configuration class is served. The address-list redirect happens on the first
// request for that class, before any object is created.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  static Factory factory;
  *out = nullptr;
  if (clsid != CLSID_CNetCfg) return CLASS_E_CLASSNOTAVAILABLE;
  RedirectAddressListOnce();
  return factory.QueryInterface(iid, out);
}

// Stays loaded: the address-list redirection lives in it.
extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE DllCanUnloadNow() { return S_FALSE; }
