// quorbel-play FILE [--json] [--null-video] [--null-audio] [--seconds S] [--start S] [--size WxH]
#include <QCoreApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "device_renderers.h"
#include "play_run.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The preview pane's picture area in the window at its first size: frames are scaled and
// converted for it as the window would.
constexpr QSize kPaneArea(164, 144);

// Printed on stdout for --help, and on stderr after the parser's message when the arguments are
// bad.
constexpr char kUsage[] =
    "Usage: quorbel-play FILE [--json] [--null-video] [--null-audio] [--seconds S] [--start S]\n"
    "                         [--size WxH]\n"
    "Plays FILE through the preview's filter graph (the registered splitter, else the libraries'\n"
    "demuxers; decoders; renderers timed by the reference clock) and reports the graph's filters,\n"
    "per stream the frames or sample blocks rendered, dropped and late, the largest distance\n"
    "between a video frame's presentation and the clock, the seconds played, and where in the\n"
    "file the first picture shown lies.\n"
    "Video is converted into an offscreen picture of the preview pane's size, as the window shows\n"
    "it; audio plays on the default sound device, whose clock then times the graph. Without a\n"
    "sound device the audio goes to a null renderer and the system clock times the graph.\n"
    "\n"
    "  --json         one JSON object instead of text\n"
    "  --null-video   video into a null renderer (decoded, not converted)\n"
    "  --null-audio   audio into a null renderer, timed by the system clock\n"
    "  --seconds S    stop after S seconds of playback\n"
    "  --start S      start S seconds into the file (the picture that holds that point first)\n"
    "  --size WxH     render the picture into a W x H area instead of the pane's\n"
    "\n"
    "The registry of splitters is $QUORBEL_REGISTRY, else ~/.local/share/quorbel/registry.\n"
    "Exit status: 0 played, 1 the file cannot be played, 2 bad usage.\n";

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // --help or -h anywhere wins before parsing, even beside arguments the parser would reject.
  for (const std::string& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  quorbel::playtool::PlayOptions options;
  std::string error;
  if (!quorbel::playtool::ParsePlayArguments(arguments, options, error)) {
    std::fprintf(stderr, "quorbel-play: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  // The libraries' complaints about damaged data would bury the report.
  av_log_set_level(AV_LOG_FATAL);
  // Qt's sound devices want an application object; the sink runs its own event loop.
  QCoreApplication application(argc, argv);
  // A positive width in the options picks that area. Otherwise the pane's 164 by 144 area is used.
  quorbel::renderers::OffscreenPicture pane(options.width > 0 ? QSize(options.width, options.height)
                                                              : kPaneArea);
  // --null-video passes no picture and --null-audio passes false. The usage text describes both as
  // sending those streams to null renderers.
  quorbel::renderers::DeviceRendererFactory renderers(options.nullVideo ? nullptr : &pane,
                                                      !options.nullAudio);
  const quorbel::playtool::PlayReport report =
      quorbel::playtool::RunPlay(options, quorbel::com::Registry::Default(), renderers);
  const std::string output =
      options.json ? quorbel::playtool::FormatJson(report) + "\n" : quorbel::playtool::FormatText(report);
  std::fputs(output.c_str(), stdout);
  // The report is printed even for a file that cannot be played. The error then goes to stderr
  // with exit status 1.
  if (!report.played) {
    std::fprintf(stderr, "quorbel-play: %s cannot be played\n", options.file.c_str());
    return 1;
  }
  return 0;
}
