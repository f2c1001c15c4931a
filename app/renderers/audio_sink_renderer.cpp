/*
 * Feeds decoded audio frames to a SoundOutput. Each frame is checked to hold samples, converted to
 * the device's shape and written with its start time. The renderer's Stop, Pause and Run are
 * passed on to the output as Reset, Suspend and Resume. Its IReferenceClock is the output's device
 * clock.
 */
#include "audio_sink_renderer.h"

#include "library_sample.h"
#include "null_renderer.h"

namespace quorbel::renderers {

CAudioSinkRenderer::CAudioSinkRenderer(std::unique_ptr<SoundOutput> output)
    : CBaseRenderer(u"Audio Renderer", CLSID_AudioSinkRenderer), output_(std::move(output)) {}

HRESULT CAudioSinkRenderer::NonDelegatingQueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The clock interface is handed out by the renderer, but the object is the SoundOutput's clock.
  if (iid == IID_IReferenceClock)
    return GetInterface(static_cast<IReferenceClock*>(output_->Clock()), object);
  return CBaseRenderer::NonDelegatingQueryInterface(iid, object);
}

HRESULT CAudioSinkRenderer::Stop() {
  const HRESULT hr = CBaseRenderer::Stop();
  // After the base stop, all queued and device-buffered audio is discarded.
  output_->Reset();
  return hr;
}

HRESULT CAudioSinkRenderer::Pause() {
  const HRESULT hr = CBaseRenderer::Pause();
  output_->Suspend();
  return hr;
}

HRESULT CAudioSinkRenderer::Run(REFERENCE_TIME start) {
  // Before the samples are released: they are queued against this start.
  output_->Resume(start);
  return CBaseRenderer::Run(start);
}

HRESULT CAudioSinkRenderer::CheckMediaType(const CMediaType* type) {
  return player::IsDecodedFrames(*type, false) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CAudioSinkRenderer::DoRenderSample(IMediaSample* sample) {
  ComPtr<player::ILibrarySample> library;
  sample->QueryInterface(player::IID_ILibrarySample, library.ReceiveVoid());
  const AVFrame* frame = library ? library->Frame() : nullptr;
  // A sample that is not a library frame, or has no samples, is skipped with S_FALSE rather than
  // failing the stream.
  if (frame == nullptr || frame->nb_samples <= 0) return S_FALSE;

  const media::AudioShape shape = media::AudioShape::Of(*frame);
  // The converter is reconfigured whenever the incoming shape differs from the last one, so format
  // changes mid-stream are followed.
  if (!converter_.IsConfigured() || !(converter_.Input() == shape)) {
    if (converter_.Configure(shape, output_->Shape(), false) < 0) return S_FALSE;
  }
  // The output buffer is sized for the converter's worst case for this many input samples before
  // converting into it.
  const int capacity = converter_.OutputCapacity(frame->nb_samples);
  if (!converted_.Reserve(output_->Shape().format, output_->Shape().Channels(), capacity))
    return E_OUTOFMEMORY;
  media::PlanesFrom(*frame, 0, planes_);
  const int count = converter_.Convert(planes_.data(), frame->nb_samples, converted_.Planes(), capacity);
  if (count <= 0) return S_FALSE;

  REFERENCE_TIME start = 0;
  REFERENCE_TIME end = 0;
  // An untimed sample is still written, and the output places it right after the audio before it.
  const bool timed = SUCCEEDED(sample->GetTime(&start, &end));
  output_->Write(converted_.Planes()[0], static_cast<std::size_t>(count) * output_->BytesPerFrame(), timed,
                 start);
  return S_OK;
}

}  // namespace quorbel::renderers
