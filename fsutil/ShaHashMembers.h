#pragma once

// ShaHash's members, the same for every implementation. Included by each
// implementation file last, after it has defined, in namespace
// shaImplementation:
// - class Hashing, made from algorithmOf(algorithm), with
//   add(const char *, std::size_t) and template<typename Digest> finish();
// - algorithmOf(ShaAlgorithm), the implementation's name for the algorithm.

#include "fsutil/ShaHash.h"

template<ShaAlgorithm algorithm>
struct ShaHash<algorithm>::State : shaImplementation::Hashing
{
    State() : Hashing(shaImplementation::algorithmOf(algorithm)) {}
};

template<ShaAlgorithm algorithm>
ShaHash<algorithm>::ShaHash() : state(std::make_unique<State>())
{
}

template<ShaAlgorithm algorithm>
ShaHash<algorithm>::~ShaHash() = default;

template<ShaAlgorithm algorithm>
void ShaHash<algorithm>::add(const char *data, std::size_t size)
{
    state->add(data, size);
}

template<ShaAlgorithm algorithm>
typename ShaHash<algorithm>::Digest ShaHash<algorithm>::finish()
{
    return state->template finish<Digest>();
}

template class ShaHash<ShaAlgorithm::Sha1>;
template class ShaHash<ShaAlgorithm::Sha256>;
