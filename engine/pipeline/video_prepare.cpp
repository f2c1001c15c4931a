/*
 * Prepares each decoded video frame before encoding. It counts the frame and decides whether
 * plug-in hooks run at the frame's time. When deinterlacing, a custom hook or plug-in hooks apply,
 * it builds a working copy in the run's video buffers, deinterlaced or plainly copied. The custom
 * hook, or else the plug-in hooks, then draw on that copy. The hook decisions persist in job.hooks
 * from frame to frame: HookRangeIndex only moves forward, and haStop turns plug-ins off with
 * nothing here turning them back on.
 */
#include "pipeline/video_prepare.h"

#include <exception>
#include <new>
#include <string>

#include "pipeline/hook_custom.h"
#include "pipeline/video_deinterlace.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace quorbel {

namespace {

void SwitchPluginHooksOff(HookState& hooks) {
  hooks.HookAction = haStop;
  hooks.UsePluginHooks = false;
}

void AskBeforeHook(TranscodeRun& run, int64_t ptsUs) {
  TCustomFFmpeg& job = run.job;
  HookState& hooks = job.hooks;
  // An exception from the callback is logged and stops the plug-ins rather than leaving the
  // frame's preparation.
  try {
    job.BeforeHookCallback(job, hooks.HookAction, ptsUs);
  } catch (const std::exception& error) {
    job.Log(0, std::string("Error occurs OnBeforeHook: ") + error.what());
    hooks.HookAction = haStop;
  } catch (...) {
    job.Log(0, "Error occurs OnBeforeHook: unknown exception");
    hooks.HookAction = haStop;
  }
  // A stop, whether asked for by the callback or set after an exception, switches the plug-ins
  // off.
  if (hooks.HookAction == haStop) hooks.UsePluginHooks = false;
}

// Plug-ins run inside the ranges; past the end of the last range they are off for good.
void ConsultHookRanges(HookState& hooks, int64_t ptsUs) {
  // Outside every range the frame just skips the plug-ins, which stay on for later frames.
  hooks.HookAction = haIgnore;
  const auto count = static_cast<int32_t>(hooks.HookRanges.size());
  // The search starts at the last matched range, so earlier ranges are never checked again.
  for (int32_t i = hooks.HookRangeIndex; i < count; ++i) {
    const THookRange& range = hooks.HookRanges[static_cast<size_t>(i)];
    if (range.startUs <= ptsUs && ptsUs <= range.endUs) {
      hooks.HookRangeIndex = i;
      hooks.HookAction = haContinue;
      return;
    }
    // Only a time past the end of the last range switches the plug-ins off.
    if (i == count - 1 && range.endUs < ptsUs) SwitchPluginHooksOff(hooks);
  }
}

void DecidePluginHooks(TranscodeRun& run, int64_t ptsUs) {
  TCustomFFmpeg& job = run.job;
  // A before-hook callback takes precedence over the ranges; with neither, the action is left as
  // it was.
  if (job.BeforeHookCallback) {
    AskBeforeHook(run, ptsUs);
  } else if (!job.hooks.HookRanges.empty()) {
    ConsultHookRanges(job.hooks, ptsUs);
  }
}

void CopyFrameFields(const AVFrame& decoded, AVFrame& working) {
  working.pts = decoded.pts;
  working.pict_type = decoded.pict_type;
  working.key_frame = decoded.key_frame;
  working.quality = decoded.quality;
  working.interlaced_frame = decoded.interlaced_frame;
  working.top_field_first = decoded.top_field_first;
  working.sample_aspect_ratio = decoded.sample_aspect_ratio;
  working.color_range = decoded.color_range;
  working.colorspace = decoded.colorspace;
}

// The job's copy of the decoded picture, deinterlaced when asked; nullptr when it cannot be
// allocated.
AVFrame* MakeWorkingPicture(TranscodeRun& run, const AVFrame& decoded) {
  TCustomFFmpeg& job = run.job;
  VideoBuffers& buffers = run.state.videoBuffers;
  if (!buffers.HookPicture) {
    buffers.HookPicture = MakeFrame();
    if (!buffers.HookPicture) throw std::bad_alloc();
  }
  AVFrame& working = *buffers.HookPicture;
  const auto format = static_cast<AVPixelFormat>(decoded.format);
  // On failure the caller gets nullptr and encodes the decoded frame unhooked.
  if (!media::IsAddressable(format) ||
      !buffers.HookBuffer.Layout(working, format, decoded.width, decoded.height)) {
    job.Log(0, "hook buf malloc error.");
    return nullptr;
  }
  CopyFrameFields(decoded, working);
  bool deinterlaced = false;
  if (job.settings.deinterlace) {
    // Deinterlace writes straight into the working copy; when it refuses the format, the plain
    // copy below is made instead.
    deinterlaced = Deinterlace(decoded, working);
    // The hooks then work on a plain copy: drawing into the decoder's own picture could change
    // the pictures it predicts later ones from.
    if (!deinterlaced) job.Log(0, "deinterlace error.");
  }
  if (deinterlaced) {
    working.interlaced_frame = 0;
  } else {
    // av_image_copy takes the source planes as const pointers, hence the cast.
    av_image_copy(working.data, working.linesize, const_cast<const uint8_t**>(decoded.data), decoded.linesize,
                  format, decoded.width, decoded.height);
  }
  return &working;
}

}  // namespace

AVFrame* PrepareVideoFrame(TranscodeRun& run, TInputStreamState& ist, AVFrame* decoded) {
  TCustomFFmpeg& job = run.job;
  HookState& hooks = job.hooks;
  // Counted for every frame, including those returned unchanged.
  ++hooks.HookFrameNumber;
  const int64_t ptsUs = ist.Pts;
  // With a custom hook set, the plug-in decision is not made at all.
  if (!job.CustomHookCallback && hooks.UsePluginHooks) DecidePluginHooks(run, ptsUs);

  const bool customHook = static_cast<bool>(job.CustomHookCallback);
  const bool pluginHooks = hooks.UsePluginHooks && hooks.HookAction == haContinue;
  if (!job.settings.deinterlace && !customHook && !pluginHooks) return decoded;

  AVFrame* working = MakeWorkingPicture(run, *decoded);
  if (working == nullptr) return decoded;
  // The custom hook and the plug-ins never both run on one frame; the custom hook wins.
  if (customHook) {
    RunCustomHook(run, *working, ptsUs);
  } else if (pluginHooks) {
    // The plug-ins get only plane pointers and line sizes and draw in place on the working copy.
    QuorbelVhookPicture picture{};
    for (size_t p = 0; p < 4; ++p) {
      picture.data[p] = working->data[p];
      picture.linesize[p] = working->linesize[p];
    }
    RunPluginHooks(hooks.PluginHooks, picture, working->format, working->width, working->height, ptsUs);
  }
  return working;
}

}  // namespace quorbel
