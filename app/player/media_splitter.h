// CMediaSplitter ("Media Splitter"): splits any file the libraries' demuxers read into its
// compressed video and audio streams, for files no registered splitter takes. Its input pin
// pulls the file's bytes from an upstream IAsyncReader; completing that connection opens the
// file (engine/media InputSession over a custom byte reader) and makes one output pin for the
// main video stream and one for the main audio stream (the platform's queued single-type pin).
// While the filter is active a thread of its own reads packets and delivers them, by reference,
// through each pin's output queue, a bounded number in flight per pin; at the end of the file
// (or when every stream passed the stop position) every pin sends end of stream.
//
// Seeking (IMediaSeeking on the output pins): positions in 100 ns from the container's start
// time. A seek while active flushes every pin, moves the demuxer to the key frame at or before
// the new start and reads on from there with a new segment. Stream times: packet times
// rescaled to 100 ns, counted from the start position and divided by the rate, so that what
// comes before the start (from its key frame on) has negative times.
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "com/com_ptr.h"
#include "dshow/base_filter.h"
#include "dshow/queued_output_pin.h"
#include "dshow/seeking_positions.h"
#include "media/input_session.h"
#include "sample_budget.h"

namespace quorbel::player {

using namespace quorbel::dshow;

inline constexpr CLSID CLSID_MediaSplitter = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C20}");

class CMediaSplitter;

class CSplitterInputPin final : public CBasePin {
 public:
  CSplitterInputPin(CMediaSplitter* splitter, CCritSec* lock);
  // MEDIATYPE_Stream of any subtype.
  HRESULT CheckMediaType(const CMediaType* type) override;
  // E_NOINTERFACE without IAsyncReader upstream; VFW_E_UNKNOWN_FILE_TYPE when the libraries
  // cannot read the file or it has no video or audio stream they decode.
  HRESULT CompleteConnect(IPin* receivePin) override;
  HRESULT BreakConnect() override;
  HRESULT EndOfStream() override { return S_OK; }
  HRESULT BeginFlush() override { return S_OK; }
  HRESULT EndFlush() override { return S_OK; }

 private:
  CMediaSplitter* const splitter_;
};

class CMediaSplitter final : public CBaseFilter, public CSeekingPositions {
 public:
  CMediaSplitter();
  ~CMediaSplitter() override;

  int GetPinCount() override;
  CBasePin* GetPin(int index) override;

  // From stopped, starts the reading thread once the pins are active.
  HRESULT Pause() override;
  // Ends the reading thread before the pins go inactive.
  HRESULT Stop() override;

  HRESULT Seek(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

 private:
  friend class CSplitterInputPin;
  struct Output {
    // Its references count on the filter; it lives as long as the filter.
    std::unique_ptr<CQueuedOutputPin> pin;
    int streamIndex;
    std::shared_ptr<SampleBudget> budget;
    bool passedStop = false;  // the reading thread's
  };

  HRESULT Open(IAsyncReader* reader);
  void Close();
  // Moves the demuxer to the start position and starts the reading thread; under the filter
  // lock, while active.
  HRESULT StartReading();
  void ReadPackets(bool atEnd);
  void StopReading();

  CCritSec filterLock_;
  CSplitterInputPin input_;
  // Made by Open and closed by Close, both under the filter lock while stopped; the reading
  // thread runs only while they stand. The output pins stay until the filter goes, since
  // downstream may hold them.
  ComPtr<IAsyncReader> reader_;
  struct ByteReader;
  std::unique_ptr<ByteReader> bytes_;
  media::InputSession session_;
  std::vector<Output> outputs_;
  int64_t startOffset_ = 0;     // the container's start time, 100 ns
  bool readSinceOpen_ = false;  // under the filter lock

  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace quorbel::player
