// Does the live client keep up with a fast server? Starts kestralix-kiss-server with a log of
// N frames at 200 frames per second, receives them with the live client (decode and the day's
// log append for every frame) and counts them.
//
//   live_throughput_bench [FRAMES] [FRAMES_PER_SECOND]     (defaults 2000 and 200)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <string>

#include "live_bench_support.h"
#include "sources/connection_state.h"
#include "sources/kiss_tcp_client.h"
#include "sources/live_frame_handler.h"
#include "util/file_io.h"

// Times the live client against a fast local server: writes a log of FRAMES random frames, starts
// the server program on a free port sending one frame every 1/RATE seconds, and receives the
// frames with KissTcpClient. Each frame goes through HandleLiveFrame, timed on its own, and the
// store is emptied whenever it fills. The event loop ends when the server closes or fails, or at a
// deadline, and the exit code is 0 only when every frame added a record.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::stoi(argv[1]) : 2000;
    const double rate = argc > 2 ? std::stod(argv[2]) : 200;

    QTemporaryDir dir;
    const std::string logPath = dir.filePath("replay.kss").toStdString();
    kx::WriteFileAtomically(logPath, kx::bench::MakeLiveLog(frames));

    QProcess server;
    // The interval is written with six decimals, so 200 frames per second is passed as 0.005000.
    server.start(KX_KISS_SERVER_PROGRAM, {QString::fromStdString(logPath), "--port", "0",
                                          "--interval", QString::number(1.0 / rate, 'f', 6)});
    // Port 0 leaves the choice of port to the server, so its first output line must name it; that
    // line is waited for up to 10 s.
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const auto match =
        QRegularExpression("127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(server.readLine()));
    if (!match.hasMatch()) return 1;

    kx::Session session;
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    kx::LiveLogSettings log{dir.path().toStdString()};
    int received = 0;
    qint64 handlingNs = 0;
    qint64 slowestNs = 0;
    kx::KissTcpClient client;
    client.SetServer("127.0.0.1", match.captured(1).toInt());
    client.SetFrameHandler([&](std::string_view frame) {
        QElapsedTimer timer;
        timer.start();
        if (kx::HandleLiveFrame(router, log, frame).recordAdded) ++received;
        const qint64 ns = timer.nsecsElapsed();
        handlingNs += ns;
        slowestNs = std::max(slowestNs, ns);
        // Keep room in the store however many frames come.
        if (session.Store.IsFull()) session.Store.Truncate(0);
    });
    // The wall clock starts only at the connection, so the server's start-up is not counted.
    QElapsedTimer wall;
    QObject::connect(&client, &kx::KissTcpClient::StateChanged, &app, [&](int code) {
        if (code == kx::kStateConnected) wall.start();
        if (code == kx::kStatePeerClosing || code == kx::kStateError) app.quit();
    });
    client.Connect();
    // The deadline is the sending time plus 30 s: 2000 frames at 200 per second give 10000 + 30000
    // = 40000 ms.
    QTimer::singleShot(static_cast<int>(frames / rate * 1000) + 30000, &app,
                       &QCoreApplication::quit);
    app.exec();
    server.kill();
    server.waitForFinished();

    // If the client never connected, the wall timer is invalid, and seconds stays 0 so no rate is
    // divided by it.
    const double seconds = wall.isValid() ? wall.elapsed() / 1000.0 : 0;
    std::printf("frames sent:      %d at %.0f frames/s\n", frames, rate);
    std::printf("frames received:  %d (%d lost) in %.2f s, %.1f frames/s\n", received,
                frames - received, seconds, seconds > 0 ? received / seconds : 0.0);
    std::printf("handling a frame: %.1f us on average, %.1f us at most\n",
                received > 0 ? handlingNs / 1000.0 / received : 0.0, slowestNs / 1000.0);
    return received == frames ? 0 : 1;
}
