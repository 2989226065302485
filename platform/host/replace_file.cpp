#include "host/replace_file.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// The temporary being written, for remove_unfinished_file(). A fixed buffer, so that a
// signal handler can read it while the path is written; empty when there is none.
char s_unfinished[4096];
volatile sig_atomic_t s_has_unfinished = 0;

void set_unfinished(const std::string& path)
{
    s_has_unfinished = 0;
    if (path.size() >= sizeof s_unfinished)
        return;
    std::memcpy(s_unfinished, path.c_str(), path.size() + 1);
    s_has_unfinished = 1;
}

void clear_unfinished() { s_has_unfinished = 0; }

bool fail(std::string* error, std::string message)
{
    if (error)
        *error = std::move(message);
    return false;
}

std::string system_error(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

const char* kind_of(mode_t mode)
{
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}

// True when target may be replaced: it is absent or a regular file (not followed if a link).
bool replaceable(const std::string& target, std::string* error)
{
    struct stat info;
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        return fail(error, system_error("cannot look at", target));
    }
    if (S_ISREG(info.st_mode))
        return true;
    return fail(error, target + " is " + kind_of(info.st_mode) + ", not a regular file: not replaced");
}

// A new file beside target that nobody else can have made or pointed somewhere: O_EXCL makes
// it fail on anything already there, a planted symlink included. Mode 0666 so the picture
// gets the permissions the umask gives any new file, as a plain fopen would.
int create_temporary(const std::string& target, std::string& temporary)
{
    static unsigned s_sequence = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + "." + std::to_string(::getpid()) + "-" + std::to_string(++s_sequence) + ".tmp";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

}

bool replace_file(const std::string& target, const std::function<bool(FILE*, std::string*)>& write,
                  std::string* error)
{
    if (target.empty())
        return fail(error, "no file name given");
    if (!replaceable(target, error))
        return false;

    std::string temporary;
    int fd = create_temporary(target, temporary);
    if (fd < 0)
        return fail(error, system_error("cannot create", temporary));
    set_unfinished(temporary);
    FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        std::string reason = system_error("cannot open", temporary);
        ::close(fd);
        ::unlink(temporary.c_str());
        clear_unfinished();
        return fail(error, reason);
    }

    std::string reason;
    bool written = write(file, &reason);
    bool closed = std::fclose(file) == 0;
    if (written && !closed)
        reason = system_error("cannot finish", temporary);
    // Looked at again just before the rename: what was absent may have become a link or a
    // device since.
    bool done = written && closed && replaceable(target, &reason);
    if (done && ::rename(temporary.c_str(), target.c_str()) != 0) {
        reason = system_error("cannot rename to", target);
        done = false;
    }
    if (!done)
        ::unlink(temporary.c_str());
    clear_unfinished();
    return done || fail(error, reason);
}

void remove_unfinished_file()
{
    if (s_has_unfinished)
        ::unlink(s_unfinished);
}

}
