#pragma once

#include <array>
#include <cstdint>

// The first 1024 primes, 2 to 8161: dimension d of the Halton sequence and of the radical inverse uses base
// Primes[d]. Computed by a sieve at compile time, so no typed table can hold a wrong entry.

constexpr int PrimeCount = 1024;

namespace PrimesDetail {

// The 1024th prime is 8161.
constexpr int SieveLimit = 8162;

constexpr std::array<int32_t, PrimeCount> Sieve()
{
    std::array<bool, SieveLimit> composite{};
    std::array<int32_t, PrimeCount> primes{};
    int count = 0;
    for (int candidate = 2; candidate < SieveLimit && count < PrimeCount; ++candidate) {
        if (composite[candidate])
            continue;
        primes[count++] = candidate;
        for (int multiple = candidate * candidate; multiple < SieveLimit; multiple += candidate)
            composite[multiple] = true;
    }
    return primes;
}

} // namespace PrimesDetail

inline constexpr std::array<int32_t, PrimeCount> Primes = PrimesDetail::Sieve();

static_assert(Primes[PrimeCount - 1] == 8161, "the sieve reaches exactly the 1024th prime");
