// A media sample that carries one of the libraries' packets or frames by reference, so that
// compressed and decoded data move between the player's filters without a copy. GetPointer
// and the lengths give a packet's bytes (a frame has none to give); the packet or frame itself
// is reached through ILibrarySample.
#pragma once

#include <atomic>
#include <memory>

#include "base/av_ptr.h"
#include "dshow/interfaces.h"
#include "dshow/sample_properties.h"
#include "sample_budget.h"

namespace quorbel::player {

using namespace quorbel::dshow;

struct ILibrarySample : IUnknown {
  static constexpr IID kIid = MakeGuid("{5A3C1E70-2F4B-4C1D-9E21-6B8D0F3A7C10}");
  // Null when the sample carries the other kind.
  virtual const AVPacket* Packet() = 0;
  virtual const AVFrame* Frame() = 0;
};

class CLibrarySample final : public CSampleProperties, public ILibrarySample {
 public:
  // Takes over the packet's or the frame's reference. The count starts at 1. `budget`, when
  // given, gets its place back when the sample goes.
  explicit CLibrarySample(PacketPtr packet, std::shared_ptr<SampleBudget> budget = {});
  explicit CLibrarySample(FramePtr frame);

  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override;
  ULONG Release() override;

  const AVPacket* Packet() override { return packet_.get(); }
  const AVFrame* Frame() override { return frame_.get(); }

  HRESULT GetPointer(BYTE** buffer) override;
  LONG GetSize() override;
  LONG GetActualDataLength() override;
  HRESULT SetActualDataLength(LONG length) override;

 private:
  ~CLibrarySample();

  std::atomic<ULONG> references_{1};
  std::shared_ptr<SampleBudget> budget_;
  PacketPtr packet_;
  FramePtr frame_;
};

inline constexpr IID IID_ILibrarySample = ILibrarySample::kIid;

}  // namespace quorbel::player
