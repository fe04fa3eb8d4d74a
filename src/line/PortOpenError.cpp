#include "line/PortOpenError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool AllDigits(const char* text) {
    if (*text == '\0') {
        return false;
    }
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9') {
            return false;
        }
    }
    return true;
}

std::string CommandName(const std::string& processFolder) {
    std::ifstream comm(processFolder + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

// True when one of the descriptors in <processFolder>/fd is the file with this identity.
bool HoldsFile(const std::string& processFolder, dev_t device, ino_t inode) {
    const std::string fdFolder = processFolder + "/fd";
    DIR* dir = ::opendir(fdFolder.c_str());
    if (dir == nullptr) {
        return false; // another user's process, or gone
    }
    bool found = false;
    while (const dirent* entry = ::readdir(dir)) {
        if (!AllDigits(entry->d_name)) {
            continue;
        }
        struct stat st {};
        const std::string fd = fdFolder + "/" + entry->d_name;
        if (::stat(fd.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

std::vector<TPortHolder> FindPortHolders(const std::string& devicePath,
                                         const std::string& procRoot) {
    std::vector<TPortHolder> holders;
    struct stat port {};
    if (::stat(devicePath.c_str(), &port) != 0) {
        return holders;
    }
    DIR* proc = ::opendir(procRoot.c_str());
    if (proc == nullptr) {
        return holders;
    }
    while (const dirent* entry = ::readdir(proc)) {
        if (!AllDigits(entry->d_name)) {
            continue;
        }
        const std::string folder = procRoot + "/" + entry->d_name;
        if (HoldsFile(folder, port.st_dev, port.st_ino)) {
            holders.push_back({std::atoi(entry->d_name), CommandName(folder)});
        }
    }
    ::closedir(proc);
    std::sort(holders.begin(), holders.end(),
              [](const TPortHolder& a, const TPortHolder& b) { return a.Pid < b.Pid; });
    return holders;
}

int ProbePortOpen(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (!::isatty(fd)) {
        error = ENOTTY;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    }
    ::close(fd); // drops the lock with the descriptor
    return error;
}

std::string PortOpenErrorText(const std::string& devicePath, int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return std::string(std::strerror(error)) +
               "; serial ports belong to the dialout group: add the user to it "
               "(sudo usermod -aG dialout $USER) and log in again";
    case EBUSY: {
        std::string text = std::strerror(EBUSY);
        const std::vector<TPortHolder> holders = FindPortHolders(devicePath);
        for (std::size_t i = 0; i < holders.size(); ++i) {
            text += i == 0 ? "; held by " : ", ";
            text += (holders[i].Name.empty() ? std::string("a process") : holders[i].Name) +
                    " (pid " + std::to_string(holders[i].Pid) + ")";
        }
        return text;
    }
    case ENOTTY:
        return "not a serial device";
    default:
        return std::strerror(error);
    }
}
