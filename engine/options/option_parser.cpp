/*
 * Turns option text into calls on the job. ParseOptionText splits the text into lines and each
 * line into a name and a value at its first '='. HandleOption then looks the name up in kOptions:
 * the first matching entry runs its handler, and a name that matches no entry goes to
 * SetGenericOption. Every handler has the one Handler signature, so small templates bind an
 * OptionState field or a typed setter to it and convert the value text first. Exceptions from
 * handlers leave ParseOptionText unhandled, and lines applied before the failing one keep their
 * effect.
 */
#include "options/option_parser.h"

#include <string_view>

#include "base/text.h"
#include "options/generic_options.h"
#include "options/handlers.h"
#include "options/target_preset.h"
#include "quorbel/exceptions.h"
#include "setup/stream_setup.h"

namespace quorbel {

namespace {

using Handler = void (*)(TCustomFFmpeg& job, const std::string& name, const std::string& value);

// The name is a string_view so that kOptions can be constexpr, and it compares directly with the
// incoming std::string.
struct OptionEntry {
  std::string_view name;
  Handler handler;
};

// Accepts the name without passing it on as a generic option. The value is ignored and the name is
// logged at level 1.
void DoNothing(TCustomFFmpeg& job, const std::string& name, const std::string&) {
  job.Log(1, "Do nothing: option - " + name);
}

// Refuses the option with an FFMpegException whose text ends in the option's name, so the name
// never reaches SetGenericOption.
void NotSupported(TCustomFFmpeg&, const std::string& name, const std::string&) {
  throw FFMpegException("TODO: option - " + name);
}

// The value is never read, so "dump=0" sets packetDump to true just as "dump" does.
template <bool OptionState::*Field>
void SetFlag(TCustomFFmpeg& job, const std::string&, const std::string&) {
  job.settings.*Field = true;
}

// If StrToInt throws, nothing is assigned and the field keeps its earlier value.
template <int32_t OptionState::*Field>
void SetInteger(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  job.settings.*Field = StrToInt(value);
}

// The Named flag records that the value was given, not left to fit the encoder. ApplyOutputFields
// sets the same flags from its record's FitToEncoder. Both writes follow the conversion, so a
// value that does not convert changes neither.
template <int32_t OptionState::*Field, bool OptionState::*Named>
void SetNamedInteger(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  job.settings.*Field = StrToInt(value);
  job.settings.*Named = true;
}

// Goes through ToSingle, so text beyond float range throws ConversionError instead of being stored
// as an infinity.
template <float OptionState::*Field>
void SetReal(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  job.settings.*Field = ToSingle(value);
}

// Stores the value as it is, so an empty value clears the field, unlike SetMetadata.
template <std::string OptionState::*Field>
void SetText(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  job.settings.*Field = value;
}

// Metadata texts: an empty value keeps what was set before.
template <std::string OptionState::*Field>
void SetMetadata(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  if (!value.empty()) job.settings.*Field = value;
}

// The band is fixed by the table entry. SetCrop and SetPad ignore a negative size, so "croptop=-2"
// changes nothing.
template <Band band>
void Crop(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetCrop(job, band, StrToInt(value));
}

template <Band band>
void Pad(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetPad(job, band, StrToInt(value));
}

// The media type comes from the table entry, one instantiation each for vcodec, acodec and scodec.
template <AVMediaType type>
void Codec(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetCodecName(job, type, value);
}

template <AVMediaType type>
void Tag(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetCodecTag(job, type, value);
}

// The value is ignored. Each newvideo, newaudio or newsubtitle line adds one more stream to the
// last output.
template <AVMediaType type>
void NewStream(TCustomFFmpeg& job, const std::string&, const std::string&) {
  AddStreamToLastOutput(job, type);
}

// ByValue, ByInteger, ByReal and ByNameAndValue adapt setters of other signatures to Handler.
// ByInteger and ByReal convert the text first, so a conversion failure throws before the setter
// runs.
template <void (*Function)(TCustomFFmpeg&, const std::string&)>
void ByValue(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  Function(job, value);
}

template <void (*Function)(TCustomFFmpeg&, int32_t)>
void ByInteger(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  Function(job, StrToInt(value));
}

template <void (*Function)(TCustomFFmpeg&, double)>
void ByReal(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  Function(job, StrToFloat(value));
}

template <void (*Function)(TCustomFFmpeg&, const std::string&, const std::string&)>
void ByNameAndValue(TCustomFFmpeg& job, const std::string& name, const std::string& value) {
  Function(job, name, value);
}

// Read as 64 bits, so a limit beyond 2^31 bytes is kept whole.
void SetOutputSizeLimit(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  job.settings.outputSizeLimit = StrToInt64(value);
}

// Goes through SetVerbosity instead of writing a settings field.
void SetVerbosityOption(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  job.SetVerbosity(StrToInt(value));
}

// SetPadColor takes the number's low byte as red, the next as green and the next as blue.
void SetPadColorOption(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetPadColor(job, StrToInt(value));
}

void IntraMatrix(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetQuantMatrix(job, true, value);
}

void InterMatrix(TCustomFFmpeg& job, const std::string&, const std::string& value) {
  SetQuantMatrix(job, false, value);
}

// The value is ignored. "vstats" only switches the statistics on.
void Vstats(TCustomFFmpeg& job, const std::string&, const std::string&) {
  SetVstats(job);
}

using S = OptionState;

// In the order names are matched; a name that matches none is a generic option.
// "ar" and "ac" set the sample rate and channel settings that the audio stream is created with
// (a generic "ar"/"ac" would be overwritten by them when the stream is created).
constexpr OptionEntry kOptions[] = {
    {"L", DoNothing},
    {"h", DoNothing},
    {"version", DoNothing},
    {"formats", DoNothing},
    {"i", DoNothing},
    {"y", DoNothing},
    {"f", ByValue<SetInputOutputFormat>},
    {"map", ByValue<AddStreamMap>},
    {"map_meta_data", ByValue<AddMetaDataMap>},
    {"t", ByNameAndValue<SetRecordingTime>},
    {"fs", SetOutputSizeLimit},
    {"ss", ByNameAndValue<SetStartTime>},
    {"itsoffset", ByNameAndValue<SetInputTsOffset>},
    {"itsscale", ByValue<SetTimestampScale>},
    {"title", SetMetadata<&S::title>},
    {"author", SetMetadata<&S::author>},
    {"copyright", SetMetadata<&S::copyright>},
    {"comment", SetMetadata<&S::comment>},
    {"genre", SetMetadata<&S::genre>},
    {"album", SetMetadata<&S::album>},
    {"timestamp", ByNameAndValue<SetRecordTimestamp>},
    {"dframes", SetInteger<&S::maxDataFrames>},
    {"vframes", SetInteger<&S::maxVideoFrames>},
    {"aframes", SetInteger<&S::maxAudioFrames>},
    {"benchmark", DoNothing},
    {"dump", SetFlag<&S::packetDump>},
    {"hex", SetFlag<&S::hexDump>},
    {"re", SetFlag<&S::rateEmulation>},
    {"loop_input", SetFlag<&S::loopInput>},
    {"copyts", SetFlag<&S::copyTimestamps>},
    {"shortest", SetFlag<&S::shortest>},
    {"allstreams", SetFlag<&S::everyStream>},
    {"intra", SetFlag<&S::intraOnly>},
    {"vn", SetFlag<&S::videoDisable>},
    {"sameq", SetFlag<&S::sameQuality>},
    {"deinterlace", SetFlag<&S::deinterlace>},
    {"psnr", SetFlag<&S::doPsnr>},
    {"qphist", SetFlag<&S::qpHistogram>},
    {"an", SetFlag<&S::audioDisable>},
    {"sn", SetFlag<&S::subtitleDisable>},
    {"isync", SetFlag<&S::inputSync>},
    {"loop_output", SetInteger<&S::loopOutput>},
    {"vsync", SetInteger<&S::videoSyncMethod>},
    {"async", SetInteger<&S::audioSyncMethod>},
    {"vglobal", SetInteger<&S::videoGlobalHeader>},
    {"programid", SetInteger<&S::programId>},
    {"vdt", ByInteger<SetVideoDiscard>},
    {"top", SetInteger<&S::topFieldFirst>},
    {"dc", ByInteger<SetIntraDcPrecision>},
    {"vol", SetInteger<&S::audioVolume>},
    {"vc", SetInteger<&S::videoChannel>},
    {"ar", SetNamedInteger<&S::audioSampleRate, &S::audioSampleRateNamed>},
    {"ac", SetNamedInteger<&S::audioChannels, &S::audioChannelsNamed>},
    {"adrift_threshold", SetReal<&S::audioDriftThreshold>},
    {"dts_delta_threshold", SetReal<&S::dtsDeltaThreshold>},
    {"aq", ByValue<SetAudioQScale>},
    {"muxdelay", ByReal<SetMuxMaxDelay>},
    {"muxpreload", ByReal<SetMuxPreload>},
    {"v", SetVerbosityOption},
    {"target", ByValue<SetTargetOption>},
    {"threads", NotSupported},
    {"absf", NotSupported},
    {"vbsf", NotSupported},
    {"sbsf", NotSupported},
    {"b", ByNameAndValue<SetBitRate>},
    {"vb", ByNameAndValue<SetBitRate>},
    {"ab", ByNameAndValue<SetBitRate>},
    {"r", ByValue<SetFrameRate>},
    {"s", ByValue<SetFrameSize>},
    {"aspect", ByValue<SetAspectRatio>},
    {"pix_fmt", ByValue<SetPixelFormat>},
    {"croptop", Crop<Band::kTop>},
    {"cropbottom", Crop<Band::kBottom>},
    {"cropleft", Crop<Band::kLeft>},
    {"cropright", Crop<Band::kRight>},
    {"padtop", Pad<Band::kTop>},
    {"padbottom", Pad<Band::kBottom>},
    {"padleft", Pad<Band::kLeft>},
    {"padright", Pad<Band::kRight>},
    {"padcolor", SetPadColorOption},
    {"qscale", ByValue<SetVideoQScale>},
    {"rc_override", SetText<&S::rcOverrideText>},
    {"vcodec", Codec<AVMEDIA_TYPE_VIDEO>},
    {"acodec", Codec<AVMEDIA_TYPE_AUDIO>},
    {"scodec", Codec<AVMEDIA_TYPE_SUBTITLE>},
    {"me_threshold", SetInteger<&S::meThreshold>},
    {"pass", ByValue<SetPass>},
    {"passlogfile", SetText<&S::passLogFileName>},
    {"vstats", Vstats},
    {"vstats_file", ByValue<SetVstatsFile>},
    {"vhook", ByValue<AddVideoHook>},
    {"intra_matrix", IntraMatrix},
    {"inter_matrix", InterMatrix},
    {"vtag", Tag<AVMEDIA_TYPE_VIDEO>},
    {"atag", Tag<AVMEDIA_TYPE_AUDIO>},
    {"newvideo", NewStream<AVMEDIA_TYPE_VIDEO>},
    {"newaudio", NewStream<AVMEDIA_TYPE_AUDIO>},
    {"newsubtitle", NewStream<AVMEDIA_TYPE_SUBTITLE>},
    {"alang", SetText<&S::audioLanguage>},
    {"slang", SetText<&S::subtitleLanguage>},
    {"tvstd", SetText<&S::videoStandard>},
    {"apre", DoNothing},
    {"vpre", DoNothing},
    {"spre", DoNothing},
};

}  // namespace

// A linear scan with exact, case-sensitive matching in table order, so the first entry with the
// name wins. SetGenericOption's false result is not checked here, so an unknown or blank name,
// such as the empty name of a blank line, is dropped without error.
void HandleOption(TCustomFFmpeg& job, const std::string& name, const std::string& value) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) {
      entry.handler(job, name, value);
      return;
    }
  }
  SetGenericOption(job, name, value);
}

// The whole text is trimmed, then CR and CRLF both become LF. For "a=1\r\nb\rc=x=y" this gives the
// lines "a=1", "b" and "c=x=y". Lines themselves are not trimmed, so "a = 1" has the name "a " and
// no entry matches it.
void ParseOptionText(TCustomFFmpeg& job, const std::string& text) {
  std::string lines;
  const std::string trimmed = Trim(text);
  lines.reserve(trimmed.size());
  for (size_t i = 0; i < trimmed.size(); ++i) {
    if (trimmed[i] == '\r') {
      lines += '\n';
      // Skipping the LF of a CRLF keeps the pair from producing an empty line.
      if (i + 1 < trimmed.size() && trimmed[i + 1] == '\n') ++i;
    } else {
      lines += trimmed[i];
    }
  }
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    if (end == std::string::npos) end = lines.size();
    const std::string_view line(lines.data() + start, end - start);
    const size_t equals = line.find('=');
    // A line without '=' gets an empty value, which the flag handlers never read.
    if (equals == std::string_view::npos) {
      HandleOption(job, std::string(line), std::string());
    } else {
      HandleOption(job, std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
    // Stepping past the separator. After the last line, start exceeds the size and the loop ends,
    // and empty text makes no calls at all.
    start = end + 1;
  }
}

}  // namespace quorbel
