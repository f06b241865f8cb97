/*
 * Checks the SHA-1, SHA-256 and MD5 helpers against fixed vectors, empty input included, and that
 * a Sha1Hasher fed in two pieces gives the same hex text as hashing the whole input at once.
 */
#include <gtest/gtest.h>

#include "base/digest.h"

namespace kelo {
namespace {

TEST(Digest, MatchesKnownVectors) {
    EXPECT_EQ(sha1_hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1_hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(to_hex(md5("abc")), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(Digest, IncrementalSha1EqualsOneShot) {
    Sha1Hasher hasher;
    hasher.update("a");
    hasher.update("bc");
    EXPECT_EQ(hasher.finish_hex(), sha1_hex("abc"));
}

}  // namespace
}  // namespace kelo
