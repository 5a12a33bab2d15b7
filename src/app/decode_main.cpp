#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "app/headless_command.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Nothing may end the program with an uncaught exception: a failure is a message and
    // status 1.
    try {
        const std::vector<std::string> args(argv + 1, argv + argc);
        return kx::RunDecodeCommand(args, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "kestralix-decode: out of memory\n";
    } catch (const std::exception& error) {
        std::cerr << "kestralix-decode: " << error.what() << "\n";
    }
    return 1;
}
