// Run setup: how sources are chosen, what copied and re-encoded streams are given, and every
// way setup can fail.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "pipeline/run_setup.h"
#include "pipeline_test_util.h"
#include "quorbel/fixtures.h"

namespace quorbel {
namespace {

using fixtures::Fixture;
using testing::PipelineJob;

// Each test gets a fresh temporary folder from PipelineTest; Prepare keeps a pointer to the run it
// prepared so Tables can read that run's tables afterwards.
class RunSetupTest : public testing::PipelineTest {
 protected:
  // PrepareRun on a new run of the configured job, which ends with the job.
  void Prepare(PipelineJob& run) {
    // NewRun replaces any earlier run of that job, so transcode_ points into the PipelineJob and
    // is only usable while that job lives.
    transcode_ = &run.NewRun();
    try {
      PrepareRun(*transcode_);
    } catch (const FFMpegException& error) {
      // FAIL returns from this helper only; callers wrap Prepare in ASSERT_NO_FATAL_FAILURE so the
      // test stops as well.
      FAIL() << error.what();
    }
  }
  // Precondition: Prepare has been called and its job still exists.
  RunTables& Tables() { return transcode_->tables; }

  // Not owned: the run belongs to the PipelineJob passed to Prepare.
  TranscodeRun* transcode_ = nullptr;  // the last prepared run
};

// Each case builds a whole job, runs it as the job runner does and compares the exception text;
// afterwards the job must not count as finished and the output path must not exist.
TEST_F(RunSetupTest, SetupFailuresEndTheRunAndLeaveNoOutputFile) {
  // Copying both streams keeps codec opening out of the way, so the failure comes from the mapping
  // or the option under test.
  const std::string copy = "vcodec=copy\nacodec=copy\n";
  const struct {
    Fixture input;
    const char* output;
    std::string options;
    // Optional change to the job made after input and output are added; null for most cases.
    std::function<void(TCustomFFmpeg&)> prepare;
    const char* message;
  } cases[] = {
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map=0:5\nmap=0:1", nullptr,
       "Could not find input stream #0.5"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map=1:0\nmap=0:1", nullptr,
       "Could not find input stream #1.0"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map=0:0\nmap=0:1:0:7", nullptr,
       "Could not find sync stream #0.7"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map=0:0", nullptr,
       "Number of stream maps must match number of output streams"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map=0:1\nmap=0:0", nullptr,
       "Codec type mismatch for mapping #0.1 -> #0.0"},
      {Fixture::kMpegTsDtsJump, "out.mkv", copy + "programid=7", nullptr,
       "Could not find input stream matching output stream #0.0"},
      {Fixture::kVideoOnly, "out.mp3", "", nullptr, "Output file does not contain any stream"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "vol=512", nullptr,
       "-acodec copy and -vol are incompatible (frames are not decoded)"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy,
       [](TCustomFFmpeg& job) {
         // Setting any hook callback, even one that does nothing, is enough for setup to demand
         // decoded video.
         job.CustomHookCallback = [](TCustomFFmpeg&, TBitmap&, int32_t, int64_t, bool&, bool&) {};
       },
       "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy, [](TCustomFFmpeg& job) { job.hooks.UsePluginHooks = true; },
       "-vcodec copy and -vhook are incompatible (frames are not decoded)"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map_meta_data=1:0", nullptr,
       "Invalid output file index 1 map_meta_data(1,0)"},
      {Fixture::kAviMpeg4Mp3, "out.mkv", copy + "map_meta_data=0:3", nullptr,
       "Invalid input file index 3 map_meta_data(0,3)"},
      // MP4 has no place for WMV2 pictures: the header is refused and the file stays empty.
      {Fixture::kAsfWmv2Wmav2, "out.mp4", copy, nullptr,
       "Could not write header for output file #0 (incorrect codec parameters ?)"},
  };
  for (const auto& c : cases) {
    // Labels any failure in this iteration with the expected message.
    SCOPED_TRACE(c.message);
    // A new job per case keeps the options and files of one case out of the next.
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(c.input)));
    ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path(c.output), c.options));
    if (c.prepare) c.prepare(run.job);
    // Run returns the caught exception text, so an empty string here would mean setup succeeded.
    EXPECT_EQ(run.Run(), c.message);
    // Run passes a non-empty failure to End; the job must then not report itself finished.
    EXPECT_FALSE(run.job.state.Finished());
    EXPECT_FALSE(std::filesystem::exists(Path(c.output)));
  }
}

// Two inputs fill the input table in file order: AVI video 0, AVI audio 1, then the video-only
// file's stream 2. The first video and audio outputs take 0 and 1; the added video takes 2, the
// first unclaimed video; the added audio finds no unclaimed audio and falls back to the last audio
// stream, 1.
TEST_F(RunSetupTest, SourcesAreTheFirstUnclaimedStreamOfTheirKindElseTheLast) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));  // table 0 video, 1 audio
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kVideoOnly)));    // table 2 video
  ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mkv"), "vcodec=copy\nacodec=copy"));
  // Parsed after AddOutput, so newvideo and newaudio add a second video and audio stream to that
  // output, giving four.
  ParseOptionText(run.job, "vcodec=copy\nnewvideo\nacodec=copy\nnewaudio");
  ASSERT_NO_FATAL_FAILURE(Prepare(run));
  ASSERT_EQ(Tables().OutputStreams.size(), 4u);
  const int expected[] = {0, 1, 2, 1};  // video, audio, second video, second audio: the same again
  for (size_t n = 0; n < 4; ++n) {
    EXPECT_EQ(Tables().OutputStreams[n]->SourceIndex, expected[n]) << n;
    // With no map given, each output's sync stream is its source stream.
    EXPECT_EQ(Tables().OutputStreams[n]->SyncStream,
              Tables().InputStreams[static_cast<size_t>(expected[n])].get());
  }
  // Input file 1's streams start at table index 2 because file 0 contributes two.
  EXPECT_EQ(Tables().InputFiles[1].FirstStream, 2);
  // Every input stream feeds an output here, so none is marked to be discarded.
  for (const auto& ist : Tables().InputStreams) EXPECT_FALSE(ist->Discard);
}

// Stream copy takes the codec parameters and time base from the source and opens no codec on
// either side.
TEST_F(RunSetupTest, CopiedStreamsTakeTheSourcesParameters) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mp4"), "vcodec=copy\nacodec=copy"));
  ASSERT_NO_FATAL_FAILURE(Prepare(run));
  const AVStream* inputVideo = Tables().InputStreams[0]->Stream;
  const AVCodecParameters* video = Tables().OutputStreams[0]->Stream->codecpar;
  const AVCodecParameters* audio = Tables().OutputStreams[1]->Stream->codecpar;
  EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG4);
  EXPECT_EQ(video->width, 160);
  EXPECT_EQ(video->height, 120);
  EXPECT_EQ(audio->codec_id, AV_CODEC_ID_MP3);
  EXPECT_EQ(audio->sample_rate, 44100);
  // MP4 has its own tag for MPEG-4 video: the AVI FourCC is left for the multiplexer to replace.
  EXPECT_NE(inputVideo->codecpar->codec_tag, 0u);
  EXPECT_EQ(video->codec_tag, 0u);
  // A copied stream keeps the source stream's time base.
  EXPECT_EQ(av_cmp_q(Tables().OutputStreams[0]->Stream->time_base, inputVideo->time_base), 0);
  EXPECT_FALSE(Tables().OutputStreams[0]->EncodingNeeded);
  EXPECT_FALSE(Tables().InputStreams[0]->DecodingNeeded);
  // With everything copied, neither an encoder nor a decoder is opened.
  for (const OutputStream& output : run.job.outputFiles[0].streams) EXPECT_FALSE(output.encoder->IsOpen());
  for (const InputStream& input : run.job.inputFiles[0].streams) EXPECT_FALSE(input.decoder->IsOpen());
}

// The transport stream's 1/90000 time base is finer than its codecs' 1/25 (video) and 1/48000
// (audio), so the AVI output streams take the codec time bases.
TEST_F(RunSetupTest, ACoarseCodecTimeBaseReplacesAFineStreamTimeBase) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kMpegTsDtsJump)));  // 1/90000
  ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.avi"), "vcodec=copy\nacodec=copy"));
  ASSERT_NO_FATAL_FAILURE(Prepare(run));
  EXPECT_EQ(av_cmp_q(Tables().OutputStreams[0]->Stream->time_base, AVRational{1, 25}), 0);
  EXPECT_EQ(av_cmp_q(Tables().OutputStreams[1]->Stream->time_base, AVRational{1, 48000}), 0);
}

// Re-encoding decides per option set whether to scale, crop or pad: a size change prepares the
// scaler, crop alone needs no temporary picture, while padding or scaling does.
TEST_F(RunSetupTest, VideoEncodingDecidesCropPadAndRescale) {
  const struct {
    const char* options;
    bool resample, crop, pad, picture;
    int cropLeft, padTop;
  } cases[] = {
      {"s=640x480", true, false, false, true, 0, 0},
      {"cropleft=8\ncropright=8", false, true, false, false, 8, 0},
      {"padtop=16\npadbottom=16", false, false, true, true, 0, 16},
      {"cropleft=8\npadtop=16\npadbottom=16\ns=320x240", true, true, true, true, 8, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kPal720x576)));
    ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.avi"), std::string("an\nvcodec=mpeg4\n") + c.options));
    ASSERT_NO_FATAL_FAILURE(Prepare(run));
    const TOutputStreamState& ost = *Tables().OutputStreams[0];
    EXPECT_TRUE(ost.EncodingNeeded);
    EXPECT_TRUE(Tables().InputStreams[0]->DecodingNeeded);
    EXPECT_EQ(ost.VideoResample, c.resample);
    EXPECT_EQ(ost.Scaler.IsPrepared(), c.resample);
    EXPECT_EQ(ost.VideoCrop, c.crop);
    EXPECT_EQ(ost.CropLeftBand, c.cropLeft);
    EXPECT_EQ(ost.VideoPad, c.pad);
    EXPECT_EQ(ost.PadTopBand, c.padTop);
    EXPECT_EQ(ost.TempPicture != nullptr, c.picture);
    if (c.resample) {
      // ResampleHeight is the source's 576 lines in both scaling cases; the only crop here is
      // horizontal.
      EXPECT_EQ(ost.ResampleHeight, 576);
    }
    // Encoder and decoder are open until the run ends.
    EXPECT_TRUE(run.job.outputFiles[0].streams[0].encoder->IsOpen());
    EXPECT_TRUE(run.job.inputFiles[0].streams[0].decoder->IsOpen());
    // Destroying the run closes the codecs PrepareRun opened while the job and its files still
    // exist.
    run.transcode.reset();
    EXPECT_FALSE(run.job.outputFiles[0].streams[0].encoder->IsOpen());
    EXPECT_FALSE(run.job.inputFiles[0].streams[0].decoder->IsOpen());
  }
}

// Source is 44100 Hz stereo re-encoded to mp2 with video dropped: a new sample rate or async drift
// correction turns resampling on, ac=1 only changes the encoder's channel count, and a FIFO is set
// up in every case.
TEST_F(RunSetupTest, AudioEncodingDecidesResamplingAndTheEncodersChannels) {
  const struct {
    const char* options;
    bool resample;
    int channels;
  } cases[] = {
      {"", false, 2},
      {"async=2", true, 2},  // drift compensation stretches through the resampler
      {"ar=48000", true, 2},
      {"ac=1", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));  // 44100 Hz stereo
    ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mkv"), std::string("vn\nacodec=mp2\n") + c.options));
    ASSERT_NO_FATAL_FAILURE(Prepare(run));
    const TOutputStreamState& ost = *Tables().OutputStreams[0];
    EXPECT_EQ(ost.AudioResample, c.resample);
    EXPECT_NE(ost.AudioFifo, nullptr);
    EXPECT_EQ(ost.Encoder()->ch_layout.nb_channels, c.channels);
    EXPECT_TRUE(Tables().InputStreams[1]->DecodingNeeded);
    // With vn the input video (table 0) is not decoded, only the audio (table 1).
    EXPECT_FALSE(Tables().InputStreams[0]->DecodingNeeded);
  }
}

// Pass logs are named prefix-N.log, N being the output stream's position: the two encoded video
// streams at 0 and 2 get one, the copied audio at 1 does not.
TEST_F(RunSetupTest, TwoPassStatisticsFilesAreNamedByOutputStreamPosition) {
  const std::string prefix = Path("stats");
  {
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
    ASSERT_NO_FATAL_FAILURE(
        run.AddOutput(Path("out.mkv"), "vcodec=mpeg4\nacodec=copy\npass=1\npasslogfile=" + prefix));
    ParseOptionText(run.job, "vcodec=mpeg4\nnewvideo");
    ASSERT_NO_FATAL_FAILURE(Prepare(run));
    EXPECT_NE(Tables().OutputStreams[0]->PassLogFile, nullptr);
    EXPECT_EQ(Tables().OutputStreams[1]->PassLogFile, nullptr);
    EXPECT_NE(Tables().OutputStreams[2]->PassLogFile, nullptr);
  }
  // Checked after the block, once the run and its log files have been closed by the job's
  // destruction.
  EXPECT_TRUE(std::filesystem::exists(prefix + "-0.log"));
  EXPECT_FALSE(std::filesystem::exists(prefix + "-1.log"));
  EXPECT_TRUE(std::filesystem::exists(prefix + "-2.log"));

  // Pass 2 hands the whole file to the encoder.
  std::ofstream(prefix + "-0.log") << "in:0 out:0 type:1 q:2;\n";
  {
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
    ASSERT_NO_FATAL_FAILURE(
        run.AddOutput(Path("out.mkv"), "vcodec=mpeg4\nan\npass=2\npasslogfile=" + prefix));
    // Setup is driven step by step and stops after ConfigureStreams, which is enough for the
    // pass-2 log to reach the encoder context.
    TranscodeRun& transcode = run.NewRun();
    BuildInputTables(transcode);
    BuildOutputTable(transcode);
    ConfigureStreams(transcode);
    ASSERT_NE(run.job.outputFiles[0].streams[0].encoder->Context()->stats_in, nullptr);
    // stats_in holds the log file's text unchanged.
    EXPECT_STREQ(run.job.outputFiles[0].streams[0].encoder->Context()->stats_in, "in:0 out:0 type:1 q:2;\n");
  }
  // Pass 2 with no log file fails with "creat open fail"; pass 1 into a folder that does not exist
  // fails with "creat file fail".
  PipelineJob missing;
  ASSERT_NO_FATAL_FAILURE(missing.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  ASSERT_NO_FATAL_FAILURE(
      missing.AddOutput(Path("out.mkv"), "vcodec=mpeg4\nan\npass=2\npasslogfile=" + Path("none")));
  EXPECT_EQ(missing.Run(), "creat open fail: " + Path("none") + "-0.log");
  // The same job object is reused for the second failure after ResetOptionState.
  missing.job.ResetOptionState();
  ASSERT_NO_FATAL_FAILURE(missing.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  ASSERT_NO_FATAL_FAILURE(
      missing.AddOutput(Path("out.mkv"), "vcodec=mpeg4\nan\npass=1\npasslogfile=" + Path("none/stats")));
  EXPECT_EQ(missing.Run(), "creat file fail: " + Path("none/stats") + "-0.log");
}

// A 1920x1080 picture sets the encode buffer to 1920 x 1080 x 4 = 8294400 bytes.
TEST_F(RunSetupTest, LargePicturesRaiseTheEncodeBuffer) {
  PipelineJob run;
  ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
  ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mkv"), "an\nvcodec=mpeg4\ns=1920x1080"));
  ASSERT_NO_FATAL_FAILURE(Prepare(run));
  EXPECT_EQ(transcode_->state.EncodeBufferSize, 8294400);
  EXPECT_NE(transcode_->state.EncodeBuffer, nullptr);
}

// The codecs opened before the failure are closed as the run ends, before the job's files (their
// containers) are released.
TEST_F(RunSetupTest, CodecsThatCannotOpenFailTheRunWhichClosesTheOnesItOpened) {
  // A codec the libraries only decode (for an output), and a stream of no codec (for an input).
  const FormatContextPtr spareFile(avformat_alloc_context());
  // A stream of audio type with no codec id, in a container of its own, to build a decoder that
  // has no codec.
  AVStream* unknown = avformat_new_stream(spareFile.get(), nullptr);
  unknown->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  // An encoder object for WMA Pro, which the libraries only decode; its sample format, rate and
  // layout are filled so the failure comes from the missing encoder.
  media::Encoder decodedOnly(nullptr, AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_WMAPRO);
  decodedOnly.Context()->sample_fmt = AV_SAMPLE_FMT_FLTP;
  decodedOnly.Context()->sample_rate = 44100;
  av_channel_layout_default(&decodedOnly.Context()->ch_layout, 2);
  media::Decoder noDecoder(*unknown, nullptr);
  const struct {
    std::function<void(TCustomFFmpeg&)> breakCodec;
    const char* message;
  } cases[] = {
      {[&](TCustomFFmpeg& job) { job.outputFiles[0].streams[1].encoder = &decodedOnly; },
       "Unsupported codec for output stream #0.1"},
      {[](TCustomFFmpeg& job) { job.outputFiles[0].streams[1].encoder->Context()->sample_rate = 0; },
       "Error while opening codec for output stream #0.1 - maybe incorrect parameters such as bit_rate, "
       "rate, "
       "width or height"},
      {[&](TCustomFFmpeg& job) { job.inputFiles[0].streams[1].decoder = &noDecoder; },
       "Unsupported codec (id=0) for input stream #0.1"},
      {[](TCustomFFmpeg& job) { job.inputFiles[0].streams[1].decoder->Context()->sample_rate = -1; },
       "Error while opening codec for input stream #0.1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kAviMpeg4Mp3)));
    ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mkv"), "vcodec=mpeg4\nacodec=mp2"));
    c.breakCodec(run.job);
    try {
      // Transcode is called directly instead of Run so the codec state can be checked before the
      // job's files are released.
      Transcode(run.job);
      ADD_FAILURE() << "the run did not fail";
    } catch (const FFMpegException& error) {
      EXPECT_EQ(error.what(), std::string(c.message));
    }
    // Every encoder and decoder is closed after the failure, including any opened before the
    // failing one.
    for (const OutputStream& output : run.job.outputFiles[0].streams) EXPECT_FALSE(output.encoder->IsOpen());
    for (const InputStream& input : run.job.inputFiles[0].streams) EXPECT_FALSE(input.decoder->IsOpen());
    // Released by hand since Run is not used; afterwards the job holds no output file and out.mkv
    // does not exist.
    run.job.ReleaseOptionState();
    EXPECT_TRUE(run.job.outputFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(Path("out.mkv")));
  }
}

// A job whose only output is RTP logs its session description once, as a single "SDP: " line
// holding the audio media line without a trailing newline; adding a file output means no
// description is logged.
TEST_F(RunSetupTest, RtpOutputsAloneLogTheirSessionDescription) {
  for (const bool withFile : {false, true}) {
    SCOPED_TRACE(withFile ? "with a file output" : "rtp only");
    PipelineJob run;
    ASSERT_NO_FATAL_FAILURE(run.AddInput(fixtures::Path(Fixture::kMp3Only)));
    ASSERT_NO_FATAL_FAILURE(run.AddOutput("rtp://127.0.0.1:41234", "f=rtp\nacodec=copy"));
    if (withFile) {
      ASSERT_NO_FATAL_FAILURE(run.AddOutput(Path("out.mkv"), "acodec=copy"));
    }
    // A short recording time keeps the run brief; the run must succeed.
    ParseOptionText(run.job, "t=0.2");
    ASSERT_EQ(run.Run(), "");
    int descriptions = 0;
    for (const std::string& line : run.lines) {
      if (!line.starts_with("SDP: ")) continue;
      ++descriptions;
      EXPECT_NE(line.find("m=audio"), std::string::npos) << line;
      EXPECT_NE(line.back(), '\n');
    }
    EXPECT_EQ(descriptions, withFile ? 0 : 1);
  }
}

}  // namespace
}  // namespace quorbel
