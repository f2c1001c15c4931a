/*
 * Implements the probe command. Arguments are parsed into flags and file names, the libraries are
 * loaded through a TTranscoder, and their log is routed into a per-file warning count that is also
 * shown on stderr with -v. Each file is opened by the shared probe and written as one JSON line:
 * either its container, stream and metadata facts, or only file, ok and error. An exception during
 * one file becomes that file's failure line, and the run goes on. The exit status is kExitDone
 * only when every file opened.
 */
#include <exception>

#include "commands.h"
#include "json.h"
#include "log_lines.h"
#include "quorbel/transcoder.h"

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/pixdesc.h>
}

namespace quorbel::cli {

namespace {

constexpr const char* kProbeUsage =
    "Usage: quorbel-cli probe [-v] [--] FILE...\n"
    "\n"
    "Opens each FILE with the media probe and prints one JSON object per line:\n"
    "  file, ok, error     the file, whether it opened, and why not\n"
    "  format              the demuxer that reads it\n"
    "  stream_count, program_count, video_streams, audio_streams, subtitle_streams\n"
    "  start_us, duration_us, bit_rate\n"
    "                      container start and duration in microseconds (null when unknown)\n"
    "                      and total bit rate in bit/s\n"
    "  title, author, rights, comment, album, genre, year, track\n"
    "                      container metadata (year and track 0 when absent)\n"
    "  video               the first video stream, when there is one: width, height,\n"
    "                      frame_rate_num, frame_rate_den, aspect (display aspect), pixel_format,\n"
    "                      codec, duration_us\n"
    "  warnings            how many warnings and errors the libraries gave on the file\n"
    "A file that does not open gives only file, ok (false) and error.\n"
    "The libraries' lines go to stderr only with -v: their warnings, errors and information.\n"
    "\n"
    "Exit status: 0 when every file opened, 1 when any did not, 2 on bad usage.\n";

void AddMicroseconds(JsonObject& json, const char* key, int64_t us) {
  // AV_NOPTS_VALUE and negative times both become JSON null, so scripts see "unknown" instead of a
  // sentinel number.
  if (us == AV_NOPTS_VALUE || us < 0) {
    json.AddNull(key);
  } else {
    json.Add(key, us);
  }
}

JsonObject VideoJson(const TAVVideoInfo& video) {
  JsonObject json;
  json.Add("width", video.Width).Add("height", video.Height);
  json.Add("frame_rate_num", video.FrameRateNum).Add("frame_rate_den", video.FrameRateDen);
  json.AddReal("aspect", video.AspectRatio);
  // av_get_pix_fmt_name returns null for a format it does not know, which is written as JSON null.
  if (const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(video.PixelFormat))) {
    json.Add("pixel_format", name);
  } else {
    json.AddNull("pixel_format");
  }
  json.Add("codec", video.CodecName.Str());
  AddMicroseconds(json, "duration_us", video.DurationUs);
  return json;
}

// What the probe found of the file; the caller adds the warnings counted meanwhile.
JsonObject ProbeJson(TAVProbe& probe, const std::string& fileName, bool& opened) {
  JsonObject json;
  json.Add("file", fileName);
  // The load result is handed back through `opened`, so the caller decides whether to add warnings
  // and what exit status to give.
  opened = probe.LoadFile(fileName);
  json.Add("ok", opened);
  if (!opened) {
    json.Add("error", probe.LastError());
    return json;
  }

  // Successful files also carry "error", as an empty string, so every line has the key.
  json.Add("error", "");
  json.Add("format", probe.ContainerName());
  json.Add("stream_count", probe.StreamCount()).Add("program_count", probe.ProgramCount());
  json.Add("video_streams", probe.VideoStreamCount());
  json.Add("audio_streams", probe.AudioStreamCount());
  json.Add("subtitle_streams", probe.SubtitleStreamCount());
  TAVFileInfo file;
  probe.GetFileInfo(file);
  AddMicroseconds(json, "start_us", file.StartTime);
  AddMicroseconds(json, "duration_us", file.Duration);
  json.Add("bit_rate", file.BitRate);
  json.Add("title", file.Title.Str()).Add("author", file.Author.Str()).Add("rights", file.Rights.Str());
  json.Add("comment", file.Comment.Str()).Add("album", file.Album.Str()).Add("genre", file.Genre.Str());
  json.Add("year", file.Year).Add("track", file.Track);
  if (probe.VideoStreamCount() > 0) {
    TAVVideoInfo video;
    probe.GetVideoInfo(video);
    json.Add("video", VideoJson(video));
  }
  // The probe is closed before the next file, because the same probe object is reused for all
  // files.
  probe.Close();
  return json;
}

}  // namespace

int ProbeCommand(const Arguments& args, std::ostream& out, std::ostream& err) {
  Arguments files;
  bool optionsEnded = false;
  bool verbose = false;
  for (const std::string& arg : args) {
    // Options count only before "--", so after it "--help" or "-v" is a file name.
    if (!optionsEnded && arg == "--help") {
      out << kProbeUsage;
      return kExitDone;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg == "-v") {
      verbose = true;
    } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
      err << "quorbel-cli probe: unknown option '" << arg << "'\n" << kProbeUsage;
      return kExitBadUsage;
    } else {
      files.push_back(arg);
    }
  }
  if (files.empty()) {
    err << "quorbel-cli probe: no file given\n" << kProbeUsage;
    return kExitBadUsage;
  }
  // The component's log routing gives the libraries' lines the same form as in convert.
  TTranscoder transcoder;
  // Without the libraries no file can be probed, so the command stops with kExitFailed before
  // printing any JSON.
  if (!transcoder.LoadLibraries("", true)) {
    WriteWhole(err, "quorbel-cli: " + transcoder.LastError() + '\n');
    return kExitFailed;
  }
  // Scripts read the output: the warnings are counted, and shown only when asked for.
  transcoder.SetLogLevel(verbose ? llInfo : llError);
  int32_t warnings = 0;
  transcoder.OnLog = [&err, &warnings, verbose](int32_t, TLogLevel level, const std::string& text) {
    const std::string line = LineForPeople(text);
    if (line.empty()) return;
    // Levels ordered below llInfo are counted as warnings; lines made empty by LineForPeople are
    // neither counted nor shown.
    if (level < llInfo) ++warnings;
    if (verbose) WriteWhole(err, line + '\n');
  };
  TAVProbe& probe = transcoder.Probe();
  bool allOpened = true;
  for (const std::string& file : files) {
    bool opened = false;
    // The counter is reset for each file, so "warnings" counts only the lines logged while that
    // file was probed.
    warnings = 0;
    try {
      JsonObject json = ProbeJson(probe, file, opened);
      if (opened) json.Add("warnings", warnings);
      out << json.Text() << '\n';
    } catch (const std::exception& e) {
      out << JsonObject().Add("file", file).Add("ok", false).Add("error", e.what()).Text() << '\n';
    }
    allOpened = allOpened && opened;
  }
  // The flush pushes out every JSON line before the status is returned to the caller.
  out.flush();
  return allOpened ? kExitDone : kExitFailed;
}

}  // namespace quorbel::cli
