// quorbel-regsvr [-u] MODULE.so: loads a module and calls its DllRegisterServer (or, with -u,
// DllUnregisterServer), which records its classes and filters in the user's registry.
// quorbel-regsvr --help explains it.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "com/hresult.h"
#include "com/registry.h"
#include "com/servers.h"

namespace {

// The values match the exit-status section of kHelp.
enum ExitCode { kOk = 0, kUsage = 2, kLoadFailed = 3, kNoExport = 4, kCallFailed = 5 };

// Also the source of the manual page quorbel-regsvr(1).
constexpr const char* kHelp =
    "Usage: quorbel-regsvr [-u] MODULE.so\n"
    "\n"
    "Loads MODULE.so and calls its DllRegisterServer, which records the module's classes and\n"
    "filters in the user's filter registry; with -u it calls DllUnregisterServer, which removes\n"
    "them. A MODULE without a \"/\" is the file in the current folder, not one searched for.\n"
    "\n"
    "Options:\n"
    "  -u             unregister instead of register\n"
    "  -h, --help     show this text and end\n"
    "\n"
    "Files:\n"
    "  ~/.local/share/quorbel/registry\n"
    "                 the registry; under $XDG_DATA_HOME when that is set; $QUORBEL_REGISTRY\n"
    "                 names another file\n"
    "\n"
    "Exit status: 0 done; 2 bad usage; 3 the module could not be loaded; 4 it does not export the\n"
    "function; 5 the function failed.\n";

// Gives a readable cause for a few HRESULTs that registration can fail with; any other code gets a
// general message. It is printed next to the code's own string.
const char* Describe(quorbel::com::HRESULT hr) {
  using namespace quorbel::com;
  switch (hr) {
    case REGDB_E_READREGDB:
      return "the registry file could not be read or is damaged";
    case REGDB_E_WRITEREGDB:
      return "the registry file could not be written";
    case E_INVALIDARG:
      return "the module's registration data is invalid";
    case E_OUTOFMEMORY:
      return "out of memory";
    default:
      return "the module reported a failure";
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Help is shown only when it is the sole argument. Combined with a module, -h reaches the loop
  // below and is refused there as an unknown option.
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  bool unregister = false;
  const char* module = nullptr;
  // Accepts at most one -u and exactly one module not starting with '-', in either order. A second
  // -u, a second module or any other option clears module, so the usage message follows. '-u a.so'
  // and 'a.so -u' both unregister a.so, while '-u -u a.so' is refused.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-u") == 0 && !unregister) {
      unregister = true;
    } else if (module == nullptr && argv[i][0] != '-') {
      module = argv[i];
    } else {
      module = nullptr;
      break;
    }
  }
  if (module == nullptr) {
    std::fprintf(stderr, "usage: quorbel-regsvr [-u] MODULE.so\n");
    return kUsage;
  }
  // A bare file name means the file in this folder, not a search of the library path.
  std::string path = module;
  // dlopen treats a name containing a slash as a path, so 'codec.so' becomes './codec.so'.
  if (path.find('/') == std::string::npos) path = "./" + path;

  // RTLD_NOW resolves the module's symbols at load time, so a missing dependency fails here with
  // dlerror's text rather than inside the call. RTLD_LOCAL keeps its symbols from resolving later
  // loads.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "quorbel-regsvr: cannot load %s: %s\n", module, ::dlerror());
    return kLoadFailed;
  }
  const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
  // Both exports are looked up through the same function-pointer type, called with no arguments
  // and returning an HRESULT.
  const auto entry = reinterpret_cast<quorbel::com::DllRegisterServerFunction>(::dlsym(handle, exportName));
  if (entry == nullptr) {
    std::fprintf(stderr, "quorbel-regsvr: %s does not export %s\n", module, exportName);
    ::dlclose(handle);
    return kNoExport;
  }
  const quorbel::com::HRESULT hr = entry();
  // The registry path is taken before dlclose and printed with either outcome, so the user sees
  // which file was changed or failed.
  const std::string registry = quorbel::com::Registry::DefaultPath().string();
  ::dlclose(handle);
  // Only a failing HRESULT counts as failure; success codes such as S_FALSE are reported as
  // success.
  if (quorbel::com::FAILED(hr)) {
    std::fprintf(stderr, "quorbel-regsvr: %s in %s failed: %s (%s; registry %s)\n", exportName, module,
                 quorbel::com::HresultToString(hr).c_str(), Describe(hr), registry.c_str());
    return kCallFailed;
  }
  std::printf("%s in %s succeeded (registry %s)\n", exportName, module, registry.c_str());
  return kOk;
}
