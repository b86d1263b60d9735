// A file's hash, in the photo module: SHA-256 through Nettle, XXH64 through xxHash.
#include "media_readers.h"

#include <nettle/sha2.h>
#include <xxhash.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace nimbrel {

namespace {

// Each read call asks for 64 KiB.
constexpr std::size_t kBlock = 1 << 16;

// Each byte becomes two lowercase hex digits, high half first, so a 32-byte digest gives 64
// characters.
std::string hex_of(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        hex += digits[bytes[i] >> 4];
        hex += digits[bytes[i] & 15];
    }
    return hex;
}

} // namespace

// On failure it returns an empty string and puts the reason in `reason`; on success it returns the
// lowercase hex digest. Both hash states are set up, but only the one chosen by `kind` is fed.
std::string hash_of_file(const std::string& path, HashKind kind, std::string& reason)
{
    // O_NONBLOCK keeps the open from waiting on a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return {};
    }
    sha256_ctx sha{};
    sha256_init(&sha);
    // The deleter frees the xxHash state on every return path.
    std::unique_ptr<XXH64_state_t, XXH_errorcode (*)(XXH64_state_t*)> xxh(XXH64_createState(), XXH64_freeState);
    if (!xxh || XXH64_reset(xxh.get(), 0) != XXH_OK) {
        ::close(fd);
        reason = "no memory for the hash";
        return {};
    }
    std::unique_ptr<unsigned char[]> block(new unsigned char[kBlock]);
    for (;;) {
        const ssize_t got = ::read(fd, block.get(), kBlock);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = std::strerror(errno);
            ::close(fd);
            return {};
        }
        // A read of zero bytes marks the end of the file.
        if (got == 0)
            break;
        if (kind == HashKind::Sha256)
            sha256_update(&sha, static_cast<std::size_t>(got), block.get());
        else
            XXH64_update(xxh.get(), block.get(), static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (kind == HashKind::Sha256) {
        unsigned char digest[SHA256_DIGEST_SIZE];
        sha256_digest(&sha, sizeof digest, digest);
        return hex_of(digest, sizeof digest);
    }
    // The canonical form is big-endian, so the hex text is the same on every machine.
    XXH64_canonical_t canonical;
    XXH64_canonicalFromHash(&canonical, XXH64_digest(xxh.get()));
    return hex_of(canonical.digest, sizeof canonical.digest);
}

} // namespace nimbrel
