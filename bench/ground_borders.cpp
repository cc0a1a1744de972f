// The ground border of a mining level: building the side and corner pieces
// of a ragged ground region, as the mining mode does on the frame after a
// wall or a gold nugget goes.
#include "game/level/borders_creator.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

class CountingBorders final : public M3::BordersCreator {
public:
    KX::Vector2<float> getPieceSize(int kind) const override {
        return kind < 4 ? KX::Vector2<float>(14.0f, 105.0f) : KX::Vector2<float>(14.0f, 14.0f);
    }
    KX::Vector2<float> getCellSize() const override { return KX::Vector2<float>(105.0f, 105.0f); }
    KX::Vector2<float> getCellPosition(const BorderRecord& record) const override {
        return KX::Vector2<float>(record.x * 105.0f, record.y * 105.0f);
    }
    void placePiece(const KX::Vector2<float>& position, int kind) override {
        (void)position;
        mPlaced += kind >= 0 ? 1 : 0;
    }
    int mPlaced = 0;
};

// Ground from a ragged top edge down, with every fifth cell dug out.
void BM_BuildGroundBorder(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    CountingBorders borders;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            if (y >= (x * 7) % 4 && (x + y * side) % 5 != 0) {
                borders.mInputCells.push_back({x, y});
            }
        }
    }
    for (auto _ : state) {
        borders.mPlaced = 0;
        borders.build();
        benchmark::DoNotOptimize(borders.mPlaced);
    }
    state.counters["cells"] = static_cast<double>(borders.mInputCells.size());
    state.counters["pieces"] = borders.mPlaced;
}
BENCHMARK(BM_BuildGroundBorder)->Arg(9)->Arg(20);

} // namespace

BENCHMARK_MAIN();
