// What one password check costs at the service's strength, and what a burst of logins costs when more
// threads ask than there are cores (the checks take turns, so memory stays at one check per core).
#include "PasswordHasher.h"

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

void BM_Hash(benchmark::State &state)
{
    const sim::PasswordHasher hasher;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hasher.hash(u"secret1"_s));
    }
}

void BM_Verify(benchmark::State &state)
{
    const sim::PasswordHasher hasher;
    const QString stored = hasher.hash(u"secret1"_s);
    for (auto _ : state) {
        benchmark::DoNotOptimize(hasher.verify(stored, u"secret1"_s));
    }
    state.counters["concurrent limit"] =
        benchmark::Counter(sim::PasswordHasher::concurrentLimit(), benchmark::Counter::kAvgThreads);
}

/// A hash made with the earlier, heavier parameters (64 MiB) still verifies, at its own cost.
void BM_VerifyEarlierHash(benchmark::State &state)
{
    const sim::PasswordHasher hasher;
    const QString stored =
        u"$argon2id$v=19$m=65536,t=2,p=1$t1L5eVgLODfHE06doeLMLw$WaK+78oUY7hkchlKqcunRkFbR17dr1WfAvYyTBPKId0"_s;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hasher.verify(stored, u"secret1"_s));
    }
}

} // namespace

BENCHMARK(BM_Hash)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Verify)->Unit(benchmark::kMillisecond)->UseRealTime()->ThreadRange(1, 16);
BENCHMARK(BM_VerifyEarlierHash)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
