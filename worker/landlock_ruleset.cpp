/*
 * Builds a Landlock ruleset through the raw system calls, sizing the attribute to the kernel's ABI
 * so that an older kernel is given only the fields it knows. The constructor handles every file
 * right of that ABI, plus TCP from ABI 4 and scoping from ABI 6. Allow opens each place with
 * O_PATH and adds a path-beneath rule trimmed to what the ruleset handles, then RestrictSelf
 * applies it. Each failing call leaves its name and the errno text in error_.
 */
#include "landlock_ruleset.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quorbel::worker {

namespace {

// Rights of later ABIs than the system's header may know.
constexpr uint64_t kFsRefer = 1ULL << 13;     // ABI 2
constexpr uint64_t kFsTruncate = 1ULL << 14;  // ABI 3
constexpr uint64_t kFsIoctlDev = 1ULL << 15;  // ABI 5
constexpr uint64_t kNetBindTcp = 1ULL << 0;   // ABI 4
constexpr uint64_t kNetConnectTcp = 1ULL << 1;
constexpr uint64_t kScopeAbstractUnixSocket = 1ULL << 0;  // ABI 6
constexpr uint64_t kScopeSignal = 1ULL << 1;

// The kernel's ruleset attribute as of ABI 6; older kernels are given the part they know.
struct RulesetAttribute {
  uint64_t handledAccessFs = 0;
  uint64_t handledAccessNet = 0;
  uint64_t scoped = 0;
};

// Bits 0 to 12: every file right below kFsRefer's bit belongs to ABI 1.
constexpr uint64_t kFsRightsOfAbi1 = (1ULL << 13) - 1;  // EXECUTE ... MAKE_SYM

// Rights that apply to a file itself (the others concern a folder's content).
constexpr uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                 LANDLOCK_ACCESS_FS_READ_FILE | kFsTruncate | kFsIoctlDev;

// Each later ABI adds its rights to those of ABI 1; ABI 4, for example, gets ABI 1's rights plus
// refer and truncate, but not ioctl on devices, which needs ABI 5.
uint64_t FsRightsOf(int abi) {
  uint64_t rights = kFsRightsOfAbi1;
  if (abi >= 2) rights |= kFsRefer;
  if (abi >= 3) rights |= kFsTruncate;
  if (abi >= 5) rights |= kFsIoctlDev;
  return rights;
}

// The result may name rights the kernel lacks; Allow masks it with handledFs_, so truncate is
// dropped on kernels below ABI 3.
uint64_t RightsOf(LandlockRuleset::Access access) {
  constexpr uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
  switch (access) {
    case LandlockRuleset::Access::kRead:
      return kRead;
    case LandlockRuleset::Access::kReadWrite:
      return kRead | LANDLOCK_ACCESS_FS_WRITE_FILE | kFsTruncate;
    case LandlockRuleset::Access::kFilesInFolder:
      return kRead | LANDLOCK_ACCESS_FS_WRITE_FILE | kFsTruncate | LANDLOCK_ACCESS_FS_MAKE_REG |
             LANDLOCK_ACCESS_FS_REMOVE_FILE;
  }
  return 0;
}

std::string SystemError(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

int LandlockRuleset::KernelAbi() {
  // A null attribute of size 0 with the version flag asks only for the ABI; a failure (-1) becomes
  // 0.
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  return abi > 0 ? static_cast<int>(abi) : 0;
}

LandlockRuleset::LandlockRuleset(bool denyTcp) : abi_(KernelAbi()) {
  if (abi_ == 0) {
    error_ = "the kernel has no Landlock";
    return;
  }
  RulesetAttribute attribute;
  attribute.handledAccessFs = handledFs_ = FsRightsOf(abi_);
  // The size tells the kernel how much of the attribute to read: 8 bytes below ABI 4, 16 from ABI
  // 4, the whole struct from ABI 6.
  size_t size = sizeof attribute.handledAccessFs;
  if (abi_ >= 4) {
    // Binding is handled either way and no network rule is ever added, so it stays refused;
    // connecting is refused only with denyTcp.
    attribute.handledAccessNet = denyTcp ? kNetBindTcp | kNetConnectTcp : kNetBindTcp;
    size = offsetof(RulesetAttribute, scoped);
  }
  if (abi_ >= 6) {
    // No signal to a process outside the worker (its parent), no abstract socket outside it.
    attribute.scoped = kScopeAbstractUnixSocket | kScopeSignal;
    size = sizeof attribute;
  }
  // A negative descriptor makes Valid() false and every later call fail.
  fd_ = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attribute, size, 0));
  if (fd_ < 0) error_ = SystemError("landlock_create_ruleset");
}

LandlockRuleset::~LandlockRuleset() {
  if (fd_ >= 0) close(fd_);
}

bool LandlockRuleset::Allow(const std::string& path, Access access) {
  const int place = open(path.c_str(), O_PATH | O_CLOEXEC);
  // Only a place that is absent (or under a non-folder) counts as skipped; any other open failure
  // returns false.
  if (place < 0) return errno == ENOENT || errno == ENOTDIR;
  struct stat status {};
  // The kernel refuses a rule granting a right the ruleset does not handle, hence the mask.
  uint64_t rights = RightsOf(access) & handledFs_;
  // A rule on a file may grant only file rights; if fstat fails the rights stay untrimmed.
  if (fstat(place, &status) == 0 && !S_ISDIR(status.st_mode)) rights &= kFileRights;
  landlock_path_beneath_attr beneath{};
  beneath.allowed_access = rights;
  beneath.parent_fd = place;
  const long added = syscall(SYS_landlock_add_rule, fd_, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
  if (added != 0) error_ = SystemError(("landlock_add_rule " + path).c_str());
  // The descriptor is needed only for the call, so it is closed whether or not the rule was added.
  close(place);
  return added == 0;
}

bool LandlockRuleset::RestrictSelf() {
  if (syscall(SYS_landlock_restrict_self, fd_, 0) == 0) return true;
  error_ = SystemError("landlock_restrict_self");
  return false;
}

}  // namespace quorbel::worker
