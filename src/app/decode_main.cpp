#include <iostream>
#include <string>
#include <vector>

#include "app/headless_command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> args(argv + 1, argv + argc);
    return kx::RunDecodeCommand(args, std::cout, std::cerr);
}
