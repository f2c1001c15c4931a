// Landlock through its system calls: a ruleset that handles every file right the kernel knows
// (and TCP and signal scoping where it knows them), the places allowed beneath it, and the
// restriction of the calling thread and the threads it starts later.
#pragma once

#include <cstdint>
#include <string>

namespace quorbel::worker {

class LandlockRuleset {
 public:
  // What may be done beneath an allowed place.
  enum class Access {
    kRead,          // read files, list folders
    kReadWrite,     // read and write an existing file (also truncate it)
    kFilesInFolder  // create, write, read, replace and remove files
  };

  // Asks the kernel for its ABI; 0 when it has no Landlock (or it is disabled).
  static int KernelAbi();

  // Creates the ruleset; Valid() is false (and Error() says why) when the kernel refused it.
  // `denyTcp`: refuse binding and connecting TCP sockets (ABI 4 onwards).
  explicit LandlockRuleset(bool denyTcp);
  ~LandlockRuleset();
  LandlockRuleset(const LandlockRuleset&) = delete;
  LandlockRuleset& operator=(const LandlockRuleset&) = delete;

  bool Valid() const { return fd_ >= 0; }
  int Abi() const { return abi_; }
  const std::string& Error() const { return error_; }

  // Allows `access` beneath `path` (a file or a folder). A place that does not exist is skipped
  // (true); false with Error() for any other refusal.
  bool Allow(const std::string& path, Access access);
  // Restricts the calling thread, and every thread it starts later, to the rules; irrevocable.
  // Needs no_new_privs (or CAP_SYS_ADMIN) first.
  bool RestrictSelf();

 private:
  int fd_ = -1;
  int abi_ = 0;
  uint64_t handledFs_ = 0;
  std::string error_;
};

}  // namespace quorbel::worker
