// Secrets of the service: Argon2id password hashes, random session tokens and the digests
// under which tokens are stored. Stateless apart from the hashing cost and a gate that keeps
// parallel hashing from exhausting memory.
#pragma once

#include <semaphore>
#include <string>

namespace service {

class PasswordHasher {
public:
    // `level`: "interactive", "moderate", "sensitive" or "minimal" (tests only).
    explicit PasswordHasher(const std::string& level);

    // An Argon2id hash in libsodium's string form; empty when the memory cannot be had.
    std::string hash(const std::string& password);
    bool verify(const std::string& storedHash, const std::string& password);
    // Spends the time of one verification, so that an unknown account answers as slowly as
    // a wrong password.
    void verifyNothing(const std::string& password);

private:
    unsigned long long m_ops;
    size_t m_memory;
    std::string m_dummyHash;
    std::counting_semaphore<64> m_gate;
};

namespace auth {

// 256 random bits as 64 hexadecimal digits.
std::string newToken();
// The SHA-256 of a token in hexadecimal: what the sessions table keeps.
std::string tokenDigest(const std::string& token);

}  // namespace auth
}  // namespace service
