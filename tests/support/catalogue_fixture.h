// A fixture that loads a header text into its own catalogue through the real reader.
#ifndef SETUP_CATALOGUE_FIXTURE_H
#define SETUP_CATALOGUE_FIXTURE_H

#include <gtest/gtest.h>
#include <string>

#include "game_setup.h"
#include "header_reader.h"
#include "settings.h"
#include "test_support.h"

class CatalogueTest : public ::testing::Test {
  protected:
    void Load(const std::string &header) {
        write_file(dir / "game.conf", header);
        setup.settings = program_settings();
        setup.settings.config_file = dir / "game.conf";
        Unfailed(read_game_header(setup));
    }
    TempDir dir;
    game_setup setup;
};

#endif
