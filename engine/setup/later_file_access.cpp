/*
 * Lists what a job will open by name once its files are open. Inputs are scanned first: each
 * non-local input adds a network entry, and a local one adds its folder when its demuxer opens
 * further files. Outputs follow: a self-writing muxer adds its folder, and an existing regular
 * file adds itself. Last come the two-pass and vstats folders from the option state. Each entry
 * pairs a kind and a path with the reason shown for it.
 */
#include "setup/later_file_access.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <filesystem>
#include <string_view>
#include <system_error>

namespace quorbel {

namespace {

using Kind = LaterFileAccess::Kind;

// The local path a name of the libraries stands for; empty for another protocol.
std::string LocalPath(const std::string& name) {
  const char* protocol = avio_find_protocol_name(name.c_str());
  if (protocol == nullptr || std::string_view(protocol) != "file") return {};
  constexpr std::string_view kScheme = "file:";
  // A plain path or a "file:" name both count as local; "file:/tmp/a.mp4" yields "/tmp/a.mp4".
  return name.compare(0, kScheme.size(), kScheme) == 0 ? name.substr(kScheme.size()) : name;
}

std::string FolderOf(const std::string& path) {
  std::error_code error;
  // Relative names resolve against the working folder, so "ffmpeg2pass" gives that folder. On
  // error the result is an empty string.
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? std::string() : absolute.parent_path().string();
}

// Demuxers that open the files a list names as they read (segments, pictures).
bool OpensFurtherFiles(const AVInputFormat* format) {
  // Demuxers without a file of their own, such as picture sequences and devices, open their own
  // names; playlists and concat lists are caught by name.
  if ((format->flags & AVFMT_NOFILE) != 0) return true;
  for (const std::string_view name : {"hls", "concat", "dash"}) {
    if (name == format->name) return true;
  }
  return false;
}

void AddInputs(const TCustomFFmpeg& job, LaterFileAccessList& access) {
  for (const InputFile& input : job.inputFiles) {
    const std::string path = LocalPath(input.fileName);
    // Non-local inputs get a network entry with an empty path, and the protocol is named when it
    // is known.
    if (path.empty()) {
      const char* protocol = avio_find_protocol_name(input.fileName.c_str());
      access.push_back({Kind::kNetwork, "",
                        std::string("the input is read through ") + (protocol ? protocol : "a protocol") +
                            ", which connects again to seek"});
      continue;
    }
    const AVFormatContext* context = input.Context();
    if (context != nullptr && context->iformat != nullptr && OpensFurtherFiles(context->iformat)) {
      access.push_back({Kind::kReadFolder, FolderOf(path),
                        std::string("the ") + context->iformat->name + " input reads the files it lists"});
    }
  }
}

void AddOutputs(const TCustomFFmpeg& job, LaterFileAccessList& access) {
  for (const OutputFile& output : job.outputFiles) {
    const std::string path = LocalPath(output.fileName);
    // Non-local outputs add nothing.
    if (path.empty()) continue;
    const AVFormatContext* context = output.Context();
    // A muxer without a file of its own writes several names in its folder, so the folder is
    // listed instead of the file.
    if (context != nullptr && context->oformat != nullptr && (context->oformat->flags & AVFMT_NOFILE) != 0) {
      access.push_back(
          {Kind::kFilesInFolder, FolderOf(path),
           std::string("the ") + context->oformat->name + " output creates its files as it writes"});
      continue;
    }
    std::error_code error;
    // Checked after the output was created, so this is normally true; a pipe or device is not a
    // regular file and adds nothing.
    if (std::filesystem::is_regular_file(path, error)) {
      access.push_back({Kind::kReadWriteFile, path,
                        "the muxer may read back what it wrote (an index moved to the front)"});
    }
  }
}

}  // namespace

LaterFileAccessList LaterFileAccessOf(const TCustomFFmpeg& job) {
  LaterFileAccessList access;
  AddInputs(job, access);
  AddOutputs(job, access);
  const OptionState& settings = job.settings;
  // Only a two-pass job adds these two folders; an encoder's log and the prefix's may be the same
  // folder.
  if (settings.pass != 0) {
    // Relative, like an empty prefix, to the working folder.
    const std::string prefix = settings.passLogFileName.empty() ? "ffmpeg2pass" : settings.passLogFileName;
    access.push_back(
        {Kind::kFilesInFolder, FolderOf(prefix), "the two-pass statistics are written or read there"});
    // Whatever the prefix, libx264 keeps its own statistics there (x264_2pass.log, renamed from
    // a temporary file).
    access.push_back({Kind::kFilesInFolder, FolderOf("x264_2pass.log"),
                      "an encoder's own two-pass statistics are written or read there"});
  }
  // The vstats folder is added only when a file name is set.
  if (!settings.vstatsFileName.empty()) {
    access.push_back(
        {Kind::kFilesInFolder, FolderOf(settings.vstatsFileName), "the \"vstats\" file is written there"});
  }
  return access;
}

}  // namespace quorbel
