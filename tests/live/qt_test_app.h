#pragma once
// The one application object that sockets and processes in the tests need.

#include <QCoreApplication>

namespace kx::test {

inline QCoreApplication& TestApplication() {
    static int argc = 1;
    static char name[] = "kx_live_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

}  // namespace kx::test
