// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of decoding one search reply, the work done per camera per search.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "discovery/discovery_codec.h"

// Builds one reply: SEARCH_REPLY_SIZE zero bytes, a four-byte header, then the raw record bytes
// from offset 4. Each iteration decodes that same buffer.
static void BM_DecodeSearchReply(benchmark::State& state)
{
    DeviceRecord camera = ClearedRecord();
    PutFieldText(camera.szIP, "192.168.1.10");
    PutFieldText(camera.szName, "Camera 1");
    PutFieldText(camera.szVersion, "48.53.210.12");
    std::vector<uint8_t> bytes(SEARCH_REPLY_SIZE, 0);
    const uint8_t header[] = {0x44, 0x48, 0x01, 0x08};
    std::memcpy(bytes.data(), header, 4);
    std::memcpy(bytes.data() + 4, &camera, DEVICE_BLOCK_SIZE);
    for (auto _ : state) {
        DecodedReply reply = DecodeReply(bytes.data(), bytes.size());
        benchmark::DoNotOptimize(reply);
    }
    // Each iteration counts as one item, so the output shows replies decoded per second.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeSearchReply);

BENCHMARK_MAIN();
