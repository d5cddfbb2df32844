// Speed of the look-alike conversion: Changer (nine one-pass table steps) against the table applied
// entry by entry (1,717 replace passes, each making a new string) and against a plain copy of the same
// text, on 100, 64K and 1M UTF-16 units; and Changer through the COM face (BSTR in, VARIANT out).

#include "CharTable.h"
#include "Cls.h"
#include "LiteralChanger.h"
#include "clsChg.h"
#include "com/ClassFactory.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// A Chinese-looking text: 40% table characters, 45% other CJK ideographs, 15% ASCII, the same on
// every run.
std::u16string SampleText(std::size_t units) {
    // A fixed seed gives the same text on every run, so all benchmarks of one size see identical
    // input.
    std::mt19937 random(20240601);
    std::uniform_int_distribution<int> kind(0, 99);
    // A table character is picked in two draws: first a table, then an entry in its from array.
    std::uniform_int_distribution<int> pair(0, kvo::data::kPairCount - 1);
    std::uniform_int_distribution<int> entry(0, kvo::data::kEntryCount - 1);
    std::uniform_int_distribution<int> ideograph(0x4E00, 0x9FA5);
    std::uniform_int_distribution<int> ascii(0x20, 0x7E);
    std::u16string text;
    text.reserve(units);
    // Each pass adds exactly one unit, so the text ends exactly units long; the reserve above
    // avoids regrowth.
    while (text.size() < units) {
        const int k = kind(random);
        // k runs from 0 to 99: values below 40 give 40%, 40–84 give 45%, and 85–99 give the
        // remaining 15%.
        if (k < 40)
            text.push_back(kvo::data::kPairTables[pair(random)].from[entry(random)]);
        else if (k < 85)
            text.push_back(static_cast<char16_t>(ideograph(random)));
        else
            text.push_back(static_cast<char16_t>(ascii(random)));
    }
    return text;
}

void Throughput(benchmark::State& state) {
    // Reported after the loop, when the iteration count is final. Bytes are units × 2 because each
    // char16_t is two bytes: 1,000 iterations on 65,536 units report 65,536,000 items and
    // 131,072,000 bytes.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}

void BM_Changer(benchmark::State& state) {
    // The text is built before the timed loop, so generating it is never measured.
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    kvo::data::clsChg chg;
    for (auto _ : state) {
        std::u16string converted = chg.Changer(text);
        // Passing the buffer to DoNotOptimize keeps the conversion from being optimised away.
        benchmark::DoNotOptimize(converted.data());
    }
    Throughput(state);
}

void BM_ChangerThroughCom(benchmark::State& state) {
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    using namespace kvo::com;
    IClassFactory* factory = nullptr;
    _clsChg* chg = nullptr;
    // If the object cannot be created, the benchmark is marked skipped and returns before its
    // loop.
    if (kvo::data::GetClassObject(&CLSID_clsChg, &IID_IClassFactory, reinterpret_cast<void**>(&factory)) !=
            S_OK ||
        factory->CreateInstance(nullptr, IID__clsChg, reinterpret_cast<void**>(&chg)) != S_OK) {
        state.SkipWithError("cannot create clsChg");
        return;
    }
    factory->Release();
    // The source string is allocated once, outside the loop, with an explicit length, so embedded
    // zero units are kept.
    BSTR source = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    for (auto _ : state) {
        VARIANT result;
        // Each iteration initialises and then clears its own result, so freeing the returned
        // string is part of the time.
        VariantInit(&result);
        chg->Changer(source, &result);
        benchmark::DoNotOptimize(result.bstrVal);
        VariantClear(&result);
    }
    // Cleanup comes after the loop: first the source string, then this benchmark's reference to
    // the object.
    SysFreeString(source);
    chg->Release();
    Throughput(state);
}

void BM_LiteralEntryByEntry(benchmark::State& state) {
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::u16string converted = kvo::data::LiteralChanger(text);
        benchmark::DoNotOptimize(converted.data());
    }
    Throughput(state);
}

void BM_PlainCopy(benchmark::State& state) {
    const std::u16string text = SampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // The copy is the baseline: only allocating and copying the same number of units.
        std::u16string copy = text;
        benchmark::DoNotOptimize(copy.data());
    }
    Throughput(state);
}

void Sizes(benchmark::internal::Benchmark* b) {
    // The sizes are 100, 65,536 and 1,048,576 units, reported in microseconds.
    b->Arg(100)->Arg(64 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMicrosecond);
}

} // namespace

// All four use the same sizes, so their results can be compared size by size.
BENCHMARK(BM_Changer)->Apply(Sizes);
BENCHMARK(BM_ChangerThroughCom)->Apply(Sizes);
BENCHMARK(BM_LiteralEntryByEntry)->Apply(Sizes);
BENCHMARK(BM_PlainCopy)->Apply(Sizes);

BENCHMARK_MAIN();
