// CDecoderFilter ("Video Decoder", "Audio Decoder"): decodes one compressed stream with the
// engine's media layer. Its input takes what splitters offer (the libraries' packets with a
// codec description, or a registered splitter's FourCC / format-tag types); its output gives
// decoded frames by reference (MEDIASUBTYPE_DecodedFrames). Decoding happens on the thread
// that delivers the input, and each frame goes downstream in that same thread, so a renderer
// that waits for a frame's time paces the decoder and, through the splitter's bounded queue,
// the reading. A packet that does not decode is skipped; the end of stream drains the decoder
// first. After a seek the frames before the segment's start are decoded, not delivered
// (PrerollTrim); a flush empties the decoder.
#pragma once

#include <memory>

#include "dshow/base_filter.h"
#include "dshow/input_pin.h"
#include "dshow/output_pin.h"
#include "media/input_session.h"
#include "preroll_trim.h"

namespace quorbel::player {

using namespace quorbel::dshow;

inline constexpr CLSID CLSID_VideoDecoder = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C30}");
inline constexpr CLSID CLSID_AudioDecoder = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C31}");

class CDecoderFilter;

class CDecoderInputPin final : public CBaseInputPin {
 public:
  CDecoderInputPin(CDecoderFilter* decoder, CCritSec* lock);
  // Types of the filter's major type whose codec the libraries decode.
  HRESULT CheckMediaType(const CMediaType* type) override;
  // Opens the decoder for the connection's type.
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT Receive(IMediaSample* sample) override;
  HRESULT EndOfStream() override;
  HRESULT BeginFlush() override;
  HRESULT EndFlush() override;
  // Passes the segment downstream.
  HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  CDecoderFilter* const decoder_;
};

class CDecoderOutputPin final : public CBaseOutputPin {
 public:
  CDecoderOutputPin(CDecoderFilter* decoder, CCritSec* lock);
  HRESULT CheckMediaType(const CMediaType* type) override;
  // Decoded frames, once the input is connected.
  HRESULT GetMediaType(int position, CMediaType* type) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* properties) override;

 private:
  CDecoderFilter* const decoder_;
};

class CDecoderFilter final : public CBaseFilter {
 public:
  // `video`: a video decoder, else an audio decoder. `threads`: the video decoder's threads
  // (0: one per core); audio decodes on one.
  CDecoderFilter(bool video, int threads);

  int GetPinCount() override { return 2; }
  CBasePin* GetPin(int index) override;

  bool IsVideo() const { return video_; }

 private:
  friend class CDecoderInputPin;
  friend class CDecoderOutputPin;

  HRESULT OpenDecoder(const AM_MEDIA_TYPE& type);
  void CloseDecoder();
  // Sends one packet (null: drain) and delivers every frame that comes out.
  void Decode(const AVPacket* packet);
  // Sends frame_ downstream (what the segment's start lets pass); false when downstream takes
  // no more.
  bool DeliverFrame();
  // After a flush the next frame's time does not follow the last one's.
  void ForgetLastFrame();
  // Gives a frame the decoder left without a time the time after the frame before.
  void TimeUntimedFrame(AVFrame& frame);
  // Sends ready_ downstream, emptying it.
  bool DeliverReady();
  bool DeliverOne(FramePtr frame);

  const bool video_;
  const int threads_;
  CCritSec filterLock_;
  CDecoderInputPin input_;
  CDecoderOutputPin output_;
  // Opened on connection under the filter lock; used by the streaming thread alone while the
  // filter is active.
  media::InputSession stream_;
  media::Decoder* decoder_ = nullptr;
  // The codec may show pictures in another order than it decodes them.
  bool reorderingCodec_ = false;
  FramePtr frame_;
  // The time and length of the last timed frame delivered (100 ns; the length 0 when unknown).
  int64_t lastStart_ = AV_NOPTS_VALUE;
  int64_t lastLength_ = 0;
  PrerollTrim trim_{video_};
  std::vector<FramePtr> ready_;
};

}  // namespace quorbel::player
