#include "support/VeltaDissector.h"

#include "support/DataPaths.h"

#include <QProcess>
#include <QStandardPaths>
#include <cctype>
#include <sstream>

namespace {

std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(line);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    if (!line.empty() && line.back() == separator) {
        parts.emplace_back();
    }
    return parts;
}

std::optional<int> Number(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return std::stoi(text, nullptr, 0); // decimal, or 0x.. as base.HEX prints it
}

} // namespace

bool TsharkInstalled() {
    return !QStandardPaths::findExecutable("tshark").isEmpty();
}

std::optional<std::vector<TDissectedFrame>> DissectWithVelta(const std::string& capture,
                                                             bool twoPass, std::string& error) {
    const std::string lua = (SourceFolder() / "tools" / "wireshark" / "velta.lua").string();
    QStringList args = {"-X", QString::fromStdString("lua_script:" + lua),
                        "-r", QString::fromStdString(capture),
                        "-T", "fields",
                        "-E", "separator=|"};
    if (twoPass) {
        args << "-2";
    }
    for (const char* field : {"velta.direction", "velta.command", "velta.answer", "velta.data",
                              "velta.descrambled", "velta.session_key", "velta.mask"}) {
        args << "-e" << field;
    }
    QProcess tshark;
    tshark.setStandardErrorFile(QProcess::nullDevice());
    tshark.start("tshark", args);
    if (!tshark.waitForFinished(120000) || tshark.exitStatus() != QProcess::NormalExit ||
        tshark.exitCode() != 0) {
        error = "tshark failed: " + tshark.errorString().toStdString();
        return std::nullopt;
    }
    std::vector<TDissectedFrame> frames;
    std::istringstream out(tshark.readAllStandardOutput().toStdString());
    for (std::string line; std::getline(out, line);) {
        const auto f = Split(line, '|');
        if (f.size() != 7) {
            error = "unexpected tshark line: " + line;
            return std::nullopt;
        }
        TDissectedFrame d;
        d.Inbound = f[0].starts_with("answer");
        d.Code = Number(d.Inbound ? f[2] : f[1]);
        // Hex pairs, with or without separators.
        std::string hex;
        for (char c : f[3]) {
            if (std::isxdigit(static_cast<unsigned char>(c))) {
                hex += c;
            }
        }
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            d.Data.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
        if (!f[4].empty()) {
            // 1/0 up to Wireshark 4.0, True/False after.
            d.Descrambled = f[4] == "1" || f[4] == "True" || f[4] == "TRUE";
        }
        d.SessionKey = Number(f[5]);
        d.Mask = Number(f[6]);
        frames.push_back(std::move(d));
    }
    return frames;
}
