// An output that appears under its final name only when its job has ended. The job writes to a
// hidden temporary name beside the final one, ".NAME.partial.EXT" for NAME.EXT (the extension
// stays last, so the container is still guessed from it), and the temporary file is renamed to
// the final name in one step. A process that dies leaves only the temporary file, which the next
// run of the same job (same final name) takes over and rewrites.
//
// The temporary file is also the job's lock: its holder keeps an exclusive flock() on it, which
// the kernel drops when the process ends, however it ends. A second process that runs the same
// job at the same time finds the lock taken and leaves the file alone.
#pragma once

#include <string>

namespace quorbel::app {

// NAME-number.EXT beside NAME.EXT.
std::string NumberedName(const std::string& path, int number);

// ".NAME.partial.EXT" beside `finalName`.
std::string PartialName(const std::string& finalName);

// Whether an output is one plain file that can be written under another name first: not "-",
// not a URL, not an existing device, pipe or folder, and not a numbered picture pattern.
bool IsPlainFileOutput(const std::string& finalName);

class PartialOutput {
 public:
  enum class Claim { kClaimed, kBusy, kFailed };
  enum class Outcome {
    kPublished,       // under FinalName(), or a numbered name beside it
    kKeptExisting,    // another run had already published it; this run's copy is gone
    kNothingWritten,  // the job left no file or an empty one
    kFailed,          // the rename failed; the temporary file stays until Discard
  };

  explicit PartialOutput(std::string finalName);
  // Removes the temporary file unless it was published or is no longer this process's.
  ~PartialOutput();
  PartialOutput(const PartialOutput&) = delete;
  PartialOutput& operator=(const PartialOutput&) = delete;

  // Creates (or takes over a stale) temporary file and locks it. kBusy: another process holds
  // it. kFailed: it cannot be created; Problem() says why.
  Claim TakeOver();

  // Gives the temporary file its final name when the job wrote something into it, in one
  // rename. Without `overwrite` an existing file is never replaced: the output takes the first
  // free NAME-n.EXT instead, or, with `keepExisting`, is dropped in favour of the file already
  // there. Problem() says what went wrong.
  Outcome Publish(bool overwrite, bool keepExisting);

  // Removes the temporary file when it is still the one this process created.
  void Discard();

  // `text` (an engine message about the file) with the final name for the temporary one.
  std::string WithFinalName(std::string text) const;

  const std::string& FinalName() const { return finalName_; }
  const std::string& TemporaryName() const { return temporaryName_; }
  // Where the output went; empty until Publish succeeded.
  const std::string& PublishedName() const { return publishedName_; }
  const std::string& Problem() const { return problem_; }

 private:
  // The temporary name still leads to the file this process locked.
  bool StillOurs() const;
  void Release();

  std::string finalName_;
  std::string temporaryName_;
  std::string publishedName_;
  std::string problem_;
  int fd_ = -1;
};

}  // namespace quorbel::app
