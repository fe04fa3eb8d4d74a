/*
 * Serves a simulated line on its own thread over one of two transports. On a pseudo-terminal
 * master, requests are cut into frames by silence or, when the scenario lists consoles, handled as
 * a byte stream; on a UDP socket, each request comes wrapped in a converter datagram. Start opens
 * the chosen port and a non-blocking wake pipe, then launches Serve. Stop sets FStop and writes to
 * that pipe so the serving thread's poll or ppoll returns, then joins and closes both. Reply
 * timing comes from TSimWireTime: the loops sleep in WaitUntil until an answer is due, so a stop
 * cuts any wait short, and counters kept in FLine are read by callers through Counters and
 * WaitFor.
 */
#include "VeltaSim.h"

#include "SimConverterPack.h"
#include "SimFramer.h"
#include "SimPorts.h"
#include "SimWireTime.h"

#include <arpa/inet.h>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

using TClock = std::chrono::steady_clock;

// Both ports are held whatever the transport; Start opens only the one FOptions.FTransport picks,
// and Stop closes both.
struct TVeltaSim::TPorts {
    TSimPty FPty;
    TSimUdpPort FUdp;
};

namespace {

// Maps a termios speed constant to bits per second by scanning the table; any speed not listed
// gives 0, which MasterBaud passes on as unknown.
int BaudOf(speed_t code) {
    struct TRate {
        speed_t Code;
        int Rate;
    };
    static constexpr TRate Rates[] = {
        {B1200, 1200},     {B2400, 2400},     {B4800, 4800},     {B9600, 9600},
        {B19200, 19200},   {B38400, 38400},   {B57600, 57600},   {B115200, 115200},
        {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
    };
    for (const TRate& r : Rates)
        if (r.Code == code)
            return r.Rate;
    return 0;
}

// Milliseconds for poll to wait before `due`, rounded up: 3.4 ms left truncates to 3 and returns
// 4, so the poll never wakes before the deadline; a deadline already past gives 0, an immediate
// poll.
int MillisecondsUntil(TClock::time_point due) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(due - TClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left) + 1;
}

} // namespace

TVeltaSim::TVeltaSim(const TSimScenario& scenario, TSimServeOptions options)
    : FScenario(scenario), FOptions(std::move(options)),
      FLine(std::make_unique<TSimLine>(scenario)),
      FConsoleLine(std::make_unique<TSimConsoleLine>(scenario)),
      FPorts(std::make_unique<TPorts>()) {}

TVeltaSim::~TVeltaSim() {
    Stop();
}

bool TVeltaSim::Start(std::string* error) {
    // Calling Start while already serving does nothing and reports success.
    if (IsRunning())
        return true;
    if (FOptions.FTransport == ST_PTY) {
        if (!FPorts->FPty.Open(error))
            return false;
    } else {
        // Options win over the scenario: an empty host or a negative port falls back to the
        // scenario's udp values.
        std::string host = FOptions.FUdpHost.empty() ? FScenario.FUdp.FHost : FOptions.FUdpHost;
        int port = FOptions.FUdpPort >= 0 ? FOptions.FUdpPort : FScenario.FUdp.FPort;
        if (!FPorts->FUdp.Open(host, port, error))
            return false;
    }
    // The wake pipe must exist before the thread starts, since every serving loop polls its read
    // end.
    if (pipe2(FWake, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (error)
            *error = "pipe failed";
        return false;
    }
    FStop = false;
    FThread = std::thread([this] { Serve(); });
    return true;
}

void TVeltaSim::Stop() {
    // Only a started thread needs waking; FStop is set before the wake byte, so the thread, once
    // woken, sees it and leaves its loop.
    if (FThread.joinable()) {
        FStop = true;
        char b = 1;
        [[maybe_unused]] auto n = write(FWake[1], &b, 1);
        FThread.join();
    }
    // Resetting to -1 lets a second Stop or the destructor pass over closed descriptors, and lets
    // a later Start create a new pipe.
    for (int& fd : FWake) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    // The slave stays held until the simulator is destroyed or started again: see Hangup.
    FPorts->FPty.Hangup();
    FPorts->FUdp.Close();
}

std::string TVeltaSim::SlavePath() const {
    return FPorts->FPty.SlavePath();
}
std::string TVeltaSim::UdpHost() const {
    return FPorts->FUdp.Host();
}
int TVeltaSim::UdpPort() const {
    return FPorts->FUdp.Port();
}

int TVeltaSim::MasterBaud() const {
    if (FOptions.FTransport != ST_PTY)
        return FScenario.FLine.FBaud;
    // Reads back the speed the master last set on the terminal; a closed master or a failed query
    // gives 0.
    termios t{};
    if (FPorts->FPty.MasterFd() < 0 || tcgetattr(FPorts->FPty.MasterFd(), &t) != 0)
        return 0;
    return BaudOf(cfgetospeed(&t));
}

bool TVeltaSim::HearsMaster() const {
    // On a strict line an unknown speed of 0 never equals the scenario's baud, so the master is
    // then not heard.
    return !FScenario.FLine.FStrictBaud || MasterBaud() == FScenario.FLine.FBaud;
}

std::string TVeltaSim::Endpoint() const {
    if (FOptions.FTransport == ST_PTY)
        return SlavePath();
    return UdpHost() + ":" + std::to_string(UdpPort());
}

bool TVeltaSim::WaitFor(const std::function<bool(const TSimCounters&)>& done,
                        std::chrono::milliseconds timeout) const {
    auto until = TClock::now() + timeout;
    for (;;) {
        // done is checked before the deadline, so a zero timeout still tests the counters once.
        if (done(Counters()))
            return true;
        if (TClock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool TVeltaSim::WaitUntil(TClock::time_point due) {
    // Returns true only once `due` has passed; the byte Stop writes makes ppoll return at once,
    // and the loop then ends on FStop.
    while (!FStop) {
        auto left = due - TClock::now();
        if (left <= TClock::duration::zero())
            return true;
        // Nanosecond timeout: a millisecond one would put every answer up to a millisecond
        // behind the wire time it emulates.
        auto secs = std::chrono::duration_cast<std::chrono::seconds>(left);
        timespec timeout{
            static_cast<time_t>(secs.count()),
            static_cast<long>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(left - secs).count())};
        pollfd wake{FWake[0], POLLIN, 0};
        ppoll(&wake, 1, &timeout, nullptr);
    }
    return false;
}

void TVeltaSim::Serve() {
    if (FOptions.FTransport == ST_PTY && IsConsoleMode())
        ServeConsolePty();
    else if (FOptions.FTransport == ST_PTY)
        ServePty();
    else
        ServeUdp();
}

// Writes the bytes to the terminal; the number written. Nobody reading the slave fills the
// terminal's buffer: the rest is dropped after a while rather than hang the line.
std::size_t TVeltaSim::WriteToPty(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t written = 0;
    // The whole write gets 200 ms; a full buffer (EAGAIN) or an interruption waits up to 10 ms for
    // room, any other error ends it, and the result counts only bytes that went out.
    auto giveUp = TClock::now() + std::chrono::milliseconds(200);
    while (written < bytes.size() && TClock::now() < giveUp && !FStop) {
        ssize_t w = write(fd, bytes.data() + written, bytes.size() - written);
        if (w > 0) {
            written += static_cast<std::size_t>(w);
        } else if (errno == EAGAIN || errno == EINTR) {
            pollfd out{fd, POLLOUT, 0};
            poll(&out, 1, 10);
        } else {
            break;
        }
    }
    return written;
}

void TVeltaSim::ServePty() {
    const int fd = FPorts->FPty.MasterFd();
    TSimWireTime wire(FScenario.FLine);
    // The framer closes a request once the line has been silent for one frame gap.
    TSimFramer framer(wire.FrameGap());
    // Answers one request; false when stopping.
    auto respond = [&](const TSimFramedRequest& frame) {
        // With echo on, the request is written back only after its last byte would have passed on
        // the wire, and before any answer.
        if (FScenario.FLine.FEcho) {
            // Our own receiver hears the request as it passes; the master has to drop it.
            if (!WaitUntil(wire.RequestEnd(frame.FFirstByte, frame.FLastByte, frame.FBytes.size())))
                return false;
            WriteToPty(fd, frame.FBytes);
        }
        // No answer leaves the line silent and the serving loop goes on.
        auto answer = FLine->HandleFrame(frame.FBytes);
        if (!answer)
            return true;
        // The answer's due time is worked out by the wire timing from the request's first and last
        // byte times and both sizes, plus what TakeAnswerDelay returns.
        auto due =
            wire.AnswerDue(frame.FFirstByte, frame.FLastByte, frame.FBytes.size(), answer->size()) +
            FLine->TakeAnswerDelay();
        if (!WaitUntil(due))
            return false;
        // Only bytes actually written are counted, so a dropped tail does not show as sent.
        FLine->CountBytesOut(WriteToPty(fd, *answer));
        return true;
    };
    std::uint8_t buffer[512];
    while (!FStop) {
        // While a request is partial, the poll wakes when the framer's gap deadline passes, so a
        // frame closes on silence even if no new bytes come; otherwise it wakes every 250 ms.
        int timeout = framer.HasPartial() ? MillisecondsUntil(framer.Deadline()) : 250;
        pollfd fds[2] = {{fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        int ready = poll(fds, 2, timeout);
        if (FStop)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (fds[0].revents & POLLIN) {
            // Reads until read returns no bytes, handing each chunk to the framer with its arrival
            // time.
            for (;;) {
                ssize_t n = read(fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                FLine->CountBytesIn(static_cast<std::size_t>(n));
                // At the wrong speed each chunk counts as one bad frame and never reaches the
                // framer.
                if (!HearsMaster()) {
                    FLine->CountBadFrame();
                    continue;
                }
                for (const auto& frame :
                     framer.Push(std::span(buffer, static_cast<std::size_t>(n)), TClock::now()))
                    if (!respond(frame))
                        return;
            }
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // Cannot happen while the simulator holds the slave open; do not spin if it does.
            WaitUntil(TClock::now() + std::chrono::milliseconds(20));
        }
        // Requests whose gap ran out while polling are answered here.
        for (const auto& frame : framer.Expire(TClock::now()))
            if (!respond(frame))
                return;
        // Each junk run the framer set aside counts as one bad frame.
        for (auto n = framer.TakeJunkRuns(); n > 0; --n)
            FLine->CountBadFrame();
    }
}

std::size_t TVeltaSim::WriteAtWireTime(int fd, const std::vector<std::uint8_t>& bytes,
                                       TClock::time_point start, const TSimWireTime& wire) {
    // With no byte time, every byte goes out at once.
    if (wire.BytesTime(1) == TClock::duration::zero())
        return WriteToPty(fd, bytes);
    std::size_t written = 0;
    while (written < bytes.size()) {
        // Sleeps until the next byte has wholly come off the line; false here means stopping.
        if (!WaitUntil(start + wire.BytesTime(written + 1)))
            break;
        // Every byte whose time has come goes in one write.
        std::size_t due = written + 1;
        const auto now = TClock::now();
        // If BytesTime gave 1 ms per byte and the thread woke 3.5 ms after start, the times 2 and
        // 3 ms have come and 4 ms has not, so bytes 0 to 2 go in one write.
        while (due < bytes.size() && start + wire.BytesTime(due + 1) <= now)
            ++due;
        const std::vector<std::uint8_t> part(bytes.begin() + static_cast<long>(written),
                                             bytes.begin() + static_cast<long>(due));
        const std::size_t n = WriteToPty(fd, part);
        written += n;
        // A short write means WriteToPty gave up or stopping began, so the rest is not sent.
        if (n < part.size())
            break;
    }
    return written;
}

// Console mode: the link is a stream; a packet read may produce a reply, which starts after
// the packet has passed on the wire and the console's turnaround, and comes at wire speed.
void TVeltaSim::ServeConsolePty() {
    const int fd = FPorts->FPty.MasterFd();
    TSimWireTime wire(FScenario.FLine);
    // Without wire time, a reply goes out as soon as any console delay has passed.
    const bool paced = FScenario.FLine.FWireTime;
    TClock::time_point heardUntil{}; // when the bytes heard so far have passed on the wire
    std::uint8_t buffer[512];
    while (!FStop) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        int ready = poll(fds, 2, 250);
        if (FStop)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (!(fds[0].revents & POLLIN)) {
            if (fds[0].revents & (POLLHUP | POLLERR))
                WaitUntil(TClock::now() + std::chrono::milliseconds(20));
            continue;
        }
        const auto arrived = TClock::now();
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            continue;
        FLine->CountBytesIn(static_cast<std::size_t>(n));
        if (!HearsMaster()) {
            FLine->CountBadFrame();
            continue;
        }
        // Bytes that arrive while our own reply is still on the wire are timed from its end:
        // heardUntil is at least the arrival time, plus the time the chunk takes on the line.
        heardUntil = std::max(heardUntil, arrived) + wire.BytesTime(static_cast<std::size_t>(n));
        auto reply = FConsoleLine->HandleBytes(std::span(buffer, static_cast<std::size_t>(n)));
        const auto late = FConsoleLine->TakeReplyDelay();
        if (reply.empty())
            continue;
        if (!paced) {
            if (late.count() > 0 && !WaitUntil(TClock::now() + late))
                return;
            FLine->CountBytesOut(WriteToPty(fd, reply));
            continue;
        }
        // The reply starts after the request has passed, the turnaround and any console delay;
        // heardUntil then moves to the reply's end, so a later reply cannot overlap it.
        const auto start = heardUntil + wire.Turnaround() + late;
        FLine->CountBytesOut(WriteAtWireTime(fd, reply, start, wire));
        heardUntil = start + wire.BytesTime(reply.size());
        if (FStop)
            return;
    }
}

void TVeltaSim::ServeUdp() {
    const int fd = FPorts->FUdp.Fd();
    TSimWireTime wire(FScenario.FLine);
    // Starting at 0xFFFF numbers the first data datagram 65535 and the next one 0.
    std::uint16_t counter = 0xFFFF; // the converter numbers its datagrams like its master
    std::uint8_t buffer[2048];
    while (!FStop) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {FWake[0], POLLIN, 0}};
        int ready = poll(fds, 2, 250);
        if (FStop)
            break;
        if (ready < 0 && errno != EINTR)
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        // Takes every waiting datagram before polling again; each is answered to the address it
        // came from.
        for (;;) {
            sockaddr_in from{};
            socklen_t fromLength = sizeof from;
            ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from),
                                 &fromLength);
            if (n <= 0)
                break;
            auto arrived = TClock::now();
            FLine->CountBytesIn(static_cast<std::size_t>(n));
            auto pack = ParseConverterPack(std::span(buffer, static_cast<std::size_t>(n)));
            // Datagrams that do not parse, are not data or carry no bytes count as ignored and get
            // no ack.
            bool ignored = !pack || pack->FType != SimPackData || pack->FData.empty();
            FLine->CountDatagram(ignored);
            if (ignored)
                continue;
            auto send = [&](const std::vector<std::uint8_t>& datagram) {
                ssize_t w = sendto(fd, datagram.data(), datagram.size(), 0,
                                   reinterpret_cast<sockaddr*>(&from), fromLength);
                if (w > 0)
                    FLine->CountBytesOut(static_cast<std::size_t>(w));
            };
            // The ack repeats the request's own number, while data datagrams use counter.
            if (FScenario.FUdp.FAck)
                send(BuildConverterPack(pack->FNumber, SimPackAck, {}));
            if (IsConsoleMode()) {
                // The converter carries the console link's bytes as they come.
                auto reply = FConsoleLine->HandleBytes(pack->FData);
                const auto late = FConsoleLine->TakeReplyDelay();
                // The console delay is slept even when the reply turns out empty.
                if (late.count() > 0 && !WaitUntil(TClock::now() + late))
                    return;
                if (!reply.empty()) {
                    send(BuildConverterPack(counter, SimPackData, reply));
                    ++counter;
                }
                continue;
            }
            auto answer = FLine->HandleFrame(pack->FData);
            if (!answer)
                continue;
            // A datagram arrives whole, so its first and last byte times are both the arrival
            // time.
            auto due = wire.AnswerDue(arrived, arrived, pack->FData.size(), answer->size()) +
                       FLine->TakeAnswerDelay();
            if (!WaitUntil(due))
                return;
            send(BuildConverterPack(counter, SimPackData, *answer));
            ++counter; // wraps from 65535 to 0
        }
    }
}
