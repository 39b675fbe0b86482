// A fresh folder per test for the engine's files, removed afterwards.
#pragma once

#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class EngineTempFolder : public ::testing::Test {
protected:
    std::u16string PathOf(const char* name) const { return m_scratch.Text(name); }

    ScratchFolder m_scratch;
    const std::filesystem::path m_folder{m_scratch.Path()};
};
