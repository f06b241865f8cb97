/*
 * Runs a callable in a forked child and carries its returned text back through a pipe: the child
 * writes the text and exits, and the parent drains the pipe to end of file, then reaps the child
 * and checks its exit status.
 */
#include "support/forked_child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/unique_fd.h"

namespace kelo::test {

std::string run_in_forked_child(const std::function<std::string()>& body) {
    auto pipe = platform::make_pipe();
    if (!pipe) throw std::runtime_error("pipe: " + pipe.error());
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        pipe->read.reset();
        std::string text;
        try {
            text = body();
        } catch (const std::exception& e) {
            text = std::string("exception: ") + e.what();
        }
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t n = ::write(pipe->write.get(), text.data() + written, text.size() - written);
            if (n <= 0) _exit(1);
            written += static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    // The parent must drop its own write end here, or the read loop below never sees end of file
    // and blocks forever.
    pipe->write.reset();
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(pipe->read.get(), chunk, sizeof chunk);
        if (n > 0) {
            text.append(chunk, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A death by signal, or the exit 1 taken after a failed write, throws with whatever partial
    // text arrived.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("forked child failed: " + text);
    return text;
}

}  // namespace kelo::test
