/*
 * Checks CreateOutput and the stream setup behind it, with a sample input opened first.
 * CreateOutput picks the output format from the name or the forced format and opens the file. It
 * adds one stream per media kind that the inputs supply and the format can take, each with an
 * encoder context filled from job.settings but not opened. Each new stream uses up the stream
 * settings, while recorded generic options carry over to later outputs, and private encoder and
 * muxer options wait in dictionaries for the open calls. Cases also cover failures that leave no
 * file or output, the 20-output limit, streams added to the last output, and deletion of empty
 * outputs when the job's state is released.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "binding/error_text.h"
#include "options/option_parser.h"
#include "options/record_options.h"
#include "quorbel/exceptions.h"
#include "setup/file_setup.h"
#include "setup/stream_setup.h"
#include "setup_test_util.h"
#include "test_job.h"

namespace quorbel {
namespace {

using testing::Sample;

// Shared helpers for the CreateOutput cases; output names come from Path() in the scratch folder.
class CreateOutputTest : public testing::ScratchFolderTest {
 protected:
  // A job with an input opened and the option text applied.
  void Open(TCustomFFmpeg& job, const std::string& input, const std::string& options = "") {
    ASSERT_TRUE(OpenInput(job, Sample(input))) << job.LastErrorText;
    ParseOptionText(job, options);
  }
  // Returns an empty string instead of null for a missing key, so EXPECT_STREQ compares text
  // rather than a null pointer.
  const char* Metadata(const AVDictionary* metadata, const char* key) {
    const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
    return entry != nullptr ? entry->value : "";
  }
};

// The mpeg4 and mp2 encoders are chosen by name, and qmax and ab are recorded generic options
// copied into the encoder contexts.
TEST_F(CreateOutputTest, CreatesTheFileWithAnEncoderStreamPerKind) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi", "vcodec=mpeg4\nacodec=mp2\nqmax=10\nab=128000");
  const std::string name = Path("out.avi");
  ASSERT_TRUE(CreateOutput(job, name)) << job.LastErrorText;
  EXPECT_TRUE(std::filesystem::exists(name));
  ASSERT_EQ(job.outputFiles.size(), 1u);
  const OutputFile& file = job.outputFiles[0];
  ASSERT_EQ(file.streams.size(), 2u);
  ASSERT_EQ(file.Context()->nb_streams, 2u);

  const OutputStream& video = file.streams[0];
  EXPECT_EQ(video.stream, file.Context()->streams[0]);
  EXPECT_FALSE(video.streamCopy);
  const AVCodecContext* v = video.encoder->Context();
  EXPECT_EQ(v->codec_type, AVMEDIA_TYPE_VIDEO);
  EXPECT_EQ(v->codec_id, AV_CODEC_ID_MPEG4);
  EXPECT_STREQ(v->codec->name, "mpeg4");
  EXPECT_EQ(v->width, 960);
  EXPECT_EQ(v->height, 400);
  EXPECT_EQ(v->pix_fmt, AV_PIX_FMT_YUV420P);
  // The time base is the inverse of the input's 24000/1001 frame rate.
  EXPECT_EQ(av_cmp_q(v->time_base, AVRational{1001, 24000}), 0);
  EXPECT_EQ(av_cmp_q(v->sample_aspect_ratio, AVRational{1, 1}), 0);
  EXPECT_EQ(v->qmax, 10);                                // recorded generic option
  EXPECT_EQ(v->flags & AV_CODEC_FLAG_GLOBAL_HEADER, 0);  // AVI wants none
  // The encoder is only configured here; it is opened later.
  EXPECT_FALSE(avcodec_is_open(video.encoder->Context()));

  const AVCodecContext* a = file.streams[1].encoder->Context();
  EXPECT_EQ(a->codec_id, AV_CODEC_ID_MP2);
  EXPECT_EQ(a->bit_rate, 128000);
  EXPECT_EQ(a->sample_rate, 48000);
  EXPECT_EQ(a->ch_layout.nb_channels, 2);
  EXPECT_EQ(a->sample_fmt, AV_SAMPLE_FMT_S16);
  EXPECT_EQ(av_cmp_q(a->time_base, AVRational{1, 48000}), 0);
  // max_delay is in microseconds: 700000 is 0.7 s.
  EXPECT_EQ(file.Context()->max_delay, 700000);

  // The stream settings were used up; the others stay for the next output.
  EXPECT_EQ(job.settings.videoCodecName, "");
  EXPECT_EQ(job.settings.audioCodecName, "");
  // The two names still recorded are qmax and ab.
  EXPECT_EQ(job.settings.recordedOptionNames.size(), 2u);
}

// Kinds appear in the order video, audio, subtitle. Each is made only when the input has it, no
// vn, an or sn turns it off, and either the format has a default codec for it or one was named.
TEST_F(CreateOutputTest, TheFormatAndTheInputsDecideTheKinds) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"), Sample("pcm_s16be.au"),
                               Sample("h264_dvbsub_eac3.ts"));
  const struct {
    const char* input;
    const char* output;
    const char* options;
    std::vector<AVMediaType> kinds;
  } cases[] = {
      {"mpeg4_mp3.avi", "out.wav", "", {AVMEDIA_TYPE_AUDIO}},  // no default video codec
      {"mpeg4_mp3.avi", "out.mkv", "", {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      {"pcm_s16be.au", "out.mp4", "", {AVMEDIA_TYPE_AUDIO}},  // the input has no video
      {"mpeg4_mp3.avi", "out.mkv", "vn", {AVMEDIA_TYPE_AUDIO}},
      {"mpeg4_mp3.avi", "out.mkv", "an", {AVMEDIA_TYPE_VIDEO}},
      {"h264_dvbsub_eac3.ts",
       "out.mkv",
       "vcodec=copy\nacodec=copy\nscodec=copy",
       {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO, AVMEDIA_TYPE_SUBTITLE}},
      {"h264_dvbsub_eac3.ts",
       "out.mkv",
       "vcodec=copy\nacodec=copy\nscodec=copy\nsn",
       {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      // Matroska's own subtitle codec is text: picture subtitles cannot become it.
      {"h264_dvbsub_eac3.ts",
       "out.mkv",
       "vcodec=copy\nacodec=copy",
       {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}},
      {"h264_dvbsub_eac3.ts", "out.mkv", "vn\nan\nscodec=dvdsub", {AVMEDIA_TYPE_SUBTITLE}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " -> " + c.output + " " + c.options);
    TCustomFFmpeg job;
    Open(job, c.input, c.options);
    ASSERT_TRUE(CreateOutput(job, Path(c.output))) << job.LastErrorText;
    std::vector<AVMediaType> kinds;
    for (const OutputStream& stream : job.outputFiles[0].streams)
      kinds.push_back(stream.encoder->Context()->codec_type);
    EXPECT_EQ(kinds, c.kinds);
  }
}

// With vcodec=copy the s option has no effect, so the width stays 0, yet vtag still sets the codec
// tag and no encoder options are kept. The audio stream is still encoded.
TEST_F(CreateOutputTest, ACopiedVideoStreamTakesNoPictureSettings) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi", "vcodec=copy\ns=320x240\nvtag=XVID");
  ASSERT_TRUE(CreateOutput(job, Path("out.avi"))) << job.LastErrorText;
  const OutputStream& video = job.outputFiles[0].streams[0];
  EXPECT_TRUE(video.streamCopy);
  EXPECT_EQ(video.encoder->Context()->width, 0);
  // MKTAG packs the four characters into the integer tag the encoder context holds.
  EXPECT_EQ(video.encoder->Context()->codec_tag, MKTAG('X', 'V', 'I', 'D'));
  EXPECT_FALSE(video.encoderOptions);
  EXPECT_FALSE(job.outputFiles[0].streams[1].streamCopy);
}

// A %s in a message stands for the output path and is filled in below. After every failure no
// output is listed, no file exists and the forced format is cleared.
TEST_F(CreateOutputTest, FailuresLeaveTheReasonAndNoOutput) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  const struct {
    const char* options;
    std::string output;
    std::string message;
  } cases[] = {
      {"", "out.nosuchextension", "Unable to find a suitable output format for '%s'"},
      {"", "/nonexistent/folder/out.avi", "Could not open '%s'"},
      {"vcodec=nosuch", "out.avi", "new_video_stream fail: Unknown encoder 'nosuch'"},
      {"vcodec=mp2", "out.avi", "new_video_stream fail: Invalid encoder type 'mp2'"},
      {"acodec=mpeg4", "out.avi", "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
      {"rc_override=10,x", "out.avi", "new_video_stream fail: error parsing rc_override"},
      {"f=image2", "still.jpg", LibraryErrorText("%s", AVERROR(EDOM))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    TCustomFFmpeg job;
    Open(job, "mpeg4_mp3.avi", c.options);
    // Absolute paths are used as given; any other name goes into the scratch folder.
    const std::string output = c.output[0] == '/' ? c.output : Path(c.output);
    EXPECT_FALSE(CreateOutput(job, output));
    std::string message = c.message;
    // Only the first %s is replaced, and no message here has more than one.
    if (const size_t at = message.find("%s"); at != std::string::npos) message.replace(at, 2, output);
    EXPECT_EQ(job.LastErrorText, message);
    EXPECT_TRUE(job.outputFiles.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(job.settings.forcedOutputFormat, nullptr);
  }
}

// A name with a %03d number pattern lets image2 be chosen from the .jpg extension, whereas forcing
// image2 onto a plain still.jpg fails in the cases above.
TEST_F(CreateOutputTest, ImageSequencesNeedANumberPattern) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi");
  EXPECT_TRUE(CreateOutput(job, Path("frame%03d.jpg"))) << job.LastErrorText;
  EXPECT_EQ(job.outputFiles[0].Context()->oformat->name, std::string("image2"));
}

// The intra matrix holds 1 to 64, so its last entry must be 64.
TEST_F(CreateOutputTest, VideoEncoderSettings) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  std::string matrix;
  for (int i = 0; i < 64; ++i) matrix += std::to_string(i + 1) + ",";
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi",
       "vcodec=mpeg1video\nr=23\npix_fmt=yuv422p\ns=352x288\npadtop=16\npadleft=8\naspect=4:3\nqscale="
       "3\nintra\n"
       "psnr\npass=2\ndc=9\nbufsize=300000\nrc_override=0,10,4/20,30,-50\nintra_matrix=" +
           matrix);
  ASSERT_TRUE(CreateOutput(job, Path("out.mpg"))) << job.LastErrorText;
  const OutputStream& video = job.outputFiles[0].streams[0];
  const AVCodecContext* v = video.encoder->Context();
  EXPECT_EQ(av_cmp_q(v->time_base, AVRational{1001, 24000}), 0);  // nearest supported rate to 23
  EXPECT_EQ(v->pix_fmt, AV_PIX_FMT_YUV420P);                      // the encoder's first format
  // Padding adds to the scaled size: 352 + padleft 8 = 360 and 288 + padtop 16 = 304.
  EXPECT_EQ(v->width, 360);
  EXPECT_EQ(v->height, 304);
  // 304 x 4/3 / 360 = 1.1259..., in terms up to 255.
  EXPECT_EQ(av_cmp_q(v->sample_aspect_ratio, AVRational{152, 135}), 0);
  // intra leaves a GOP size of 0, so every frame is a key frame.
  EXPECT_EQ(v->gop_size, 0);
  EXPECT_TRUE(v->flags & AV_CODEC_FLAG_QSCALE);
  // qscale 3 is stored in lambda units: 3 × FF_QP2LAMBDA (118) = 354, held both as global quality
  // and as the stream's quality.
  EXPECT_EQ(v->global_quality, 354);
  EXPECT_FLOAT_EQ(video.quality, 354.0f);
  EXPECT_TRUE(v->flags & AV_CODEC_FLAG_PSNR);
  EXPECT_TRUE(v->flags & AV_CODEC_FLAG_PASS2);
  EXPECT_FALSE(v->flags & AV_CODEC_FLAG_PASS1);
  // dc=9 is stored as the precision minus 8.
  EXPECT_EQ(v->intra_dc_precision, 1);
  // The initial buffer occupancy is three quarters of bufsize: 300000 × 3/4 = 225000.
  EXPECT_EQ(v->rc_initial_buffer_occupancy, 225000);
  ASSERT_NE(v->intra_matrix, nullptr);
  EXPECT_EQ(v->intra_matrix[63], 64);
  EXPECT_EQ(v->inter_matrix, nullptr);
  // 0,10,4/20,30,-50 gives two entries. A positive third number is a qscale with quality factor 1;
  // a negative one is a factor in percent, so -50 gives qscale 0 and factor 0.5.
  ASSERT_EQ(v->rc_override_count, 2);
  EXPECT_EQ(v->rc_override[0].start_frame, 0);
  EXPECT_EQ(v->rc_override[0].end_frame, 10);
  EXPECT_EQ(v->rc_override[0].qscale, 4);
  EXPECT_FLOAT_EQ(v->rc_override[0].quality_factor, 1.0f);
  EXPECT_EQ(v->rc_override[1].start_frame, 20);
  EXPECT_EQ(v->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(v->rc_override[1].quality_factor, 0.5f);
}

// ParseRcOverride splits on '/' into start,end,q triples. A trailing empty q, or ';' separators
// with a non-number q, still count as one entry. A missing third part, an empty triple after '/'
// or a non-number start throws.
TEST_F(CreateOutputTest, RateControlOverrides) {
  const struct {
    const char* text;
    size_t count;
    bool fails;
  } cases[] = {
      {"0,10,2", 1, false}, {"0,10,2/5,6,7/8,9,-10", 3, false},
      {"0,10,", 1, false},  {"0;10;x", 1, false},
      {"0,10", 0, true},    {"0,10,2/", 0, true},
      {"a,1,2", 0, true},   {"0", 0, true},
      {"0,", 0, true},      {"0,10,2/x", 0, true},
  };
  for (const auto& c : cases) {
    if (c.fails) {
      EXPECT_THROW(ParseRcOverride(c.text), FFMpegException) << c.text;
    } else {
      EXPECT_EQ(ParseRcOverride(c.text).size(), c.count) << c.text;
    }
  }
}

// Metadata options go into the file's dictionary under library keys: author becomes artist, year
// becomes date, and the timestamp becomes creation_time with microseconds.
TEST_F(CreateOutputTest, HeadersLanguagesAndMetadata) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi",
       "alang=english\ntitle=A title\nauthor=Someone\ncomment=Note\ngenre=Jazz\nalbum=Album\n"
       "copyright=Me\ntimestamp=2008-05-01 12:00:00Z");
  // year and track are set on the settings directly instead of through option text.
  job.settings.year = 2008;
  job.settings.track = 3;
  ASSERT_TRUE(CreateOutput(job, Path("out.mp4"))) << job.LastErrorText;
  const OutputFile& file = job.outputFiles[0];
  // MP4 asks for global headers.
  EXPECT_TRUE(file.streams[0].encoder->Context()->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  EXPECT_TRUE(file.streams[1].encoder->Context()->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  // alang=english is stored as the three-letter code eng, and the language setting is cleared once
  // it has been used.
  EXPECT_STREQ(Metadata(file.streams[1].stream->metadata, "language"), "eng");
  EXPECT_EQ(job.settings.audioLanguage, "");
  const AVDictionary* metadata = file.Context()->metadata;
  EXPECT_STREQ(Metadata(metadata, "title"), "A title");
  EXPECT_STREQ(Metadata(metadata, "artist"), "Someone");
  EXPECT_STREQ(Metadata(metadata, "comment"), "Note");
  EXPECT_STREQ(Metadata(metadata, "genre"), "Jazz");
  EXPECT_STREQ(Metadata(metadata, "album"), "Album");
  EXPECT_STREQ(Metadata(metadata, "copyright"), "Me");
  EXPECT_STREQ(Metadata(metadata, "date"), "2008");
  EXPECT_STREQ(Metadata(metadata, "track"), "3");
  EXPECT_STREQ(Metadata(metadata, "creation_time"), "2008-05-01T12:00:00.000000Z");

  // vglobal=2 replaces the global-header flag with AV_CODEC_FLAG2_LOCAL_HEADER on the video
  // encoder, even in MP4.
  TCustomFFmpeg local;
  Open(local, "mpeg4_mp3.avi", "vglobal=2");
  ASSERT_TRUE(CreateOutput(local, Path("local.mp4"))) << local.LastErrorText;
  const AVCodecContext* v = local.outputFiles[0].streams[0].encoder->Context();
  EXPECT_FALSE(v->flags & AV_CODEC_FLAG_GLOBAL_HEADER);
  EXPECT_TRUE(v->flags2 & AV_CODEC_FLAG2_LOCAL_HEADER);
}

// Options that no generic field takes are held until the encoder or muxer is opened. preset goes
// with the libx264 stream only, movflags goes to the muxer, and loop_output is not kept for MP4.
TEST_F(CreateOutputTest, PrivateOptionsWaitForTheOpenCalls) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi", "vcodec=libx264\npreset=slow\nmovflags=+faststart\nloop_output=0");
  ASSERT_TRUE(CreateOutput(job, Path("out.mp4"))) << job.LastErrorText;
  const OutputFile& file = job.outputFiles[0];
  EXPECT_STREQ(Metadata(file.streams[0].encoderOptions.get(), "preset"), "slow");
  EXPECT_FALSE(file.streams[1].encoderOptions);
  EXPECT_STREQ(Metadata(file.muxerOptions.get(), "movflags"), "+faststart");
  EXPECT_EQ(av_dict_count(file.muxerOptions.get()), 1);  // mp4 has no preload or loop

  // target=vcd forces the vcd muxer, puts muxrate and preload in its options and sets the packet
  // size. It also picks mpeg1video at 352 wide and 44100 Hz audio.
  TCustomFFmpeg vcd;
  Open(vcd, "mpeg4_mp3.avi", "target=vcd");
  ASSERT_TRUE(CreateOutput(vcd, Path("out.mpg"))) << vcd.LastErrorText;
  const OutputFile& mpeg = vcd.outputFiles[0];
  EXPECT_STREQ(mpeg.Context()->oformat->name, "vcd");
  EXPECT_STREQ(Metadata(mpeg.muxerOptions.get(), "muxrate"), "1411200");
  EXPECT_STREQ(Metadata(mpeg.muxerOptions.get(), "preload"), "440000");
  EXPECT_EQ(mpeg.Context()->packet_size, 2324u);
  EXPECT_STREQ(mpeg.streams[0].encoder->Context()->codec->name, "mpeg1video");
  EXPECT_EQ(mpeg.streams[0].encoder->Context()->width, 352);
  EXPECT_EQ(mpeg.streams[1].encoder->Context()->sample_rate, 44100);
}

// With video and audio off, only the subtitle stream is made, and the flags option reaches its
// encoder; the language setting is cleared after use.
TEST_F(CreateOutputTest, SubtitleStreamsTakeTheRecordedSubtitleOptions) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("h264_dvbsub_eac3.ts"));
  TCustomFFmpeg job;
  Open(job, "h264_dvbsub_eac3.ts", "vn\nan\nscodec=dvdsub\nslang=ger\nflags=+bitexact");
  ASSERT_TRUE(CreateOutput(job, Path("out.mkv"))) << job.LastErrorText;
  const OutputStream& subtitle = job.outputFiles[0].streams.at(0);
  EXPECT_EQ(subtitle.encoder->Context()->codec_id, AV_CODEC_ID_DVD_SUBTITLE);
  EXPECT_STREQ(Metadata(subtitle.stream->metadata, "language"), "ger");
  EXPECT_TRUE(subtitle.encoder->Context()->flags & AV_CODEC_FLAG_BITEXACT);
  EXPECT_EQ(job.settings.subtitleLanguage, "");
}

// An SRT file written on the spot serves as a text-subtitle input, so no sample is needed;
// Matroska's default subtitle codec gives ASS with an encoder found.
TEST_F(CreateOutputTest, TextSubtitlesGetTheFormatsSubtitleCodec) {
  const std::string subtitles = Path("captions.srt");
  std::ofstream(subtitles)
      << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n2\n00:00:01,500 --> 00:00:02,000\nBye\n";
  TCustomFFmpeg job;
  ASSERT_TRUE(OpenInput(job, subtitles)) << job.LastErrorText;
  ASSERT_TRUE(CreateOutput(job, Path("out.mkv"))) << job.LastErrorText;
  ASSERT_EQ(job.outputFiles[0].streams.size(), 1u);
  const AVCodecContext* encoder = job.outputFiles[0].streams[0].encoder->Context();
  EXPECT_EQ(encoder->codec_type, AVMEDIA_TYPE_SUBTITLE);
  EXPECT_EQ(encoder->codec_id, AV_CODEC_ID_ASS);
  ASSERT_NE(encoder->codec, nullptr);
}

// Options parsed after an output exists apply to the next one, and newaudio adds a stream to the
// last output created. second.mkv gets an mp2 French stream at index 1 and an ac3 German one at
// index 2, while first.mkv keeps two streams.
TEST_F(CreateOutputTest, NewStreamsGoToTheLastOutput) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi");
  ASSERT_TRUE(CreateOutput(job, Path("first.mkv"))) << job.LastErrorText;
  ParseOptionText(job, "acodec=mp2\nalang=fre");
  ASSERT_TRUE(CreateOutput(job, Path("second.mkv"))) << job.LastErrorText;
  ParseOptionText(job, "acodec=ac3\nalang=ger\nnewaudio");
  EXPECT_EQ(job.outputFiles[0].streams.size(), 2u);
  ASSERT_EQ(job.outputFiles[1].streams.size(), 3u);
  EXPECT_EQ(job.outputFiles[1].streams[2].stream->index, 2);
  EXPECT_EQ(job.outputFiles[1].streams[2].encoder->Context()->codec_id, AV_CODEC_ID_AC3);
  EXPECT_STREQ(Metadata(job.outputFiles[1].streams[1].stream->metadata, "language"), "fre");
  EXPECT_STREQ(Metadata(job.outputFiles[1].streams[2].stream->metadata, "language"), "ger");
  // A stream that cannot be made leaves the file as it was.
  EXPECT_THROW(ParseOptionText(job, "vcodec=nosuch\nnewvideo"), FFMpegException);
  EXPECT_EQ(job.outputFiles[1].streams.size(), 3u);
  // The failed stream is missing from the muxer context as well as from the list.
  EXPECT_EQ(job.outputFiles[1].Context()->nb_streams, 3u);
}

// The null format with the name '-' writes no file, and f is set again before each call; the 21st
// call fails with the limit's message.
TEST_F(CreateOutputTest, AJobHoldsTwentyOutputs) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("pcm_s16be.au"));
  TCustomFFmpeg job;
  Open(job, "pcm_s16be.au");
  for (int i = 0; i < 20; ++i) {
    HandleOption(job, "f", "null");
    ASSERT_TRUE(CreateOutput(job, "-")) << job.LastErrorText;
  }
  HandleOption(job, "f", "null");
  EXPECT_FALSE(CreateOutput(job, "-"));
  EXPECT_EQ(job.LastErrorText, "Too many output files (at most 20)");
}

// An input stream of media type 7, which is not among the kinds handled, makes CheckInputs throw,
// and CreateOutput reports it behind its own prefix.
TEST_F(CreateOutputTest, InputsOfUnknownKindFailTheCheck) {
  TCustomFFmpeg job;
  testing::AddFakeInput(job, {{static_cast<AVMediaType>(7), {0, 1}}});
  EXPECT_THROW(CheckInputs(job), FFMpegException);
  EXPECT_FALSE(CreateOutput(job, Path("out.mkv")));
  EXPECT_EQ(job.LastErrorText, "check_audio_video_sub_inputs fail: invalid codec_type of input file");
}

// ReleaseOptionState closes everything. An output with nothing written to it is deleted, one with
// bytes written keeps them, and both file lists end empty.
TEST_F(CreateOutputTest, ReleasingTheJobDeletesOutputsThatStayedEmpty) {
  QUORBEL_SKIP_WITHOUT_SAMPLES(Sample("mpeg4_mp3.avi"));
  TCustomFFmpeg job;
  Open(job, "mpeg4_mp3.avi");
  const std::string empty = Path("empty.mkv");
  const std::string written = Path("written.mkv");
  ASSERT_TRUE(CreateOutput(job, empty));
  ASSERT_TRUE(CreateOutput(job, written));
  avio_write(job.outputFiles[1].Context()->pb, reinterpret_cast<const unsigned char*>("data"), 4);
  job.ReleaseOptionState();
  EXPECT_FALSE(std::filesystem::exists(empty));
  EXPECT_EQ(std::filesystem::file_size(written), 4u);
  EXPECT_TRUE(job.outputFiles.empty());
  EXPECT_TRUE(job.inputFiles.empty());
}

}  // namespace
}  // namespace quorbel
