// The registry stand-in's work as its hives grow: each row runs at n and 2n, and its time should
// double, not grow fourfold (a key of many values loaded, a deep key written, a registration
// file of deep key lines imported).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "mailclient/registry_export.h"
#include "platform/registryhive.h"
#include "system/app_settings.h"
#include "system/registry_keys.h"
#include "tests/support/file_text.h"
#include "tests/support/scratchroot.h"

namespace {

// A hive's text with n values in one key.
std::string ManyValuesText(int values)
{
    std::string text = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Many]\r\n";
    for (int i = 0; i < values; ++i)
        text += "\"Value" + std::to_string(i) + "\"=dword:0000002a\r\n";
    return text;
}

void BM_HiveLoadsManyValuesOfOneKey(benchmark::State& state)
{
    const std::string text = ManyValuesText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CRegistryHive hive(u"HKEY_CURRENT_USER");
        hive.LoadText(text);
        benchmark::DoNotOptimize(hive.Root().children.size());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HiveLoadsManyValuesOfOneKey)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// A hive holding one key n levels deep whose names are 200 characters long, written whole.
void BM_HiveWritesADeepKey(benchmark::State& state)
{
    CRegistryHive hive(u"HKEY_CURRENT_USER");
    std::vector<std::u16string> path(static_cast<std::size_t>(state.range(0)), std::u16string(200, u'n'));
    hive.ApplyChange(CRegistryHive::SetValueChange(path, u"V", 4, std::string(4, '\1')));
    for (auto _ : state)
        benchmark::DoNotOptimize(hive.SaveText());
}
BENCHMARK(BM_HiveWritesADeepKey)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond);

// A registration file of n key lines 509 levels deep with 100-character names, imported into
// an emptied settings key.
void BM_ImportOfDeepKeyLines(benchmark::State& state)
{
    const ScratchPlatformRoot root;
    std::string text = "Windows Registry Editor Version 5.00\r\n";
    for (int line = 0; line < state.range(0); ++line) {
        text += "\r\n[HKEY_CURRENT_USER\\Software\\Parvex\\L" + std::to_string(line);
        for (int level = 0; level < 506; ++level)
            text += "\\" + std::string(100, static_cast<char>('a' + level % 26));
        text += "]\r\n";
    }
    const std::string file = root.Path() + "/deep.reg";
    WriteFile(file, text);
    CAppSettings settings;
    settings.m_productName = u"Parvex";
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string key = u"Software\\Parvex";
        if (!DeleteRegistryTree(HKEY_CURRENT_USER, key)) {
            state.SkipWithError("the key of the last import cannot be deleted");
            break;
        }
        state.ResumeTiming();
        RegImportReport report;
        if (!ImportFromRegFile(settings, std::u16string(file.begin(), file.end()), report))
            state.SkipWithError("the import failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ImportOfDeepKeyLines)->Arg(25)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
