/*
 * Builds the parts of one batch row's engine job: a free output path, the input options and the
 * output options. RowOutputName joins the trimmed folder to the source file name, with the
 * lower-cased tag as the new extension; when that name cannot be used, it falls back to
 * UniqueOutputName's numbered names. FillJobOutputOptions resets the options, runs the applied
 * format's mapping, and then sets encoder fitting, volume and aspect ratio. For a disc format, the
 * disc reshapes the ratio last. Exceptions from the mapping pass through to the caller.
 */
#include "core/row_job.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "base/text.h"
#include "core/ascii.h"
#include "core/decimal_text.h"
#include "core/disc_standard.h"
#include "core/format_catalogue.h"
#include "core/main_settings.h"
#include "core/option_mapping.h"

namespace quorbel::app {

namespace fs = std::filesystem;

namespace {

// Returned whenever the cell gives no usable positive ratio; it is also the result for an empty
// cell, which counts as 640x480.
constexpr std::string_view kFallbackAspect = "1.3333";

// Any directory entry counts, so that no name that is in use is handed out.
bool Taken(const fs::path& path) {
  // When symlink_status fails, exists() sees no file, so a path that cannot be examined counts as
  // free.
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  // equivalent sets an error when a path cannot be resolved, for instance a missing output; the
  // check makes that case count as a different file.
  return fs::equivalent(a, b, error) && !error;
}

}  // namespace

std::string UniqueOutputName(const std::string& path, const std::string& extension,
                             const std::set<std::string>& claimed) {
  fs::path base(path);
  base.replace_extension();
  const std::string stem = base.string();
  std::string candidate = stem + extension;
  // For "/out/clip.avi" with ".mp4", it tries "/out/clip.mp4", then "/out/clip-1.mp4",
  // "/out/clip-2.mp4" and so on, until a name is neither on disk nor claimed.
  for (int number = 1; Taken(candidate) || claimed.count(candidate) != 0; ++number) {
    candidate = stem + "-" + std::to_string(number) + extension;
  }
  return candidate;
}

std::string RowOutputName(const std::string& folder, const std::string& source, const std::string& outputTag,
                          bool overwrite, const std::set<std::string>& claimed) {
  std::string extension(1, '.');
  extension += AsciiLower(outputTag);
  const fs::path path = fs::path(Trim(folder)) / fs::path(source).filename();
  if (overwrite) {
    fs::path output = path;
    output.replace_extension(extension);
    // Overwrite is refused when the output would be the source file itself or another row's
    // output; the name is then made unique instead.
    if (!SameFile(output, source) && claimed.count(output.string()) == 0) return output.string();
  }
  return UniqueOutputName(path.string(), extension, claimed);
}

TInputOptions RowInputOptions(const std::string& source) {
  TInputOptions options;
  options.FileName = source;
  options.StartTime = 0;
  return options;
}

std::string AspectRatioOfVideoSize(std::string_view videoSizeCell) {
  std::string size = Trim(videoSizeCell);
  if (size.empty()) size = "640x480";
  const size_t x = size.find('x');
  double width = 0;
  double height = 0;
  if (x == std::string::npos || !TryStrToFloat(std::string_view(size).substr(0, x), width) ||
      !TryStrToFloat(std::string_view(size).substr(x + 1), height) || !(height > 0)) {
    return std::string(kFallbackAspect);
  }
  // Rounded to four decimals: 720x576 gives 1.25, written "1.25"; 1920x1080 gives 1.77777...,
  // rounded to 1.7778.
  const double ratio = std::nearbyint(width / height * 10000.0) / 10000.0;
  // A width of zero or below, or one that overflows the division, lands here and gives the
  // fallback.
  if (!std::isfinite(ratio) || !(ratio > 0)) return std::string(kFallbackAspect);
  return ShortestDecimal(ratio, 4);
}

void FillJobOutputOptions(const MainSettings& main, std::string_view videoSizeCell, TOutputOptions& options) {
  options.Reset();
  ApplyProfileOptions(main, options);
  // Every value comes from a list the window offers, whatever the encoder: one it does not take is
  // encoded at the nearest it takes.
  options.FitToEncoder = true;
  // Copied audio is not decoded, so no volume can apply to it (the engine refuses the pair).
  if (options.AudioCodec != "copy") options.AudioVolume = main.VolumeLevel();
  // Index 1 is "4:3" and index 2 is "16:9". Any other index, including no selection, uses the
  // ratio of the row's "Video Size" cell.
  switch (main.Controls.ComboAspectRatio.ItemIndex()) {
    case 1:
      options.FrameAspectRatio = "4:3";
      break;
    case 2:
      options.FrameAspectRatio = "16:9";
      break;
    default:
      options.FrameAspectRatio = AspectRatioOfVideoSize(videoSizeCell);
      break;
  }
  const TheAVCodec* format = main.AppliedFormat();
  // Applied after the dialog's choice, so a disc format always has the last word on the ratio.
  if (const std::optional<Disc> disc = format != nullptr ? DiscOfFormat(format->TypeNo) : std::nullopt) {
    options.FrameAspectRatio = DiscAspectRatio(*disc, options.FrameAspectRatio);
  }
}

}  // namespace quorbel::app
