/*
 * Appends one statistics line per coded video frame to a file that the first call opens and the
 * run's state keeps, so later calls reuse the handle. Each line combines the stream's coded
 * quality, an optional PSNR from the encoder's error sum, the frame size and the run's byte total.
 * From those it derives an instantaneous and an average bit rate.
 */
#include "pipeline/video_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quorbel/exceptions.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace quorbel {

namespace {

// The position floor keeps the average bit rate finite on the first frames, where SyncPos can
// still be 0.
constexpr double kMinPositionSeconds = 0.01;

}  // namespace

void WriteVideoStats(TranscodeRun& run, TOutputStreamState& ost, int frameSizeBytes) {
  TCustomFFmpeg& job = run.job;
  // The file is opened before the media-type check, so a call for an audio stream still creates
  // it.
  if (!run.state.VideoStatsFile) {
    const std::string& name = job.settings.vstatsFileName;
    run.state.VideoStatsFile.reset(std::fopen(name.c_str(), "w"));
    if (!run.state.VideoStatsFile) throw FFMpegException("fopen fail: " + name);
  }
  const AVCodecContext* enc = ost.Encoder();
  if (enc->codec_type != AVMEDIA_TYPE_VIDEO) return;
  std::FILE* file = run.state.VideoStatsFile.get();

  std::fprintf(file, "frame= %5d q= %2.1f ", ost.FrameNumber.load(),
               static_cast<double>(ost.CodedQuality) / FF_QP2LAMBDA);
  if ((enc->flags & AV_CODEC_FLAG_PSNR) != 0) {
    // PSNR is -10·log10(error / (width·height·255²)), taking 255 as the peak of an 8-bit sample
    // over every pixel of the picture.
    const double scale = static_cast<double>(enc->width) * enc->height * 255.0 * 255.0;
    std::fprintf(file, "PSNR= %6.2f ", -10.0 * std::log10(static_cast<double>(ost.CodedError[0]) / scale));
  }
  std::fprintf(file, "f_size= %6d ", frameSizeBytes);

  const double timeBase = av_q2d(enc->time_base);
  const double seconds = std::max(static_cast<double>(ost.SyncPos) * timeBase, kMinPositionSeconds);
  const auto videoBytes = static_cast<double>(run.state.VideoBytes);
  // The instantaneous rate treats the frame as one time-base tick long, so a 5000-byte frame at
  // 1/25 gives 5000·8·25/1000 = 1000 kbit/s.
  std::fprintf(file, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
               videoBytes / 1024.0, seconds, frameSizeBytes * 8.0 / timeBase / 1000.0,
               videoBytes * 8.0 / seconds / 1000.0);
  std::fprintf(file, "type= %c\n",
               av_get_picture_type_char(static_cast<AVPictureType>(ost.CodedPictureType)));
}

}  // namespace quorbel
