#include "SimTestClient.h"

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

int Remaining(TClock::time_point until) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - TClock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

class TPtyClient : public TSimTestClient {
public:
    explicit TPtyClient(const std::string& path) {
        FFd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (FFd < 0)
            throw std::runtime_error("cannot open " + path);
        // Held like a serial port: a program still reopening a stale path that the kernel
        // has meanwhile given to this pseudo-terminal is refused instead of sharing it.
        flock(FFd, LOCK_EX | LOCK_NB);
        termios tio{};
        tcgetattr(FFd, &tio);
        cfmakeraw(&tio);
        tcsetattr(FFd, TCSANOW, &tio);
        tcflush(FFd, TCIOFLUSH);
    }
    ~TPtyClient() override { close(FFd); }

    void WriteRaw(const std::vector<std::uint8_t>& bytes) override {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = write(FFd, bytes.data() + done, bytes.size() - done);
            if (n > 0)
                done += static_cast<std::size_t>(n);
            else
                usleep(1000);
        }
    }

    std::vector<std::uint8_t> ReadAnswer(std::chrono::milliseconds wait) override {
        auto until = TClock::now() + wait;
        std::vector<std::uint8_t> bytes;
        for (;;) {
            std::size_t want = bytes.size() < 2 ? 2 : std::size_t(bytes[1]) + 1;
            if (bytes.size() >= want)
                return bytes;
            pollfd p{FFd, POLLIN, 0};
            if (poll(&p, 1, Remaining(until)) <= 0)
                return bytes; // what arrived so far (a short frame is the test's finding)
            std::uint8_t b[300];
            ssize_t n = read(FFd, b, want - bytes.size());
            if (n > 0)
                bytes.insert(bytes.end(), b, b + n);
        }
    }

private:
    int FFd = -1;
};

} // namespace

std::unique_ptr<TSimTestClient> TSimTestClient::Pty(const std::string& slavePath) {
    return std::make_unique<TPtyClient>(slavePath);
}

std::unique_ptr<TSimTestClient> TSimTestClient::Udp(const std::string& host, int port,
                                                    const std::string& localHost, int localPort) {
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(static_cast<std::uint16_t>(localPort));
    inet_pton(AF_INET, localHost.c_str(), &local.sin_addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(s);
        throw std::runtime_error("cannot bind the test's UDP socket");
    }
    return std::make_unique<TSimUdpClient>(s, host, port);
}

TStringBytes TSimTestClient::Seal(const TStringBytes& request, LineFrames::TRequestInfo& info) {
    TStringBytes r = request;
    // A key byte equal to the device's key gives a mask of 0, a body in clear (1 draw in 254):
    // draw again, so that every request the tests scramble is really scrambled.
    std::uint8_t keyByte = LineFrames::RandomKeyByte();
    while (r.Size() > 1 && keyByte == FKeys.KeyByte(r[1]))
        keyByte = LineFrames::RandomKeyByte();
    LineFrames::CryptString(r, FKeys, FCodeSession, keyByte);
    auto sealed = LineFrames::SealRequest(r, FKeys);
    info = sealed.Info;
    return sealed.Wire;
}

TSimExchange TSimTestClient::Exchange(const TStringBytes& request, std::chrono::milliseconds wait) {
    LineFrames::TRequestInfo info;
    TStringBytes wire = Seal(request, info);
    WriteRaw(wire.AsBytes());
    TSimExchange ex;
    ex.FWire = ReadAnswer(wait);
    ex.FCheck = LineFrames::CheckAnswer(ex.FWire, info);
    return ex;
}

bool TSimTestClient::ExpectNoAnswer(const TStringBytes& request, std::chrono::milliseconds quiet) {
    LineFrames::TRequestInfo info;
    WriteRaw(Seal(request, info).AsBytes());
    return ReadAnswer(quiet).empty();
}

TSimUdpClient::TSimUdpClient(int socket, std::string host, int port)
    : FSocket(socket), FHost(std::move(host)), FPort(port) {}

TSimUdpClient::~TSimUdpClient() {
    close(FSocket);
}

int TSimUdpClient::LocalPort() const {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    getsockname(FSocket, reinterpret_cast<sockaddr*>(&a), &n);
    return ntohs(a.sin_port);
}

void TSimUdpClient::SendDatagram(const std::vector<std::uint8_t>& datagram) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(FPort));
    inet_pton(AF_INET, FHost.c_str(), &to.sin_addr);
    sendto(FSocket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to),
           sizeof to);
}

void TSimUdpClient::WriteRaw(const std::vector<std::uint8_t>& bytes) {
    std::vector<std::uint8_t> d(5 + bytes.size());
    d[0] = 0x10;
    d[1] = static_cast<std::uint8_t>(bytes.size());
    d[2] = static_cast<std::uint8_t>(FNumber >> 8);
    d[3] = static_cast<std::uint8_t>(FNumber & 0xFF);
    d[4] = 0x10;
    std::copy(bytes.begin(), bytes.end(), d.begin() + 5);
    ++FNumber;
    SendDatagram(d);
}

std::vector<std::uint8_t> TSimUdpClient::ReadDatagram(std::chrono::milliseconds wait) {
    pollfd p{FSocket, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(wait.count())) <= 0)
        return {};
    std::uint8_t b[2048];
    ssize_t n = recv(FSocket, b, sizeof b, 0);
    if (n <= 0)
        return {};
    return std::vector<std::uint8_t>(b, b + n);
}

std::vector<std::uint8_t> TSimUdpClient::ReadAnswer(std::chrono::milliseconds wait) {
    auto until = TClock::now() + wait;
    for (;;) {
        auto d = ReadDatagram(std::chrono::milliseconds(Remaining(until)));
        if (d.empty())
            return {};
        if (d.size() >= 5 && (d[4] & 0x0F) == 2) { // acknowledgements are not answers
            FAcks.push_back(d);
            continue;
        }
        if (d.size() < 5 || d.size() < std::size_t(5 + d[1]))
            return {};
        return std::vector<std::uint8_t>(d.begin() + 5, d.begin() + 5 + d[1]);
    }
}
