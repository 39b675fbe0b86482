// Single-value writes of the settings store, as the scan writes its Debug values for every
// message: each write reaches the operating system before the call returns.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "system/app_settings.h"
#include "tests/support/scratchroot.h"

namespace {

std::string ScratchRoot()
{
    static const ScratchPlatformRoot root;
    return root.Path();
}

void WriteDebugValues(benchmark::State& state, int mode)
{
    std::string root = ScratchRoot();
    CAppSettings settings;
    settings.m_productName = u"Parvex";
    settings.m_mode = mode;
    settings.m_iniPath = std::u16string(root.begin(), root.end()) + u"/PRVX.ini";
    std::u16string folder = u"/home/user/.local/share/Windows Live Mail/Storage Folders/Inbox0";
    std::u16string file = u"{2B4F7C1E-0000-0000-0000-000000000000}-00000000.eml";
    std::size_t n = 0;
    for (auto _ : state) {
        // A new value every time, so that every call writes.
        file[40] = static_cast<char16_t>(u'0' + n % 10);
        folder.back() = static_cast<char16_t>(u'0' + n % 7);
        settings.SetString(u"Debug", u"LastScannedFolder", folder);
        settings.SetString(u"Debug", u"LastScannedMessage", file);
        ++n;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 2);
}

void BM_SettingsWriteRegistry(benchmark::State& state)
{
    WriteDebugValues(state, 0);
}

void BM_SettingsWriteIni(benchmark::State& state)
{
    WriteDebugValues(state, 1);
}

} // namespace

BENCHMARK(BM_SettingsWriteRegistry);
BENCHMARK(BM_SettingsWriteIni);
