/*
 * Writes the new bytes to a temporary file beside the target, flushes it, then renames it over the
 * target. Flush and rename run only while `ok` holds, and the first failure fixes the errno and
 * the wording that `Failure` turns into the result. The flush has to come before the rename, or a
 * crash could leave the target's name on incomplete data.
 */
#include "wbx/ReplaceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

WBxResult Failure(std::uint32_t code, const char* what, const std::string& path, int error) {
    return WBxResult::Error(code, WBxString16::FromUtf8(std::string(what) + " " + path + ": " + std::strerror(error)));
}

/// Writes everything or reports why not; a write that makes no progress is a full disk.
bool WriteAll(int fd, std::string_view bytes, int& error) {
    // A write may take fewer bytes than asked: when 4 of 10 are taken, the loop goes on with the
    // remaining 6.
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

WBxResult WBx::ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode, std::uint32_t code) {
    const std::string temp = path + ".tmp." + std::to_string(::getpid());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0)
        return Failure(code, "cannot write", temp, errno);
    int error = 0;
    const char* step = "cannot write";
    const std::string* named = &temp;
    bool ok = WriteAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        error = errno;
        step = "cannot flush";
        ok = false;
    }
    // The descriptor is closed even after a failure, but an error here counts only when no earlier
    // step failed.
    if (::close(fd) != 0 && ok) {
        error = errno;
        step = "cannot write";
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        error = errno;
        step = "cannot replace";
        named = &path;
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        // `error` was stored before `unlink`, which may itself change errno.
        return Failure(code, step, *named, error);
    }
    // Make the new name durable too; a failure here leaves a complete file either way.
    if (const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
