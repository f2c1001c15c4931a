// What a job still opens by name once its input is open and its output created
// (TCustomTranscoder::OnFilesOpened): everything else it reads or writes from then on goes through
// descriptors it holds already. A worker that confines itself at that point allows these places
// and nothing else.
#pragma once

#include <string>
#include <vector>

namespace quorbel {

struct LaterFileAccess {
  enum class Kind {
    kReadWriteFile,  // an existing file, read and written again
    kReadFolder,     // files below a folder, read
    kFilesInFolder,  // files below a folder, created, written and read
    kNetwork,        // connections of the input's protocol (a seek opens a new one)
  };
  Kind kind = Kind::kReadWriteFile;
  std::string path;    // empty for kNetwork
  std::string reason;  // why the job needs it, for the log
};

using LaterFileAccessList = std::vector<LaterFileAccess>;

}  // namespace quorbel
