#pragma once
// The window's settings at start: conf.ini and the folders by the rule of folders.h, with the
// user's pictures folder as the default screenshot folder when the program is not portable.

#include <string>

#include "config/app_config.h"

namespace kx {

AppConfig ReadWindowConfig(const std::string& programFolder);

}  // namespace kx
