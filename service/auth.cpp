/*
 * Hashes and checks passwords with libsodium, and makes session tokens and their digests. The
 * level given to the constructor fixes the cost of new hashes; a check takes its cost from the
 * stored hash itself. Both pass through one counting gate, which bounds how many threads are
 * inside libsodium's costly password functions at once.
 */
#include "auth.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <vector>

#include <sodium.h>

namespace service {
namespace {

void initSodium() {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot be initialised");
}

std::ptrdiff_t gateSize() {
    // The core count may be reported as 0, hence at least 1. 64 is the maximum of the semaphore's
    // type, which its starting count must not exceed: 96 cores give 64.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::ptrdiff_t(std::min(64u, cores));
}

}  // namespace

PasswordHasher::PasswordHasher(const std::string& level) : m_gate(gateSize()) {
    initSodium();
    if (level == "minimal") {
        m_ops = crypto_pwhash_OPSLIMIT_MIN;
        m_memory = crypto_pwhash_MEMLIMIT_MIN;
    } else if (level == "moderate") {
        m_ops = crypto_pwhash_OPSLIMIT_MODERATE;
        m_memory = crypto_pwhash_MEMLIMIT_MODERATE;
    } else if (level == "sensitive") {
        m_ops = crypto_pwhash_OPSLIMIT_SENSITIVE;
        m_memory = crypto_pwhash_MEMLIMIT_SENSITIVE;
    } else {
        m_ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
        m_memory = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    }
    // Last, because hash() needs the costs chosen above; verifyNothing() then costs as much as
    // checking a hash of this level.
    m_dummyHash = hash(auth::newToken());
}

std::string PasswordHasher::hash(const std::string& password) {
    char out[crypto_pwhash_STRBYTES];
    m_gate.acquire();
    const int rc = crypto_pwhash_str(out, password.data(), password.size(), m_ops, m_memory);
    m_gate.release();
    return rc == 0 ? std::string(out) : std::string();
}

bool PasswordHasher::verify(const std::string& storedHash, const std::string& password) {
    m_gate.acquire();
    const int rc = crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size());
    m_gate.release();
    return rc == 0;
}

void PasswordHasher::verifyNothing(const std::string& password) {
    verify(m_dummyHash, password);
}

namespace auth {

std::string newToken() {
    initSodium();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // Two digits a byte and the terminating zero: 65 characters for 32 bytes.
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

std::string tokenDigest(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

}  // namespace auth
}  // namespace service
