/*
 * Writes a file that only its owner can read and write. It opens with O_TRUNC and mode 0600,
 * narrows the mode of an existing file with fchmod before any write, then loops until every byte
 * is written.
 */
#include "PrivateFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "QORError.h"

namespace qor {

void WriteOwnerOnlyFile(const std::string& path, std::string_view bytes) {
    auto fail = [&path](int error) { throw Error("无法写入文件: " + path + ": " + std::strerror(error)); };
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) fail(errno);
    // Closes the descriptor on every exit, including the throws from fail.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The mode of creation does not reach a file that was there before.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0) fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write leaves the rest for the next pass, and EINTR retries without advancing.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace qor
