// What the page and the system do in a test run, played against the shell once it first
// navigates: the scenario named by VELMORA_STANDIN_SCENARIO ("" for an ordinary visit).
#pragma once

#include "web_view_model.hpp"

namespace standin {

void play_scenario(View& view);

}  // namespace standin
