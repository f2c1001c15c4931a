/*
 * Builds the graph the parser tests run on. A source, either a file source added by path or a
 * given filter, is connected straight into a parser made through its class factory. Optionally,
 * each parser output pin then gets a RecordingSink that accepts the pin's first media type. The
 * constructors keep the HRESULT of the input connection in connected, and they add sinks only when
 * that connection succeeded. The destructor stops the graph and takes out every filter. DemuxAsf
 * reads the same file with libavformat's ASF demuxer, so tests can compare the parser's output
 * with a second, separate reading.
 */
#include "parser_graph.h"

#include <gtest/gtest.h>

#include "base/av_ptr.h"
#include "com/wide_text.h"

namespace quorbel::testing {

ComPtr<WmvParserFilter> MakeParser() {
  HRESULT hr = S_OK;
  // A null outer unknown means the filter is not aggregated. hr is written only on failure, so
  // only the returned pointer is checked here.
  CUnknown* created = WmvParserFilter::CreateInstance(nullptr, &hr);
  EXPECT_NE(created, nullptr);
  return ComPtr<WmvParserFilter>(static_cast<WmvParserFilter*>(created));
}

ParserGraph::ParserGraph(const std::string& path, bool withSinks) {
  // AddSourceFilter picks and adds a source for the file, and source receives that filter.
  const HRESULT added = graph->AddSourceFilter(Utf8ToWide(path).c_str(), source.Receive());
  EXPECT_EQ(added, S_OK) << path;
  // Without a source (a missing file) there is nothing to connect: the graph stays unconnected.
  if (FAILED(added)) {
    // The failure is kept in connected so the test can assert on it; Connect is skipped because
    // there is no upstream filter.
    connected = added;
    return;
  }
  Connect(source.Get(), withSinks);
}

ParserGraph::ParserGraph(IBaseFilter* upstream, bool withSinks, const wmvparser::HandshakeLimits& limits)
    : source(upstream) {
  // The limits are set before Connect, so they already hold when the parser's input gets
  // connected.
  parser->SetHandshakeLimits(limits);
  EXPECT_EQ(graph->AddFilter(upstream, u"Source"), S_OK);
  Connect(upstream, withSinks);
}

void ParserGraph::Connect(IBaseFilter* upstream, bool withSinks) {
  EXPECT_EQ(graph->AddFilter(parser.Get(), u"WMV Parser"), S_OK);
  ComPtr<IPin> output;
  EXPECT_EQ(upstream->FindPin(u"Output", output.Receive()), S_OK);
  // The result is stored rather than asserted, so a test can check a refused connection. Sinks
  // need the parser's output pins, so they are added only after this succeeds.
  connected = graph->ConnectDirect(output.Get(), ParserInput(), nullptr);
  if (SUCCEEDED(connected) && withSinks) ConnectSinks();
}

void ParserGraph::ConnectSinks() {
  // OutputCount leaves out the input pin, and sinks are pushed in pin order, so sinks[n] receives
  // from Out(n) and In(n) reads it.
  for (int n = 0; n < OutputCount(); ++n) {
    CMediaType type;
    // Each sink is built for the pin's first offered media type, so the direct connection below
    // can agree on that type.
    EXPECT_EQ(Out(n).GetMediaType(0, &type), S_OK);
    ComPtr<RecordingSink> sink(new RecordingSink(type));
    EXPECT_EQ(graph->AddFilter(sink.Get(), u"Sink"), S_OK);
    EXPECT_EQ(graph->ConnectDirect(&Out(n), &sink->Pin(), nullptr), S_OK);
    sinks.push_back(sink);
  }
}

ParserGraph::~ParserGraph() {
  // Streaming is stopped before any filter is pulled out of the graph.
  graph->Stop();
  // Disconnecting the parser's input closes the file and removes its output pins.
  for (const ComPtr<IBaseFilter>& filter : graph->Filters()) graph->RemoveFilter(filter.Get());
}

bool ParserGraph::WaitForEnd() {
  for (const ComPtr<RecordingSink>& sink : sinks) {
    // Sinks are waited on in turn. The first wait that fails ends the loop with false, and with no
    // sinks the result is true.
    if (!sink->Pin().WaitFor([&] { return sink->Pin().EndOfStreams() >= 1; })) return false;
  }
  return true;
}

std::map<int, std::vector<DemuxedPacket>> DemuxAsf(const std::string& path) {
  std::map<int, std::vector<DemuxedPacket>> streams;
  AVFormatContext* raw = nullptr;
  // The ASF demuxer is forced rather than probed. A file it cannot open gives an empty map.
  if (avformat_open_input(&raw, path.c_str(), av_find_input_format("asf"), nullptr) < 0) return streams;
  InputFormatContextPtr context(raw);
  // Every stream gets an entry, even one that yields no packets.
  for (unsigned i = 0; i < context->nb_streams; ++i) streams[context->streams[i]->id];
  PacketPtr packet = MakePacket();
  // order counts packets across all streams, so fileOrder gives a packet's place in the whole
  // file.
  std::size_t order = 0;
  while (av_read_frame(context.get(), packet.get()) >= 0) {
    const AVStream& stream = *context->streams[packet->stream_index];
    // A packet without a presentation time falls back to its decoding time.
    const int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // Times are rescaled to 100 ns units. With a stream time base of 1/1000, a timestamp of 1500
    // becomes 15000000.
    constexpr AVRational kHns{1, 10000000};
    streams[stream.id].push_back(DemuxedPacket{
        av_rescale_q(timestamp, stream.time_base, kHns),
        av_rescale_q(packet->duration, stream.time_base, kHns), (packet->flags & AV_PKT_FLAG_KEY) != 0,
        packet->size, HashBytes(packet->data, static_cast<std::size_t>(packet->size)), order++});
    // The packet's data is released before the next read reuses the same packet.
    av_packet_unref(packet.get());
  }
  return streams;
}

}  // namespace quorbel::testing
